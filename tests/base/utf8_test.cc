// Lossy UTF-8 decoding: valid text unchanged, each broken sequence one U+FFFD.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace npu::base {
namespace {

TEST(Utf8Test, LossyDecodingReplacesEachBrokenSequenceOnce) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc \xE2\x82\xAC", "abc \xE2\x82\xAC"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82"
       "A",
       r + "A"},            // cut off before its last byte
      {"\xE2\x82", r},      // cut off by the end of the text
      {"\x80\x80", r + r},  // stray continuation bytes
      {"\xC0\x80", r + r},  // a lead byte no sequence starts with
      {"\xF0\x9F\x98\x80\xFF", "\xF0\x9F\x98\x80" + r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace npu::base
