// The third group of aten importers, from empty.memory_format to mul.Scalar: elementwise and
// two-operand operators, the creations and the expansion, the reductions, the normalisations,
// indexing and grid sampling. Rows, except full and expand, which read their arguments in an
// order of their own and keep their sizes symbolic while a size does not reduce to a constant.

#include "aten/aten.h"
#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"
#include "torch_import/importers/symbolic_sizes.h"

namespace npu::torch_import {

namespace {
namespace third_group_rows {

namespace op = aten::op;
using IntList = std::vector<std::int64_t>;
using SymList = std::vector<ir_common::SymExpr>;

const Operand kSelfOperand{0, "self"};

template <class P>
PlainRow one_operand(std::string_view op_name) {
  return plain_row<P>(op_name, 1, {kSelfOperand});
}

// The value of a required attribute; a missing one (or a Scalar given as None) refuses the node.
template <class X>
base::Result<X> required_attr(const fx::Node& node, const Attr& a) {
  auto value = NPU_TRY(frame_detail::given_value<X>(node, a));
  if (!value.has_value()) return missing_attribute(node, a);
  return std::move(*value);
}

// The fill value before the options and the sizes, so a bad fill value is reported first.
base::Result<ImportedOp> import_full(const fx::Node& node, std::string_view name,
                                     TensorTable& table) {
  ImportedOp imported;
  imported.outputs = NPU_TRY(collect_outputs(table, name, 1));
  op::SymFull full;
  full.fill_value = NPU_TRY(required_attr<aten::Scalar>(node, attr(1, "fill_value")));
  full.options = NPU_TRY(options_from_tensor_meta(node));
  full.size = NPU_TRY(required_attr<SymList>(node, attr(0, "size")));
  imported.op = concrete_when_constant(aten::Aten(std::move(full)));
  return imported;
}

// The operand, then the keyword-only `implicit`, then the sizes.
base::Result<ImportedOp> import_expand(const fx::Node& node, std::string_view name,
                                       TensorTable& table) {
  ImportedOp imported;
  imported.outputs = NPU_TRY(collect_outputs(table, name, 1));
  imported.inputs.push_back(NPU_TRY(required_operand(node, table, 0, "self")));
  op::SymExpand expand;
  auto implicit = NPU_TRY(frame_detail::given_value<bool>(node, keyword_only("implicit")));
  expand.implicit = implicit.value_or(false);
  expand.size = NPU_TRY(required_attr<SymList>(node, attr(1, "size")));
  imported.op = concrete_when_constant(aten::Aten(std::move(expand)));
  return imported;
}

}  // namespace third_group_rows
}  // namespace

std::vector<AtenImporter> third_importers() {
  using namespace third_group_rows;
  const Attr keepdim = attr(2, "keepdim").or_default(false);
  const Attr dtype = keyword_only("dtype").optional();
  // Without a dim, amax and amin reduce every axis: PyTorch's default, the empty list.
  const Attr reduced_dims = attr(1, "dim").or_default(IntList{});
  return {
      plain_row<op::EmptyMemoryFormat>("aten::empty.memory_format", 1, {},
                                       {attr(0, "size"), from_meta()}),
      plain_row<op::EmptyStrided>("aten::empty_strided", 1, {},
                                  {attr(0, "size"), attr(1, "stride"), from_meta()}),
      one_operand<op::Erf>("aten::erf"),
      one_operand<op::Exp>("aten::exp"),
      {"aten::expand", &import_expand},
      plain_row<op::FillScalar>("aten::fill.Scalar", 1, {kSelfOperand}, {attr(1, "value")}),
      one_operand<op::Floor>("aten::floor"),
      {"aten::full", &import_full},
      plain_row<op::FullLike>("aten::full_like", 1, {kSelfOperand},
                              {attr(1, "fill_value"), from_meta()}),
      plain_row<op::GridSampler2d>("aten::grid_sampler_2d", 1, {{0, "input"}, {1, "grid"}},
                                   {attr(2, "interpolation_mode"), attr(3, "padding_mode"),
                                    attr(4, "align_corners")}),
      // The affine weight and bias are attributes: `input` is the only operand. The sizes are
      // also read by the keywords PyTorch's schema spells them with.
      plain_row<op::NativeGroupNorm>("aten::native_group_norm", 3, {{0, "input"}},
                                     {attr(1, "weight"), attr(2, "bias"),
                                      attr(3, "n").or_keyword("N"), attr(4, "c").or_keyword("C"),
                                      attr(5, "hxw").or_keyword("HxW"), attr(6, "group"),
                                      attr(7, "eps")}),
      plain_row<op::IndexTensor>("aten::index.Tensor", 1, {kSelfOperand}, {attr(1, "indices")}),
      plain_row<op::IndexPut>("aten::index_put", 1, {kSelfOperand, {2, "values"}},
                              {attr(1, "indices"), attr(3, "accumulate").or_default(false)}),
      one_operand<op::Isnan>("aten::isnan"),
      plain_row<op::NativeLayerNorm>("aten::native_layer_norm", 3, {{0, "input"}},
                                     {attr(1, "normalized_shape"), attr(2, "weight"),
                                      attr(3, "bias"), attr(4, "eps")}),
      one_operand<op::Log>("aten::log"),
      one_operand<op::Log2>("aten::log2"),
      plain_row<op::LogSoftmax>("aten::_log_softmax", 1, {kSelfOperand},
                                {attr(1, "dim"), attr(2, "half_to_float")}),
      plain_row<op::MaxDim>("aten::max.dim", 2, {kSelfOperand}, {attr(1, "dim"), keepdim}),
      plain_row<op::Amax>("aten::amax", 1, {kSelfOperand}, {reduced_dims, keepdim}),
      plain_row<op::Mean>("aten::mean", 1, {kSelfOperand}, {dtype}),
      plain_row<op::MeanDim>("aten::mean.dim", 1, {kSelfOperand},
                             {attr(1, "dim").optional(), keepdim, dtype}),
      plain_row<op::MinDim>("aten::min.dim", 2, {kSelfOperand}, {attr(1, "dim"), keepdim}),
      plain_row<op::Amin>("aten::amin", 1, {kSelfOperand}, {reduced_dims, keepdim}),
      plain_row<op::Mm>("aten::mm", 1, {kSelfOperand, {1, "mat2"}}),
      plain_row<op::MulTensor>("aten::mul.Tensor", 1, {kSelfOperand, {1, "other"}}),
      plain_row<op::MulScalar>("aten::mul.Scalar", 1, {kSelfOperand}, {attr(1, "other")}),
  };
}

}  // namespace npu::torch_import
