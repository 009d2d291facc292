// Tensor operands held in attributes (read, write in place, the optional groups) and the copy
// twins of view-like variants.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"

namespace npu::aten {
namespace {

using ir_common::TensorIndex;

// Checks how an Aten exposes the tensors its attributes name, and how view-like variants map to
// their copying counterparts. attr() and attr_mut() walk the operands that are present, in field
// order, while the optional groups return the fields themselves, set or not. Writes made through
// attr_mut() are read back with get_if, which proves that the references point into the variant.
// The three indices have distinct values so that a swapped or dropped operand shows up in the
// comparison.
const TensorIndex ta{10}, tb{11}, tc{12};

// Flattens attr() to plain numbers. Absent optionals leave no gap: ClampTensor with no min and a
// max of 11 gives {11}, not a placeholder followed by 11.
std::vector<std::uint64_t> operands(const Aten& aten) {
  std::vector<std::uint64_t> out;
  for (const TensorIndex& index : aten.attr()) out.push_back(index.value);
  return out;
}

// Takes its argument by value because attr_mut() needs a non-const Aten, while the table rows are
// const.
std::vector<std::uint64_t> mutable_operands(Aten aten) {
  std::vector<std::uint64_t> out;
  for (TensorIndex& index : aten.attr_mut()) out.push_back(index.value);
  return out;
}

// A missing list, an empty list and a list of empty entries must all add nothing, and attributes
// that are not tensors, such as dims or strides, must not appear.
TEST(AtenOperands, OperandsInOrder) {
  using Indices = op::List<op::Opt<TensorIndex>>;
  struct Case {
    Aten aten;
    std::vector<std::uint64_t> operands;
  };
  const std::vector<Case> cases = {
      {op::AddTensor{Scalar::of_int(1)}, {}},
      {op::Cat{{}, 0}, {}},
      {op::Cat{{ta, tb, tc}, 0}, {10, 11, 12}},
      {op::ClampTensor{std::nullopt, tb}, {11}},
      {op::ClampTensor{ta, tb}, {10, 11}},
      {op::Convolution{std::nullopt, {1}, {0}, {1}, false, {0}, 1}, {}},
      {op::Convolution{tc, {1}, {0}, {1}, false, {0}, 1}, {12}},
      {op::EmbeddingBag{false, 0, false, ta, false, -1}, {10}},
      {op::NativeLayerNorm{{768}, ta, std::nullopt, 1e-5}, {10}},
      {op::NativeBatchNormLegitNoTraining{std::nullopt, tb, 0.1, 1e-5}, {11}},
      {op::NativeGroupNorm{ta, tb, 1, 2, 3, 1, 1e-5}, {10, 11}},
      {op::IndexPut{std::nullopt, false}, {}},
      {op::IndexPut{Indices{ta, std::nullopt, tb}, true}, {10, 11}},
      {op::IndexTensor{Indices{std::nullopt, tc}}, {12}},
      {op::IndexTensor{Indices{}}, {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(operands(k.aten), k.operands) << base::debug_string(k.aten);
    // The const and mutable walks must agree on content and order, since a position found through
    // one is used to write through the other.
    EXPECT_EQ(mutable_operands(k.aten), k.operands) << base::debug_string(k.aten);
  }
}

TEST(AtenOperands, OptionalGroupsListPresentAndAbsentFields) {
  const Aten clamp(op::ClampTensor{std::nullopt, tb});
  const auto optional = clamp.optional_tensor_attrs();
  ASSERT_EQ(optional.size(), 2u);
  // Addresses are compared, not values: the group has to refer to the fields inside clamp, and an
  // equal copy would not satisfy this. The entries therefore depend on clamp staying alive.
  EXPECT_EQ(&optional[0].get(), &clamp.get_if<op::ClampTensor>()->min);
  EXPECT_EQ(&optional[1].get(), &clamp.get_if<op::ClampTensor>()->max);
  EXPECT_TRUE(clamp.optional_tensor_list_attrs().empty());

  // The whole list is absent here, yet its field is still listed once, so a caller can tell that
  // the slot exists.
  const Aten index(op::IndexTensor{std::nullopt});
  const auto lists = index.optional_tensor_list_attrs();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(&lists[0].get(), &index.get_if<op::IndexTensor>()->indices);
  EXPECT_TRUE(index.optional_tensor_attrs().empty());

  EXPECT_EQ(Aten(op::Convolution{}).optional_tensor_attrs().size(), 1u);
  EXPECT_TRUE(Aten(op::Cat{{ta}, 0}).optional_tensor_attrs().empty());
}

TEST(AtenOperands, WritingThroughAttrMutChangesTheAttribute) {
  Aten clamp(op::ClampTensor{ta, tb});
  // Both bounds are set, so position 1 is max. With min absent, max would be at position 0.
  clamp.attr_mut()[1].get() = tc;
  EXPECT_EQ(clamp.get_if<op::ClampTensor>()->min, ta);
  EXPECT_EQ(clamp.get_if<op::ClampTensor>()->max, tc);

  Aten norm(op::NativeLayerNorm{{768}, ta, std::nullopt, 1e-5});
  norm.attr_mut()[0].get() = tb;
  EXPECT_EQ(norm.get_if<op::NativeLayerNorm>()->weight, tb);

  Aten index_put(op::IndexPut{op::List<op::Opt<TensorIndex>>{ta, std::nullopt, tb}, false});
  // Positions count present operands, not list slots: the empty middle entry is skipped, so
  // position 1 reaches the third slot and tb becomes tc there.
  index_put.attr_mut()[1].get() = tc;
  EXPECT_EQ(index_put.get_if<op::IndexPut>()->indices,
            (op::List<op::Opt<TensorIndex>>{ta, std::nullopt, tc}));

  Aten cat(op::Cat{{ta, tb}, 0});
  cat.attr_mut()[0].get() = tc;
  EXPECT_EQ(cat.get_if<op::Cat>()->tensors, (std::vector<TensorIndex>{tc, tb}));
}

TEST(AtenCopyTwins, Table) {
  struct Case {
    Aten view;
    // Nothing here means that the call succeeds but the variant has no copying counterpart, which
    // is a different outcome from an error.
    std::optional<Aten> twin;
  };
  const std::vector<Case> cases = {
      {op::Expand{{2, -1}, false}, Aten(op::ExpandCopy{{2, -1}, false})},
      {op::Expand{{}, true}, Aten(op::ExpandCopy{{}, true})},
      {op::Permute{{1, 0}}, Aten(op::PermuteCopy{{1, 0}})},
      {op::SelectInt{-1, 3}, Aten(op::SelectCopyInt{-1, 3})},
      {op::SliceTensor{1, std::nullopt, 5, 2}, Aten(op::SliceCopyTensor{1, std::nullopt, 5, 2})},
      {op::SplitWithSizes{{1, 2}, 0}, Aten(op::SplitWithSizesCopy{{1, 2}, 0})},
      {op::SqueezeDim{-2}, Aten(op::SqueezeCopyDim{-2})},
      {op::View{{6}}, Aten(op::ViewCopy{{6}})},
      {op::Unsqueeze{0}, std::nullopt},
      {op::AsStrided{{1}, {1}, std::nullopt}, std::nullopt},
      {op::ExpandCopy{{2}, false}, std::nullopt},
      {op::SymView{{ir_common::SymExpr::constant(2)}}, std::nullopt},
      {op::Relu{}, std::nullopt},
  };
  for (const Case& k : cases) {
    auto twin = k.view.to_copy_variant();
    ASSERT_TRUE(twin.has_value()) << base::debug_string(k.view);
    EXPECT_EQ(*twin, k.twin) << base::debug_string(k.view);
  }
  // SqueezeDims gives an error rather than an empty result, so it cannot be a row of the table
  // above. The operator must also be left unchanged by the failed call.
  const Aten squeeze(op::SqueezeDims{{0}});
  auto twin = squeeze.to_copy_variant();
  ASSERT_TRUE(twin.is_error());
  EXPECT_EQ(twin.error().message(), "unimplemented");
  EXPECT_EQ(squeeze, Aten(op::SqueezeDims{{0}}));
}

}  // namespace
}  // namespace npu::aten
