#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "base/hash.h"

namespace npu::base {
namespace {

// A small axis tag: unit, text and text-with-number alternatives, with the total order.
struct TagNone {
  auto operator<=>(const TagNone&) const = default;
  static constexpr auto describe() { return fields::unit_record<TagNone>("None"); }
};
struct TagLabel {
  std::string label;
  auto operator<=>(const TagLabel&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<TagLabel>("Label", field("0", &TagLabel::label));
  }
};
struct TagLabelStride {
  std::string label;
  std::uint64_t stride = 0;
  auto operator<=>(const TagLabelStride&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<TagLabelStride>("LabelStride", field("label", &TagLabelStride::label),
                                  field("stride", &TagLabelStride::stride));
  }
};
struct TagBroadcast {
  auto operator<=>(const TagBroadcast&) const = default;
  static constexpr auto describe() { return fields::unit_record<TagBroadcast>("Broadcast"); }
};
using Tag = std::variant<TagNone, TagLabel, TagLabelStride, TagBroadcast>;

enum class Kind { A, B, C };

// A label that feeds only its text, whatever else it carries.
struct CachedLabel {
  std::string text;
  std::size_t cached_length = 0;
};
template <class H>
void hash_feed(H& h, const CachedLabel& label) {
  hash_append(h, label.text);
}

std::vector<unsigned char> iota_bytes(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i);
  return bytes;
}

TEST(FxHasher, FollowsTheWordFormulaAndByteChunking) {
  FxHasher one;
  one.write_u64(1);
  EXPECT_EQ(one.finish(), 0x517cc1b727220a95ULL);
  // 13 bytes: one 8-byte word, one 4-byte word, one single byte.
  FxHasher bytes;
  bytes.write_bytes("abcdefghijklm", 13);
  EXPECT_EQ(bytes.finish(), 0xbc2ee5787c826362ULL);
  // A text adds its 0xFF terminator as one more word; owned and borrowed texts hash alike.
  EXPECT_EQ(fx_hash(std::string("abcdefghijklm")), 0xb541a27dff09cdc8ULL);
  EXPECT_EQ(fx_hash(std::string_view("abcdefghijklm")), 0xb541a27dff09cdc8ULL);
}

TEST(SipHasher13, MatchesZeroKeyVectors) {
  // SipHash-1-3 with both keys zero over the bytes 0, 1, ..., n-1.
  const std::pair<std::size_t, std::uint64_t> vectors[] = {
      {1, 0x68a914128e01e473ULL},  {3, 0x4d4c9a4a8ef6e0adULL},  {7, 0x2f098ab0c751325aULL},
      {8, 0xead411e67ebe2eeaULL},  {9, 0x75927f9d95124362ULL},  {15, 0xf30eb725bb91c9eaULL},
      {16, 0x8972188433a5c5b7ULL}, {17, 0x4883c49a2c009c1dULL}, {31, 0x169739443111d49bULL},
  };
  for (const auto& [n, expected] : vectors) {
    auto bytes = iota_bytes(n);
    SipHasher13 whole;
    whole.write_bytes(bytes.data(), n);
    EXPECT_EQ(whole.finish(), expected) << n << " bytes";
    // Feeding in pieces gives the same stream.
    SipHasher13 pieces;
    for (unsigned char b : bytes) pieces.write_u8(b);
    EXPECT_EQ(pieces.finish(), expected) << n << " bytes, one at a time";
  }
  // Node colours: one 8-byte word, low 32 bits.
  EXPECT_EQ(sip_hash13(std::uint64_t{0}) & 0xffffffffu, 0x58c79e45u);
  EXPECT_EQ(sip_hash13(std::uint64_t{25}) & 0xffffffffu, 0x45981d5u);
}

TEST(SipHasher, KeysFollowTheReferenceVectors) {
  // SipHash-2-4 reference vectors, key 00 01 .. 0f: the same core with other round counts.
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  SipHasher<2, 4> empty(k0, k1);
  EXPECT_EQ(empty.finish(), 0x726fdb47dd0e0e31ULL);
  SipHasher<2, 4> fifteen(k0, k1);
  auto bytes = iota_bytes(15);
  fifteen.write_bytes(bytes.data(), bytes.size());
  EXPECT_EQ(fifteen.finish(), 0xa129ca6149be45e5ULL);
}

TEST(HashAppend, FeedsVariantIndexThenFieldsInOrder) {
  Tag tag = TagLabelStride{"C", 4};
  // Variant index 2 as a word, "C" and 0xFF, the stride as a word.
  EXPECT_EQ(fx_hash(tag), 0x749548c6af7d7fcdULL);
  EXPECT_EQ(sip_hash13(tag), 0x7b37d5ea5bafe861ULL);
  // Unit alternatives feed their index alone.
  FxHasher index_only;
  index_only.write_u64(3);
  EXPECT_EQ(fx_hash(Tag{TagBroadcast{}}), index_only.finish());
}

TEST(HashAppend, EncodesContainersAsDocumented) {
  using Value = std::pair<std::optional<std::vector<std::uint32_t>>, std::pair<Kind, bool>>;
  Value value{std::vector<std::uint32_t>{7, 9}, {Kind::C, true}};
  SipHasher13 by_hand;
  by_hand.write_u64(1);  // optional: present
  by_hand.write_u64(2);  // list length
  by_hand.write_u32(7);
  by_hand.write_u32(9);
  by_hand.write_u64(2);  // enum value as a word
  by_hand.write_u8(1);   // bool
  EXPECT_EQ(sip_hash13(value), by_hand.finish());
  // A hand-written feed takes precedence.
  EXPECT_EQ(fx_hash(CachedLabel{"W", 1}), fx_hash(std::string("W")));
  // An absent optional and an empty list differ.
  EXPECT_NE(fx_hash(Value{std::nullopt, {Kind::A, false}}),
            fx_hash(Value{std::vector<std::uint32_t>{}, {Kind::A, false}}));
}

TEST(HashFunctors, FxIsStableAndRandomSipKeysDiffer) {
  std::unordered_set<Tag, FxHash> tags{Tag{TagLabel{"W"}}, Tag{TagLabel{"H"}}, Tag{TagNone{}}};
  EXPECT_TRUE(tags.contains(Tag{TagLabel{"W"}}));
  EXPECT_FALSE(tags.contains(Tag{TagLabelStride{"W", 1}}));
  EXPECT_EQ(FxHash{}(Tag{TagLabel{"W"}}), FxHash{}(Tag{TagLabel{"W"}}));

  RandomSipHash13 first, second;
  Tag tag = TagLabelStride{"C", 2};
  EXPECT_EQ(first(tag), first(tag));
  EXPECT_NE(first(tag), second(tag));
  std::unordered_set<Tag, RandomSipHash13> keyed{tag};
  EXPECT_TRUE(keyed.contains(TagLabelStride{"C", 2}));
}

TEST(Ordering, DefaultedComparisonGivesTheTagOrder) {
  std::vector<Tag> tags{TagBroadcast{},          TagLabelStride{"a", 2}, TagLabel{"\xc3\xa9"},
                        TagLabel{"b"},           TagLabel{"ab"},         TagLabelStride{"a", 1},
                        TagLabel{"a"},           TagNone{}};
  std::sort(tags.begin(), tags.end());
  const std::vector<Tag> expected{TagNone{},   TagLabel{"a"},          TagLabel{"ab"},
                                  TagLabel{"b"}, TagLabel{"\xc3\xa9"},  // bytes compare unsigned
                                  TagLabelStride{"a", 1}, TagLabelStride{"a", 2},
                                  TagBroadcast{}};
  EXPECT_EQ(tags, expected);
}

}  // namespace
}  // namespace npu::base
