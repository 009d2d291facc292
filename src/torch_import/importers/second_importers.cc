// The second group of aten importers, from acosh to _embedding_bag: one-operand and
// two-operand operators, cat, the clamps, padding, convolution, the copies, cumsum, the
// divisions and the embeddings. All are rows but cat's, which is its row and a step after it:
// the positional checks of cat's and cumsum's `dim` and of clamp's and div.Scalar's scalars are
// the frame's own i64 and Scalar conversions.

#include <algorithm>

#include "ir_common/tensor/shape_queries.h"
#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {
namespace second_group_rows {

namespace op = aten::op;

const Operand kSelfArg{0, "self"};
const Operand kOtherArg{1, "other"};
const aten::Scalar kScalarOne = aten::Scalar::of_int(1);

// An importer of one operand `self` and no attributes.
template <class P>
PlainRow unary(std::string_view op_name) {
  return plain_row<P>(op_name, 1, {kSelfArg});
}

// An importer of the operands `self` and `second` and no attributes.
template <class P>
PlainRow binary(std::string_view op_name, Operand second = kOtherArg) {
  return plain_row<P>(op_name, 1, {kSelfArg, second});
}

// Whether a tensor is one-dimensional and empty, as `torch.empty(0)` is.
bool is_legacy_empty(const TensorTable& table, ir_common::TensorIndex index) {
  const ir_common::TensorShape& shape = table.tensors.get(index).shape;
  if (shape.get_if<ir_common::DynamicStridedShape>() != nullptr) {
    auto sizes = ir_common::to_sym_sizes(shape);
    return sizes && sizes->size() == 1 && sizes->front() == ir_common::SymExpr::constant(0);
  }
  return ir_common::ndim(shape) == 1 && ir_common::sizes(shape).front() == 0;
}

// PyTorch leaves a one-dimensional empty operand out of a join of others, whatever their rank
// (`torch.cat([torch.empty(0), x])` is x), and so does the import, before the shapes are checked;
// a join of nothing else keeps them.
base::Result<ImportedOp> import_cat(const fx::Node& node, std::string_view name,
                                    TensorTable& table) {
  static const PlainRow row = plain_row<op::Cat>(
      "aten::cat", 1, {}, {attr(0, "tensors"), attr(1, "dim").or_default(std::int64_t{0})});
  ImportedOp imported = NPU_TRY(import_row(row, node, name, table));
  std::vector<ir_common::TensorIndex>& tensors = imported.op.get_if<op::Cat>()->tensors;
  const auto legacy_empty = [&](ir_common::TensorIndex index) {
    return is_legacy_empty(table, index);
  };
  if (!std::all_of(tensors.begin(), tensors.end(), legacy_empty)) {
    std::erase_if(tensors, legacy_empty);
  }
  return imported;
}

}  // namespace second_group_rows
}  // namespace

std::vector<AtenImporter> second_importers() {
  using namespace second_group_rows;
  const Attr non_blocking = attr(2, "non_blocking").or_default(false);
  return {
      unary<op::Acosh>("aten::acosh"),
      unary<op::Asinh>("aten::asinh"),
      unary<op::Atanh>("aten::atanh"),
      plain_row<op::AsStrided>("aten::as_strided", 1, {kSelfArg},
                               {attr(1, "size"), attr(2, "stride"),
                                attr(3, "storage_offset").optional()}),
      unary<op::Asin>("aten::asin"),
      unary<op::Atan>("aten::atan"),
      plain_row<op::Baddbmm>("aten::baddbmm", 1, {kSelfArg, {1, "batch1"}, {2, "batch2"}},
                             {keyword_only("beta").or_default(kScalarOne),
                              keyword_only("alpha").or_default(kScalarOne)}),
      unary<op::BitwiseNot>("aten::bitwise_not"),
      unary<op::LogicalNot>("aten::logical_not"),
      binary<op::LogicalXor>("aten::logical_xor"),
      binary<op::LogicalAnd>("aten::logical_and"),
      binary<op::LogicalOr>("aten::logical_or"),
      binary<op::Bmm>("aten::bmm", {1, "mat2"}),
      // The joined tensors are an attribute: the input list stays empty.
      {"aten::cat", &import_cat},
      unary<op::Ceil>("aten::ceil"),
      plain_row<op::Clamp>("aten::clamp", 1, {kSelfArg},
                           {attr(1, "min").optional(), attr(2, "max").optional()}),
      plain_row<op::ClampTensor>("aten::clamp.Tensor", 1, {kSelfArg},
                                 {attr(1, "min"), attr(2, "max")}),
      plain_row<op::ConstantPadNd>("aten::constant_pad_nd", 1, {kSelfArg},
                                   {attr(1, "pad"),
                                    attr(2, "value").or_default(aten::Scalar::of_int(0))}),
      plain_row<op::Convolution>("aten::convolution", 1, {{0, "input"}, {1, "weight"}},
                                 {attr(2, "bias"), attr(3, "stride"), attr(4, "padding"),
                                  attr(5, "dilation"), attr(6, "transposed"),
                                  attr(7, "output_padding"), attr(8, "groups")}),
      plain_row<op::Copy>("aten::copy", 1, {kSelfArg, {1, "src"}}, {non_blocking}),
      // In place like the source: the import driver rewires its output after the import.
      plain_row<op::Copy_>("aten::copy_", 1, {kSelfArg, {1, "src"}}, {non_blocking}),
      unary<op::Cos>("aten::cos"),
      unary<op::Cosh>("aten::cosh"),
      plain_row<op::Cumsum>("aten::cumsum", 1, {kSelfArg},
                            {attr(1, "dim"), keyword_only("dtype").optional()}),
      binary<op::DivTensor>("aten::div.Tensor"),
      plain_row<op::DivScalar>("aten::div.Scalar", 1, {kSelfArg}, {attr(1, "other")}),
      plain_row<op::Embedding>("aten::embedding", 1, {{0, "weight"}, {1, "indices"}},
                               {attr(2, "padding_idx").or_default(std::int64_t{-1}),
                                attr(3, "scale_grad_by_freq").or_default(false),
                                attr(4, "sparse").or_default(false)}),
      plain_row<op::EmbeddingDenseBackward>(
          "aten::embedding_dense_backward", 1, {{0, "grad_output"}, {1, "indices"}},
          {attr(2, "num_weights"), attr(3, "padding_idx"), attr(4, "scale_grad_by_freq")}),
      plain_row<op::EmbeddingBag>(
          "aten::_embedding_bag", 4, {{0, "weight"}, {1, "indices"}, {2, "offsets"}},
          {attr(3, "scale_grad_by_freq").or_default(false),
           attr(4, "mode").or_default(std::int64_t{0}), attr(5, "sparse").or_default(false),
           attr(6, "per_sample_weights"), attr(7, "include_last_offset").or_default(false),
           attr(8, "padding_idx").or_default(std::int64_t{-1})}),
  };
}

}  // namespace npu::torch_import
