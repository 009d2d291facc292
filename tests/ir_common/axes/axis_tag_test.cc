#include "ir_common/axes/axis_tag.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "base/panic.h"

namespace npu::ir_common {
namespace {

AxisTag L(const char* text) { return AxisTag::labelled(text); }
AxisTag LS(const char* text, std::uint64_t stride) { return AxisTag::label_stride(text, stride); }
AxisTag S(const char* symbol, std::uint64_t valid, std::uint64_t sparse_stride, const char* label,
          std::uint64_t stride) {
  return AxisTag::sparse_label_stride(SparseAxis{{symbol}, valid, sparse_stride}, label, stride);
}

TEST(AxisTagTest, OrderFollowsVariantThenLabelThenStride) {
  // Each tag orders strictly before the next one.
  std::vector<AxisTag> ascending{
      AxisTag::none(), L(""),         L("C"),           L("C/i"),          L("W"),
      L("Wo"),         LS("A", 99),   LS("C", 2),       LS("C", 10),       LS("C/i", 1),
      S("a", 9, 9, "Z", 9), S("s", 1, 1, "C", 2), S("s", 2, 1, "A", 1), S("s", 2, 3, "A", 1),
      S("s", 2, 3, "B", 1), S("s", 2, 3, "B", 4), AxisTag::broadcast(), AxisTag::dummy()};
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    EXPECT_LT(ascending[i], ascending[i + 1]) << to_string(ascending[i]) << " vs "
                                              << to_string(ascending[i + 1]);
    EXPECT_GT(ascending[i + 1], ascending[i]);
  }
  // Bytewise: a byte above 0x7f orders after ASCII.
  EXPECT_LT(L("z"), L("\xc3\xa9"));
  EXPECT_EQ(AxisTag::broadcast() <=> AxisTag::broadcast(), std::strong_ordering::equal);
  EXPECT_EQ(LS("C", 2), LS("C", 2));
  EXPECT_NE(LS("C", 2), L("C"));
}

TEST(AxisTagTest, HashAgreesWithEquality) {
  std::unordered_set<AxisTag> set{L("C"), LS("C", 1), S("s", 1, 1, "C", 1), AxisTag::dummy()};
  EXPECT_EQ(set.count(L("C")), 1u);
  EXPECT_EQ(set.count(S("s", 1, 1, "C", 1)), 1u);
  EXPECT_EQ(set.count(S("s", 2, 1, "C", 1)), 0u);
  EXPECT_EQ(set.count(LS("C", 2)), 0u);
  EXPECT_EQ(L("C").hash(), AxisTag(L("C")).hash());
}

TEST(AxisTagTest, DisplayForms) {
  EXPECT_EQ(to_string(AxisTag::none()), "None");
  EXPECT_EQ(to_string(AxisTag::broadcast()), "Broadcast");
  EXPECT_EQ(to_string(AxisTag::dummy()), "Dummy");
  EXPECT_EQ(to_string(L("C/o")), "C/o");
  EXPECT_EQ(to_string(LS("C", 4)), "C_4");
  EXPECT_EQ(to_string(S("s", 4, 1, "C", 2)), "s$C_2");
  EXPECT_EQ(to_string(S("s", 4, 4, "C", 2)), "s/4$C_2");
  EXPECT_EQ(fmt::format("{}", LS("W", 2)), "W_2");
  EXPECT_EQ(to_string(AnonymousAxisReason::FillPaddingLastAxisValidCountAxis),
            "fill_padding_last_axis_valid_count_axis");
  EXPECT_EQ(to_string(AnonymousAxisReason::MergeRange), "merge_range");
  EXPECT_EQ(to_string(AnonymousAxisReason::Dummy), "dummy");
  EXPECT_EQ(AxisTagLabel::from_index(42).inner, "42");
}

TEST(AxisTagTest, Queries) {
  EXPECT_EQ(S("s", 1, 1, "C", 3).label().inner, "C");
  EXPECT_EQ(S("s", 1, 1, "C", 3).stride(), 3u);
  EXPECT_THROW((void)AxisTag::dummy().label(), base::Panic);
  EXPECT_THROW((void)L("C").stride(), base::Panic);
  EXPECT_TRUE(LS("C/w", 1).is_weight());
  EXPECT_FALSE(LS("C/f", 1).is_weight());
  EXPECT_TRUE(LS("C/f", 1).is_filter_or_weight());
  EXPECT_FALSE(AxisTag::none().is_filter_or_weight());
  EXPECT_TRUE(L("C").label_equals("C"));
  EXPECT_FALSE(AxisTag::broadcast().label_equals("Broadcast"));
  EXPECT_TRUE(is_dummy_label("dummy3"));
  EXPECT_FALSE(is_dummy_label("dumm"));
}

TEST(AxisTagTest, DerivedTags) {
  EXPECT_EQ(L("C/o").with_stride(3), LS("C", 3));
  EXPECT_EQ(LS("C/o", 1).with_stride(3), LS("C/o", 3));
  EXPECT_EQ(S("s", 1, 1, "C/o", 1).with_stride(5), S("s", 1, 1, "C/o", 5));
  EXPECT_EQ(AxisTag::dummy().with_stride(3), std::nullopt);
  EXPECT_EQ(L("C").with_filter_suffix(), L("C/f"));
  EXPECT_EQ(LS("C", 2).with_weight_suffix(), LS("C/w", 2));
  EXPECT_EQ(AxisTag::broadcast().with_filter_suffix(), std::nullopt);
  EXPECT_EQ(S("s", 1, 2, "C", 3).with_label("D"), S("s", 1, 2, "D", 3));
  EXPECT_EQ(L("C/o/i").base(), L("C"));
  EXPECT_EQ(LS("C/o", 4).base(), LS("C", 1));
  EXPECT_EQ(S("s", 1, 2, "C/i", 3).base(), S("s", 1, 2, "C", 1));
  EXPECT_EQ(AxisTag::broadcast().base(), AxisTag::broadcast());

  EXPECT_EQ(L("C").split_outer_inner(7), std::make_pair(L("C/o"), L("C/i")));
  EXPECT_EQ(LS("C", 2).split_outer_inner(4), std::make_pair(LS("C", 8), LS("C", 2)));
  EXPECT_EQ(S("s", 1, 1, "C", 2).split_outer_inner(3),
            std::make_pair(S("s", 1, 1, "C", 6), S("s", 1, 1, "C", 2)));
  EXPECT_EQ(AxisTag::dummy().split_outer_inner(3),
            std::make_pair(AxisTag::dummy(), AxisTag::dummy()));
}

TEST(AxisTagTest, Merge) {
  struct Case {
    AxisTag outer, inner;
    std::optional<AxisTag> merged;
  };
  std::vector<Case> cases{
      {L("C/o"), L("C/i"), L("C/o+C/i")},
      {LS("C", 4), LS("C", 1), LS("C", 1)},
      {LS("C/f", 2), LS("C/w", 2), LS("C/f+C/w", 2)},
      {LS("C/f", 2), LS("C/w", 4), std::nullopt},
      {LS("C", 4), LS("D", 1), std::nullopt},
      {L("C"), AxisTag::broadcast(), std::nullopt},
      {L("C"), AxisTag::none(), L("C")},
      {AxisTag::none(), AxisTag::none(), AxisTag::none()},
      {AxisTag::none(), LS("C", 2), LS("C", 2)},
      {AxisTag::broadcast(), AxisTag::broadcast(), AxisTag::broadcast()},
      {AxisTag::dummy(), AxisTag::broadcast(), std::nullopt},
      {S("s", 1, 1, "C", 4), S("s", 1, 1, "C", 2), S("s", 1, 1, "C", 2)},
      {S("s", 1, 1, "C", 4), S("t", 1, 1, "C", 2), std::nullopt},
      {S("s", 1, 1, "C", 4), LS("C", 2), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AxisTag::merge(c.outer, c.inner), c.merged)
        << to_string(c.outer) << " + " << to_string(c.inner);
  }
}

TEST(AxisTagTest, Relations) {
  // same_label(a, b): b's label is a's label possibly extended by "/" parts.
  EXPECT_TRUE(AxisTag::same_label(L("C"), L("C/o")));
  EXPECT_FALSE(AxisTag::same_label(L("C/o"), L("C")));
  EXPECT_FALSE(AxisTag::same_label(L("C+D"), L("C+D")));
  EXPECT_TRUE(AxisTag::same_label(L("C"), LS("C/i", 1)));
  EXPECT_FALSE(AxisTag::same_label(LS("C", 1), L("C")));
  EXPECT_FALSE(AxisTag::same_label(L("C"), L("Co")));
  EXPECT_TRUE(AxisTag::same_label(S("s", 1, 1, "C/o", 1), S("t", 1, 1, "C/o/i", 2)));

  EXPECT_TRUE(AxisTag::is_filter_weight_pair(L("C/f"), L("C/w")));
  EXPECT_TRUE(AxisTag::is_filter_weight_pair(L("C/w"), L("C/f")));
  EXPECT_FALSE(AxisTag::is_filter_weight_pair(L("C/f"), L("D/w")));
  EXPECT_FALSE(AxisTag::is_filter_weight_pair(L("C/f"), L("C/f")));
  EXPECT_FALSE(AxisTag::is_filter_weight_pair(L("C/f"), LS("C/w", 1)));

  EXPECT_TRUE(AxisTag::label_eq(LS("C", 1), S("s", 1, 1, "C", 8)));
  EXPECT_FALSE(AxisTag::label_eq(L("C"), LS("C", 1)));
  EXPECT_TRUE(AxisTag::same_base_label(LS("C/o", 1), LS("C/i", 4)));
  EXPECT_FALSE(AxisTag::same_base_label(L("C/o"), LS("C/i", 4)));

  EXPECT_TRUE(L("C/i").is_mergeable_with(L("C/o")));
  EXPECT_FALSE(L("C/i").is_mergeable_with(L("C+D")));
  EXPECT_TRUE(LS("C", 1).is_mergeable_with(LS("C", 4)));
  EXPECT_FALSE(LS("C", 1).is_mergeable_with(L("C")));
  EXPECT_TRUE(AxisTag::dummy().is_mergeable_with(AxisTag::dummy()));
  // Sparse tags with equal labels but different sparse axes have no merged tag.
  EXPECT_FALSE(S("s", 1, 1, "C", 1).is_mergeable_with(S("t", 1, 1, "C", 4)));
  EXPECT_TRUE(S("s", 1, 1, "C", 1).is_mergeable_with(S("s", 1, 1, "C", 4)));
}

}  // namespace
}  // namespace npu::ir_common
