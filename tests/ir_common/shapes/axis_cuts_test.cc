// Cutting one selected axis of a strided walk: slicing a range, unfolding a window and splitting
// into an outer and an inner axis, with the refusals of each.
#include "ir_common/shapes/axis_cuts.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "tests/ir_common/shapes/strided_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace strided_fixtures;

// Two labelled axes under a base of 5: H (3, stride 8) outside W (8, stride 1).
AxesBase cuts_walk() { return AxesBase{{tss("H", 3, 8), tss("W", 8, 1)}, 5}; }

TEST(SliceAxis, KeepsTheRangeAndMovesTheBase) {
  struct Case {
    AxisSelector selector;
    std::uint64_t start, end;
    AxesBase expected;
  };
  // The kept size is end - start and the base moves by start times the stride, while the stride
  // itself stays. On W, 2..6 leaves 4 positions and base 5 + 2 * 1 = 7; on H, 1..3 leaves 2
  // positions and base 5 + 1 * 8 = 13. A full range changes nothing, and from_last(1) counts back
  // from W to reach H.
  const Case cases[] = {
      {AxisSelector::last(), 2, 6, {{tss("H", 3, 8), tss("W", 4, 1)}, 7}},
      {AxisSelector::index(0), 1, 3, {{tss("H", 2, 8), tss("W", 8, 1)}, 13}},
      {AxisSelector::tag(L("W")), 0, 8, cuts_walk()},
      {AxisSelector::from_last(1), 0, 1, {{tss("H", 1, 8), tss("W", 8, 1)}, 5}},
  };
  for (const Case& c : cases) {
    AxesBase walk = cuts_walk();
    ASSERT_TRUE(slice_axis(walk, c.selector, c.start, c.end).has_value());
    EXPECT_EQ(walk, c.expected) << c.start << ".." << c.end;
  }
}

TEST(SliceAxis, RefusesRangesOutsideTheAxisAndMissingAxes) {
  struct Case {
    AxisSelector selector;
    std::uint64_t start, end;
    std::string message;
  };
  // A range must hold at least one position and end no later than the axis size, so 8..8 and 0..0
  // are refused as empty and 0..9 for passing 8. The last two cases fail earlier, on the selector:
  // the walk has only axes 0 and 1.
  const Case cases[] = {
      {AxisSelector::last(), 8, 8, "cannot slice W=(size: 8, stride: 1) by 8..8"},
      {AxisSelector::last(), 0, 0, "cannot slice W=(size: 8, stride: 1) by 0..0"},
      {AxisSelector::last(), 0, 9, "cannot slice W=(size: 8, stride: 1) by 0..9"},
      {AxisSelector::index(2), 0, 1, "axis selector Index(2) names no axis of 5:[H=3:8, W=8:1]"},
      {AxisSelector::end(), 0, 1, "axis selector End names no axis of 5:[H=3:8, W=8:1]"},
  };
  for (const Case& c : cases) {
    AxesBase walk = cuts_walk();
    base::Status status = slice_axis(walk, c.selector, c.start, c.end);
    ASSERT_TRUE(status.is_error()) << c.message;
    EXPECT_EQ(status.error().message(), c.message);
    // The walk is edited in place, so a refusal must leave its sizes and base as they were.
    EXPECT_EQ(walk, cuts_walk());
  }
}

TEST(UnfoldWindow, CutsPositionsAndElementsWithSuffixedTags) {
  // A window of 3 fits into 8 positions at 8 - 3 + 1 = 6 places. Both new axes keep stride 1,
  // because moving the window by one place and moving by one element inside it cover the same
  // distance.
  AxesBase labelled = cuts_walk();
  ASSERT_TRUE(unfold_window(labelled, AxisSelector::last(), 3).has_value());
  EXPECT_EQ(labelled, (AxesBase{{tss("H", 3, 8), tss("W/f", 6, 1), tss("W/w", 3, 1)}, 5}));

  AxesBase outer = cuts_walk();
  ASSERT_TRUE(unfold_window(outer, AxisSelector::index(0), 2).has_value());
  EXPECT_EQ(outer, (AxesBase{{tss("H/f", 2, 8), tss("H/w", 2, 8), tss("W", 8, 1)}, 5}));

  // A window as wide as the axis has 4 - 4 + 1 = 1 place, and that axis of size 1 is kept rather
  // than dropped.
  AxesBase unlabelled{{U(4, 2)}, 0};
  ASSERT_TRUE(unfold_window(unlabelled, AxisSelector::last(), 4).has_value());
  EXPECT_EQ(unlabelled, (AxesBase{{U(1, 2), U(4, 2)}, 0}));

  // Both refusals run on the same walk, so the final comparison covers the oversized window and
  // the missing tag together.
  AxesBase wide = cuts_walk();
  base::Status too_wide = unfold_window(wide, AxisSelector::last(), 10);
  ASSERT_TRUE(too_wide.is_error());
  EXPECT_EQ(too_wide.error().message(), "cannot unfold W=(size: 8, stride: 1) by a window of 10");
  EXPECT_TRUE(unfold_window(wide, AxisSelector::tag(L("C")), 2).is_error());
  EXPECT_EQ(wide, cuts_walk());
}

