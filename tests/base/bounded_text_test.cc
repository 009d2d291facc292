#include "base/bounded_text.h"

#include <gtest/gtest.h>

#include <string>

namespace npu::base {
namespace {

TEST(BoundedText, ShortTextsStayWholeLongOnesKeepTheirHeadAndCount) {
  EXPECT_EQ(bounded_text("", 3), "");
  EXPECT_EQ(bounded_text("abc", 3), "abc");
  EXPECT_EQ(bounded_text("abcd", 3), "abc... (4 characters)");
  // Three two-byte characters fit; the cut falls between characters, never inside one.
  EXPECT_EQ(bounded_text("\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u00e9");
  EXPECT_EQ(bounded_text("\u00e9\u00e9\u00e9\u00e9", 3), "\u00e9\u00e9\u00e9... (4 characters)");
  EXPECT_EQ(bounded_text("a\U0001F600bc", 2), "a\U0001F600... (4 characters)");
  // A stray continuation byte is no character of its own: kept with the one before it.
  EXPECT_EQ(bounded_text("a\x80" "bc", 1), "a\x80... (3 characters)");
  EXPECT_EQ(bounded_text(std::string(1'000'000, 'n')),
            std::string(kShownTextLength, 'n') + "... (1000000 characters)");
}

TEST(BoundedText, CharacterOffsets) {
  const std::string text = "a\u00e9\U0001F600b";  // 1 + 2 + 4 + 1 bytes
  EXPECT_EQ(character_count(text), 4u);
  EXPECT_EQ(character_prefix(text, 0), 0u);
  EXPECT_EQ(character_prefix(text, 2), 3u);
  EXPECT_EQ(character_prefix(text, 9), text.size());
  EXPECT_EQ(character_floor(text, 2), 1u);
  EXPECT_EQ(character_floor(text, 6), 3u);
  EXPECT_EQ(character_floor(text, 7), 7u);
  EXPECT_EQ(character_floor(text, 100), text.size());
  // A run of continuation bytes longer than any sequence is cut where asked.
  EXPECT_EQ(character_floor("\x80\x80\x80\x80\x80\x80", 5), 5u);
}

}  // namespace
}  // namespace npu::base
