// The walks the primitive rules are phrased with, including lists of unequal lengths (a
// mismatch, never a read past a list).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ir/verify/primitive_predicates.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

TEST(PrimitivePredicates, ShapeKindAndElementTypes) {
  // Tensors 1 and 4 share an element type but not a size, 5 differs from 1 in type alone, and 8 is
  // absent.
  const TensorLikeMap tensors =
      tensors_at({{1, plain({2})}, {2, labeled({{Axis::Height, 2}})}, {3, lowered()},
                  {4, plain({3})}, {5, plain({2}, ElementKind::Float16)}});
  EXPECT_EQ(tensor_shape_not_unlabeled(tensors, vt(1)).value(), false);
  EXPECT_EQ(tensor_shape_not_unlabeled(tensors, vt(2)).value(), true);
  EXPECT_EQ(tensor_shape_not_unlabeled(tensors, vt(3)).value(), true);
  EXPECT_EQ(tensor_shape_not_unlabeled(tensors, vt(8)).error().message(),
            "no tensor exists for 8");

  const std::vector<TensorIndex> same = {vt(1), vt(4)};
  // The odd type sits in the middle, so comparing the first and last entries would not be enough.
  const std::vector<TensorIndex> mixed = {vt(1), vt(5), vt(4)};
  const std::vector<TensorIndex> missing = {vt(8)};
  EXPECT_TRUE(all_same_element_type(tensors, same, vt(4)));
  EXPECT_FALSE(all_same_element_type(tensors, mixed, vt(4)));
  // A missing tensor gives false here, where the shape walk above returns the lookup error.
  EXPECT_FALSE(all_same_element_type(tensors, missing, vt(4)));
  // An empty list has nothing to disagree with the reference, so it passes.
  EXPECT_TRUE(all_same_element_type(tensors, {}, vt(4)));
}

// Quantised here means the five quantised kinds before DoubleInt4.
TEST(PrimitivePredicates, QuantisedElementTypes) {
  const std::vector<std::pair<ElementKind, bool>> kinds = {
      {ElementKind::Float32, false}, {ElementKind::RawInt8, false},  {ElementKind::RawInt32, false},
      {ElementKind::DoubleInt4, false}, {ElementKind::Uint8, true}, {ElementKind::Int8, true},
      {ElementKind::Int32, true},    {ElementKind::Int4, true},     {ElementKind::Int4Decoded, true},
  };
  for (const auto& [kind, quantized] : kinds) {
    // The map is rebuilt for each kind, so index 3 holds that kind alone.
    const TensorLikeMap tensors = tensors_at({{3, plain({2}, kind)}});
    EXPECT_EQ(tensor_is_quantized(tensors, vt(3)).value(), quantized)
        << ElementType(kind).name();
  }
  EXPECT_EQ(tensor_is_quantized(tensors_at({}), vt(8)).error().message(), "no tensor exists for 8");
}

TEST(PrimitivePredicates, SizeListWalks) {
  // The result is computed while the table is built, so a row stores the outcome and the final
  // loop just compares.
  struct Case {
    const char* what;
    bool actual;
    bool expected;
  };
  // The two lists agree on axis 0 and differ on axis 1, so against {2, 8} they match with axis 1
  // left out (2 = 2) and fail with axis 0 left out (3 is not 8).
  const std::vector<SizeList> lists = {{2, 3}, {2, 5}};
  // The second list agrees on the one entry it has, so its length alone makes the walk false.
  const std::vector<SizeList> short_list = {{2, 3}, {2}};
  const std::vector<SizeList> none;
  const std::vector<std::uint64_t> axes = {0, 1};
  // Axis 2 equals the rank of {2, 3}, which shows that the bound is exclusive.
  const std::vector<std::uint64_t> past = {0, 2};
  // In the last three rows 5 < 6 counts because it is off axis 0, 4 < 6 is ignored because it is
  // on it, and a second list too short to compare also answers true.
  const std::vector<Case> cases = {
      {"equal except the axis", same_sizes_except_axis(lists, {2, 8}, 1), true},
      {"different off the axis", same_sizes_except_axis(lists, {2, 8}, 0), false},
      {"a list shorter than the reference", same_sizes_except_axis(short_list, {2, 8}, 1), false},
      {"axes below the first list's rank", all_axes_below_rank(axes, lists), true},
      {"an axis at the rank", all_axes_below_rank(past, lists), false},
      {"no size list", all_axes_below_rank(axes, none), false},
      {"no axes", all_axes_below_rank({}, lists), true},
      {"below off the axis", any_below_except_axis({4, 5}, {2, 6}, 0), true},
      {"below only on the axis", any_below_except_axis({4, 5}, {6, 5}, 0), false},
      {"lists of unequal lengths", any_below_except_axis({4, 5}, {4}, 0), true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
}  // namespace npu::ir::verify_testing