TEST(SplitAxis, SplitsDividingFactorsAndLeavesOthers) {
  AxesBase walk = cuts_walk();
  // The result has two layers: the outer one reports an error, the inner one is empty when the
  // axis was left whole. Both are checked before the pair is read.
  auto split = split_axis(walk, AxisSelector::last(), 4);
  ASSERT_TRUE(split.has_value());
  ASSERT_TRUE(split->has_value());
  // The factor is the size of the inner axis. Splitting 8 by 4 gives 8 / 4 = 2 outer steps of
  // stride 4 * 1 = 4, around 4 inner steps that keep stride 1.
  EXPECT_EQ((*split)->first, tss("W/o", 2, 4));
  EXPECT_EQ((*split)->second, tss("W/i", 4, 1));
  EXPECT_EQ(walk, (AxesBase{{tss("H", 3, 8), tss("W/o", 2, 4), tss("W/i", 4, 1)}, 5}));

  // A tag that carries a stride gets no suffix; its stride is scaled instead. With factor 3 the
  // outer tag stride and the outer walk stride both become 2 * 3 = 6, and the inner axis keeps 2
  // for both.
  AxesBase strided{{E(LS("C", 2), 6, 2)}, 0};
  ASSERT_TRUE(split_axis(strided, AxisSelector::last(), 3).has_value());
  EXPECT_EQ(strided, (AxesBase{{E(LS("C", 6), 2, 6), E(LS("C", 2), 3, 2)}, 0}));

  // An index past the axes, an absent label and a factor that does not divide the size all count
  // as "no split", not as errors. This differs from slice_axis, which refuses an index past the
  // axes.
  for (const AxisSelector& unchanged :
       {AxisSelector::index(5), AxisSelector::tag(L("C")), AxisSelector::index(0)}) {
    AxesBase same = cuts_walk();
    auto none = split_axis(same, unchanged, 2);  // H has 3 positions: 2 does not divide it
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(same, cuts_walk());
  }
}

TEST(SplitAxis, RefusesTheEndAnEmptyAxisAndAZeroFactor) {
  AxesBase walk = cuts_walk();
  auto at_end = split_axis(walk, AxisSelector::end(), 2);
  ASSERT_TRUE(at_end.is_error());
  EXPECT_EQ(at_end.error().message(),
            "cannot split the axis behind the last one of 5:[H=3:8, W=8:1]");
  auto by_zero = split_axis(walk, AxisSelector::last(), 0);
  ASSERT_TRUE(by_zero.is_error());
  EXPECT_EQ(by_zero.error().message(), "cannot split W=(size: 8, stride: 1) by a factor of 0");
  // Size 0 needs a refusal of its own, since 0 % 2 == 0 would pass a plain divisibility test.
  AxesBase empty{{tss("W", 0, 1)}, 0};
  auto of_empty = split_axis(empty, AxisSelector::last(), 2);
  ASSERT_TRUE(of_empty.is_error());
  EXPECT_EQ(of_empty.error().message(), "cannot split W=(size: 0, stride: 1) of size 0");
  EXPECT_EQ(walk, cuts_walk());
}

TEST(InsertAxis, InsertsBeforeTheNamedAxisOrAppends) {
  // Stride 0 makes the new axis repeat the same positions, so the base and the other axes stay
  // unchanged wherever it is inserted.
  const TagSizeStride tile{AxisTag::labelled("tile"), 2, 0};
  struct Case {
    AxisSelector selector;
    AxesBase expected;
  };
  // Index 2 is just past the last axis and index 7 far past it, yet both append, as End does,
  // instead of being refused.
  const Case cases[] = {
      {AxisSelector::index(0), {{tile, tss("H", 3, 8), tss("W", 8, 1)}, 5}},
      {AxisSelector::tag(L("W")), {{tss("H", 3, 8), tile, tss("W", 8, 1)}, 5}},
      {AxisSelector::index(2), {{tss("H", 3, 8), tss("W", 8, 1), tile}, 5}},
      {AxisSelector::index(7), {{tss("H", 3, 8), tss("W", 8, 1), tile}, 5}},
      {AxisSelector::end(), {{tss("H", 3, 8), tss("W", 8, 1), tile}, 5}},
  };
  for (const Case& c : cases) {
    AxesBase walk = cuts_walk();
    insert_axis(walk, c.selector, 2, "tile");
    EXPECT_EQ(walk, c.expected) << base::debug_string(walk);
  }
}

}  // namespace
}  // namespace npu::ir_common
