// The pointwise operators with scalar attributes: the power by a scalar, alias, the clamping
// activations hardtanh and leaky_relu, and isinf. leaky_relu takes only the default slope and
// checks it before anything else is read.

#include <string>

#include "base/debug.h"
#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {

namespace op = aten::op;

// + the slope's debug form.
constexpr std::string_view kLeakyReluSlopeRefused =
    "leaky_relu supports only negative_slope 0.01, got ";

const aten::Scalar& leaky_relu_slope() {
  static const aten::Scalar slope = aten::Scalar::of_float(0.01);
  return slope;
}

const Attr& negative_slope_attr() {
  static const Attr slope = attr(1, "negative_slope").or_default(leaky_relu_slope());
  return slope;
}

const PlainRow& leaky_relu_row() {
  static const PlainRow row =
      plain_row<op::LeakyRelu>("aten::leaky_relu", 1, {{0, "self"}}, {negative_slope_attr()});
  return row;
}

// The slope is read as the row reads it; a present one other than 0.01 (an Int or a Bool never
// is) refuses the node before its outputs are looked up. Missing or None takes the default.
base::Result<ImportedOp> import_leaky_relu(const fx::Node& node, std::string_view name,
                                           TensorTable& table) {
  auto slope = NPU_TRY(frame_detail::pick<MaybeScalar>(node, negative_slope_attr()));
  if (slope.has_value() && slope->has_value() && !aten::relaxed_eq(**slope, leaky_relu_slope())) {
    return base::make_error(std::string(kLeakyReluSlopeRefused) + base::debug_string(**slope));
  }
  return import_row(leaky_relu_row(), node, name, table);
}

}  // namespace

std::vector<AtenImporter> activation_importers() {
  const Operand self{0, "self"};
  return {
      plain_row<op::PowTensorScalar>("aten::pow.Tensor_Scalar", 1, {self}, {attr(1, "exponent")}),
      plain_row<op::Alias>("aten::alias", 1, {self}),
      plain_row<op::Hardtanh>("aten::hardtanh", 1, {self},
                              {attr(1, "min_val").or_default(aten::Scalar::of_int(-1)),
                               attr(2, "max_val").or_default(aten::Scalar::of_int(1))}),
      {"aten::leaky_relu", &import_leaky_relu},
      plain_row<op::Isinf>("aten::isinf", 1, {self}),
  };
}

}  // namespace npu::torch_import
