// Aten::infer_output_sym_shapes: the frame (input lookup, symbolic sizes, dispatch on the
// variant) over the arms of sym_arms.h. Variants without a symbolic rule answer with their
// concrete rule when every size is a constant, and are reported otherwise.
#include <optional>
#include <vector>

#include "aten/aten.h"
#include "aten/infer/size_keeping_cases.h"
#include "aten/infer/sym_arms.h"
#include "base/check.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::aten {

namespace {

using infer::SymInputs;
using infer::SymSizeLists;

// A null pointer stands for an absent dims list, which keeps it distinct from a list that is
// present but empty. The pointer borrows from the operator's own attribute, so it must not outlive
// that operator.
const std::vector<std::int64_t>* sym_dims_of(const std::optional<std::vector<std::int64_t>>& dims) {
  return dims ? &*dims : nullptr;
}

// P can be any operator struct with an optional `dim` list and a `keepdim` flag. `outputs` is the
// number of size lists asked for; it stays 1 except for an operator that returns several reduced
// tensors.
template <class P>
base::Result<SymSizeLists> sym_reduction(const P& p, SymInputs inputs, std::size_t outputs = 1) {
  return infer::sym_reduce_dims(inputs, sym_dims_of(p.dim), p.keepdim, outputs);
}

// Serves both slice variants, whose structs share the fields dim, start, end and step. `op`
// carries the variant's name as text, since P alone does not give one.
template <class P>
base::Result<SymSizeLists> sym_slice_of(const Aten& aten, const P& p, std::string_view op,
                                        SymInputs inputs) {
  return infer::sym_slice(aten, op, p.dim, p.start, p.end, p.step, inputs);
}

// `in` and `inputs` run in parallel: in[i] holds the symbolic sizes of the tensor inputs[i]. Most
// arms need `in` alone; `lookup` serves those that must resolve tensor indices themselves. Each
// case dereferences get_if without a null test, so the struct named there must be the one that
// belongs to the kind in its label.
base::Result<SymSizeLists> sym_dispatch(const Aten& aten, SymInputs in,
                                        std::span<const ir_common::TensorIndex> inputs,
                                        const ir_common::TensorLookup& lookup) {
  switch (aten.kind()) {
    // The macro expands to a run of case labels that share the return below. A kind already in
    // that list cannot get a label of its own further down, because duplicate case values do not
    // compile.
    NPU_ATEN_SIZE_KEEPING_UNARY_CASES
      return infer::sym_same_as_input(in);
    case AtenKind::AddTensor:
    case AtenKind::Add_Tensor:
    case AtenKind::LogicalXor:
    case AtenKind::LogicalAnd:
    case AtenKind::LogicalOr:
    case AtenKind::DivTensor:
    case AtenKind::MulTensor:
    case AtenKind::SubTensor:
    case AtenKind::BitwiseAndTensor:
    case AtenKind::BitwiseOrTensor:
    case AtenKind::BitwiseXorTensor:
    case AtenKind::NeTensor:
    case AtenKind::EqTensor:
    case AtenKind::GeTensor:
    case AtenKind::LeTensor:
    case AtenKind::GtTensor:
    case AtenKind::LtTensor:
    case AtenKind::Maximum:
    case AtenKind::Minimum:
      return infer::sym_broadcast_two(in);
    case AtenKind::WhereSelf:
      return infer::sym_broadcast_three(in);
    case AtenKind::Copy:
    case AtenKind::Copy_:
      return infer::sym_copy_into_self(in);
    case AtenKind::MeanDim:
      return sym_reduction(*aten.get_if<op::MeanDim>(), in);
    case AtenKind::SumDimIntList:
      return sym_reduction(*aten.get_if<op::SumDimIntList>(), in);
    case AtenKind::VarMeanCorrection:
      // Two size lists are requested because the operator returns both the variance and the mean,
      // reduced over the same axes.
      return sym_reduction(*aten.get_if<op::VarMeanCorrection>(), in, 2);
    case AtenKind::Min:
    case AtenKind::Max:
      // One output of rank zero: the outer list has one entry and that entry is empty. An empty
      // outer list would mean no output at all.
      return SymSizeLists{infer::SymSizeList{}};
    case AtenKind::Mm:
      return infer::sym_matrix_product(in);
    case AtenKind::Bmm:
      return infer::sym_batched_matrix_product(in);
    // The three integer arange variants share one length rule, with start 0 and step 1 filled in
    // where the operator lacks them. An end of 5 is thus handled as the range from 0 to 5 by 1,
    // which has 5 elements.
    case AtenKind::Arange:
      return infer::sym_arange_length(Scalar::of_int(0), aten.get_if<op::Arange>()->end,
                                      Scalar::of_int(1));
    case AtenKind::ArangeStart: {
      const auto& p = *aten.get_if<op::ArangeStart>();
      return infer::sym_arange_length(p.start, p.end, Scalar::of_int(1));
    }
    case AtenKind::ArangeStartStep: {
      const auto& p = *aten.get_if<op::ArangeStartStep>();
      return infer::sym_arange_length(p.start, p.end, p.step);
    }
    case AtenKind::EmptyMemoryFormat:
      return infer::sym_sizes_from_attribute(aten, aten.get_if<op::EmptyMemoryFormat>()->size, in);
    case AtenKind::Full:
      return infer::sym_sizes_from_attribute(aten, aten.get_if<op::Full>()->size, in);
    case AtenKind::Rand:
      return infer::sym_sizes_from_attribute(aten, aten.get_if<op::Rand>()->size, in);
    case AtenKind::Randn:
      return infer::sym_sizes_from_attribute(aten, aten.get_if<op::Randn>()->size, in);
    case AtenKind::ScalarTensor:
      return infer::sym_rank_zero(in);
    case AtenKind::Expand:
      return infer::sym_expand(aten.get_if<op::Expand>()->size, in);
    case AtenKind::ExpandCopy:
      return infer::sym_expand(aten.get_if<op::ExpandCopy>()->size, in);
    case AtenKind::View:
      return infer::sym_view(aten.get_if<op::View>()->size, in);
    case AtenKind::ViewCopy:
      return infer::sym_view(aten.get_if<op::ViewCopy>()->size, in);
    case AtenKind::Permute:
      return infer::sym_permute(aten.get_if<op::Permute>()->dims, in);
    case AtenKind::PermuteCopy:
      return infer::sym_permute(aten.get_if<op::PermuteCopy>()->dims, in);
    case AtenKind::SqueezeDim:
      return infer::sym_squeeze_dim(aten.get_if<op::SqueezeDim>()->dim, in);
    case AtenKind::SqueezeCopyDim:
      return infer::sym_squeeze_dim(aten.get_if<op::SqueezeCopyDim>()->dim, in);
    case AtenKind::Unsqueeze:
      return infer::sym_unsqueeze(aten.get_if<op::Unsqueeze>()->dim, in);
    case AtenKind::UnsqueezeCopy:
      return infer::sym_unsqueeze(aten.get_if<op::UnsqueezeCopy>()->dim, in);
    case AtenKind::TCopy:
      return infer::sym_matrix_transpose(in);
    case AtenKind::TransposeCopyInt: {
      const auto& p = *aten.get_if<op::TransposeCopyInt>();
      return infer::sym_swap_axes(p.dim0, p.dim1, in);
    }
    case AtenKind::SliceTensor:
      return sym_slice_of(aten, *aten.get_if<op::SliceTensor>(), "SliceTensor", in);
    case AtenKind::SliceCopyTensor:
      return sym_slice_of(aten, *aten.get_if<op::SliceCopyTensor>(), "SliceCopyTensor", in);
    case AtenKind::SelectCopyInt:
      return infer::sym_drop_axis(aten.get_if<op::SelectCopyInt>()->dim, in);
    // The tensors to join are listed in the operator's own attribute, so their shapes are reached
    // through `lookup`. The concrete rule, concatenate, refuses a non-empty input list for the
    // same variant.
    case AtenKind::Cat: {
      const auto& p = *aten.get_if<op::Cat>();
      return infer::sym_concatenate(p.tensors, p.dim, in, lookup);
    }
    // The index tensors are also attributes, and entries may be absent. In the concrete rule, an
    // input of [4, 5, 6] indexed by an absent entry and then a tensor of [2, 3] gives [4, 2, 3,
    // 6].
    case AtenKind::IndexTensor:
      return infer::sym_advanced_index(aten.get_if<op::IndexTensor>()->indices, in, lookup);
    case AtenKind::SliceScatter:
    case AtenKind::SelectScatter:
      return infer::sym_sizes_of_input(0, in);
    // Gather's result takes the sizes of the index tensor at position 1, not those of self: self
    // [4, 5] with index [2, 5] gives [2, 5].
    case AtenKind::Gather:
      return infer::sym_sizes_of_input(1, in);
    // From here on the sizes or bounds in the attributes are themselves symbolic expressions, so
    // these variants use separate arms from their integer counterparts above.
    case AtenKind::SymExpand:
      return infer::sym_expand_exprs(aten.get_if<op::SymExpand>()->size, in);
    case AtenKind::SymExpandCopy:
      return infer::sym_expand_exprs(aten.get_if<op::SymExpandCopy>()->size, in);
    case AtenKind::SymView:
      return infer::sym_view_exprs(aten.get_if<op::SymView>()->size, in);
    case AtenKind::SymViewCopy:
      return infer::sym_view_exprs(aten.get_if<op::SymViewCopy>()->size, in);
    case AtenKind::SymFull:
      return infer::sym_full(aten, aten.get_if<op::SymFull>()->size, in);
    case AtenKind::SymArangeStartStep: {
      const auto& p = *aten.get_if<op::SymArangeStartStep>();
      return infer::sym_arange(p.start, p.end, p.step);
    }
    // A kind without a label lands here with no compiler warning, so a new symbolic rule takes
    // effect only once its case is added above. This path gets the tensor indices and `lookup`
    // rather than the symbolic sizes.
    default:
      return infer::concrete_rule_on_constants(aten, inputs, lookup);
  }
}

}  // namespace

// Input sizes are gathered before the variant is examined, so a failed lookup or a shape without
// symbolic sizes ends the call with that error even for variants that would take the default path.
base::Result<std::vector<std::vector<ir_common::SymExpr>>> Aten::infer_output_sym_shapes(
    std::span<const ir_common::TensorIndex> inputs, const ir_common::TensorLookup& lookup) const {
  std::vector<infer::SymSizeList> sizes;
  sizes.reserve(inputs.size());
  // Order matters, as arms pick operands by position. A tensor listed twice gets two entries,
  // which keeps the positions aligned.
  for (ir_common::TensorIndex index : inputs) {
    const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
    sizes.push_back(NPU_TRY(ir_common::to_sym_sizes(tensor->shape)));
  }
  return sym_dispatch(*this, sizes, inputs, lookup);
}

}  // namespace npu::aten
