// The standard-layout steps on plain lists of sizes and strides.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "preprocess/unstride/standard_layout.h"

namespace npu::preprocess {
namespace {

using Sizes = std::vector<std::uint64_t>;
using aten::Aten;
namespace op = aten::op;

// Checks the steps that explain a strided view as a chain of copies from a standard, row-major
// tensor. A step returns pairs of a copy and the shape that copy reads, listed from the view
// backwards, so the last pair is applied first. The expand step also strips the zero-stride axes
// from its arguments, the permutation and slice step works on sizes and strides, and the slice
// step takes sizes already in standard order. Results are compared as debug text, where no result
// and an empty list are different answers.
ReverseOperator layout_pair(Sizes shape, Aten copy) { return {std::move(shape), std::move(copy)}; }

// Keeps two outcomes apart: "nothing" means that no chain describes the layout, while an empty
// list, printed as such, means that no copy is needed.
std::string pairs_text(const std::optional<ReverseOperators>& pairs) {
  return pairs ? base::debug_string(*pairs) : "nothing";
}

// Zero-stride axes are taken out from the last to the first, each giving an expand pair and then
// an unsqueeze pair. For sizes [2, 3, 4] with strides [0, 1, 0], axis 2 goes first: [2, 3, 1] is
// expanded to [2, 3, 4] and comes from [2, 3]. Axis 0 follows: [1, 3] is expanded to [2, 3] and
// comes from [3]. Size [3] with stride [1] remains.
TEST(StandardLayoutSteps, ExpandRecreatesZeroStrideAxes) {
  struct Case {
    std::string what;
    Sizes sizes, strides;
    ReverseOperators pairs;
    // What the arguments must hold after the call: the axes with a stride other than 0, in their
    // old order. Both are empty when no such axis exists.
    Sizes kept_sizes, kept_strides;
  };
  const Case cases[] = {
      {"no zero stride", {4, 5}, {1, 4}, {}, {4, 5}, {1, 4}},
      {"[3, 4] with [0, 1]",
       {3, 4},
       {0, 1},
       {layout_pair({1, 4}, Aten(op::ExpandCopy{{3, 4}, false})),
        layout_pair({4}, Aten(op::UnsqueezeCopy{0}))},
       {4},
       {1}},
      {"two zero-stride axes: the chain from the standard tensor is U0, E, U2, E",
       {2, 3, 4},
       {0, 1, 0},
       {layout_pair({2, 3, 1}, Aten(op::ExpandCopy{{2, 3, 4}, false})),
        layout_pair({2, 3}, Aten(op::UnsqueezeCopy{2})),
        layout_pair({1, 3}, Aten(op::ExpandCopy{{2, 3}, false})),
        layout_pair({3}, Aten(op::UnsqueezeCopy{0}))},
       {3},
       {1}},
      {"every stride 0", {2, 3}, {0, 0},
       {layout_pair({2, 1}, Aten(op::ExpandCopy{{2, 3}, false})),
        layout_pair({2}, Aten(op::UnsqueezeCopy{1})),
        layout_pair({1}, Aten(op::ExpandCopy{{2}, false})),
        layout_pair({}, Aten(op::UnsqueezeCopy{0}))},
       {},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The step changes its arguments in place, so it gets copies and the row stays as written.
    Sizes sizes = c.sizes;
    Sizes strides = c.strides;
    const ReverseOperators pairs = get_expand_op_and_shape_for_standard_layout(sizes, strides);
    EXPECT_EQ(base::debug_string(pairs), base::debug_string(c.pairs));
    EXPECT_EQ(sizes, c.kept_sizes);
    EXPECT_EQ(strides, c.kept_strides);
  }
}

// Axes are put in order of falling stride, with a permutation if that moves any, and gaps in an
// input are then cut out by slices. Sizes [3, 5] with strides [20, 2] are in order already: a row
// spans 20 elements and five of them at step 2 end at 10, hence a slice to 10 with step 2 of [3,
// 20].
TEST(StandardLayoutSteps, PermutationAndSlices) {
  struct Case {
    std::string what;
    Sizes sizes, strides;
    // Selects the direction of the copy. An input is read from the standard tensor, so slices may
    // skip gaps; an output is written into it, so a permutation must cover the memory without
    // gaps.
    bool is_input;
    std::optional<ReverseOperators> pairs;
  };
  // In the middle-axis row, strides [80, 16, 2] leave room for 80 / 16 = 5 and 16 / 2 = 8 elements
  // on the inner axes. The innermost slice runs to 4 * 2 = 8 with step 2 over an axis of 16,
  // turning [2, 5, 16] into [2, 5, 4]; the middle one then keeps 3 of 5. Strides [5, 2] have no
  // such whole number, so there is no result.
  const Case cases[] = {
      {"a transposed input", {4, 5}, {1, 4}, true,
       ReverseOperators{layout_pair({5, 4}, Aten(op::PermuteCopy{{1, 0}}))}},
      {"a transposed output", {4, 5}, {1, 4}, false,
       ReverseOperators{layout_pair({5, 4}, Aten(op::PermuteCopy{{1, 0}}))}},
      {"every second element of the first 10 in rows of 20", {3, 5}, {20, 2}, true,
       ReverseOperators{layout_pair({3, 20}, Aten(op::SliceCopyTensor{1, std::nullopt, 10, 2}))}},
      // Elements spaced apart are cut out with their step even where their axis is full, so
      // that a permutation does not put them side by side.
      {"full rows of every second element", {4, 5}, {10, 2}, true,
       ReverseOperators{layout_pair({4, 10}, Aten(op::SliceCopyTensor{1, std::nullopt, 10, 2}))}},
      {"the same transposed", {5, 4}, {2, 10}, true,
       ReverseOperators{layout_pair({4, 5}, Aten(op::PermuteCopy{{1, 0}})),
                        layout_pair({4, 10}, Aten(op::SliceCopyTensor{1, std::nullopt, 10, 2}))}},
      {"a transposed column of every second element", {4, 1}, {2, 100}, true,
       ReverseOperators{layout_pair({1, 4}, Aten(op::PermuteCopy{{1, 0}})),
                        layout_pair({1, 8}, Aten(op::SliceCopyTensor{1, std::nullopt, 8, 2}))}},
      {"axes overlapping", {2, 3}, {1, 1}, true, std::nullopt},
      {"sizes all 1", {1, 1}, {1, 7}, true,
       ReverseOperators{layout_pair({1, 1}, Aten(op::ViewCopy{{1, 1}}))}},
      {"no axes", {}, {}, false, ReverseOperators{layout_pair({}, Aten(op::ViewCopy{{}}))}},
      {"an output with a zero stride beside another axis", {3, 4}, {0, 1}, false, std::nullopt},
      {"an output that leaves gaps in row-major order is never sliced", {3, 5}, {20, 2}, false,
       ReverseOperators{}},
      {"the attention head split of an input", {8, 10, 16}, {16, 128, 1}, true,
       ReverseOperators{layout_pair({10, 8, 16}, Aten(op::PermuteCopy{{1, 0, 2}}))}},
      // dims[a] = position of axis a in the standard order for an input; the inverse for an
      // output.
      {"a rotated input, then a slice of the innermost axis", {2, 3, 4}, {4, 1, 8}, true,
       ReverseOperators{layout_pair({4, 2, 3}, Aten(op::PermuteCopy{{1, 2, 0}})),
                        layout_pair({4, 2, 4}, Aten(op::SliceCopyTensor{2, std::nullopt, 3, 1}))}},
      {"the same rotation of a dense output", {2, 3, 4}, {3, 1, 6}, false,
       ReverseOperators{layout_pair({4, 2, 3}, Aten(op::PermuteCopy{{2, 0, 1}}))}},
      // An output is never sliced: a permutation of it must cover its memory exactly.
      {"the rotation of an output with gaps", {2, 3, 4}, {4, 1, 8}, false, std::nullopt},
      {"a transposed output with gaps between its columns", {4, 5}, {1, 8}, false, std::nullopt},
      {"an output whose axes overlap", {2, 3}, {1, 1}, false, std::nullopt},
      {"an output whose axes overlap in part", {3, 2}, {1, 2}, false, std::nullopt},
      {"a transposed output with a size-1 axis of any stride", {4, 1, 5}, {1, 7, 4}, false,
       ReverseOperators{layout_pair({1, 5, 4}, Aten(op::PermuteCopy{{1, 2, 0}}))}},
      {"the same as an input", {4, 1, 5}, {1, 7, 4}, true,
       ReverseOperators{layout_pair({1, 5, 4}, Aten(op::PermuteCopy{{2, 0, 1}}))}},
      {"an output without elements", {0, 3}, {1, 1}, false,
       ReverseOperators{layout_pair({3, 0}, Aten(op::PermuteCopy{{1, 0}}))}},
      {"slices of a middle axis take step 1, only the last the lowest stride", {2, 3, 4},
       {80, 16, 2}, true,
       ReverseOperators{layout_pair({2, 5, 4}, Aten(op::SliceCopyTensor{1, std::nullopt, 3, 1})),
                        layout_pair({2, 5, 16}, Aten(op::SliceCopyTensor{2, std::nullopt, 8, 2}))}},
      {"a stride that does not divide the next", {2, 3}, {5, 2}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairs_text(get_permutation_slice_op_and_shape_for_standard_layout(c.sizes, c.strides,
                                                                                c.is_input)),
              pairs_text(c.pairs));
  }
}

// An axis is sliced when its size is below the extent its neighbour's stride leaves for it, and
// the innermost also when the lowest stride is above 1. Sizes [3, 4] with lowest stride 2 fill
// their extent of 4, yet still need a slice to 8 with step 2 of [3, 8].
TEST(StandardLayoutSteps, SliceStepOnSizesInStandardOrder) {
  using Extents = std::vector<std::optional<std::uint64_t>>;
  struct Case {
    std::string what;
    Sizes sizes;
    std::uint64_t lowest_stride;
    // Elements that fit on each axis at its own stride, or none where that is unknown. An unknown
    // extent is accepted up to the outermost axis larger than 1, but gives no result after it.
    Extents expected;
    std::optional<ReverseOperators> pairs;
  };
  // In [1, 7, 2] the 7 may exceed its extent of 2 because it is the outermost axis larger than 1.
  // An extent of 2^63 with stride 4 would need 2^65 elements, beyond 64 bits, so there is no
  // result. For [1, 4] with stride 3 the extent of 5 goes unused: the standard axis is 4 * 3 = 12
  // long, not 15.
  const Case cases[] = {
      {"sizes all 1", {1, 1}, 3, {std::nullopt, std::nullopt}, ReverseOperators{}},
      {"the outermost non-trivial axis is never compared", {1, 7, 2}, 1, {std::nullopt, 2, 2},
       ReverseOperators{}},
      {"an unknown extent after it", {2, 3}, 1, {std::nullopt, std::nullopt}, std::nullopt},
      {"a size beyond its extent", {2, 3}, 1, {std::nullopt, 2}, std::nullopt},
      {"an extent too large to slice", {2, 3}, 4, {std::nullopt, std::uint64_t{1} << 63},
       std::nullopt},
      {"a full innermost axis spaced apart", {3, 4}, 2, {std::nullopt, 4},
       ReverseOperators{layout_pair({3, 8}, Aten(op::SliceCopyTensor{1, std::nullopt, 8, 2}))}},
      {"the innermost axis the only non-trivial one", {1, 4}, 3, {std::nullopt, 5},
       ReverseOperators{layout_pair({1, 12}, Aten(op::SliceCopyTensor{1, std::nullopt, 12, 3}))}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pairs_text(get_slice_op_and_shape_for_standard_layout(c.sizes, c.lowest_stride,
                                                                    c.expected)),
              pairs_text(c.pairs));
  }
}

}  // namespace
}  // namespace npu::preprocess
