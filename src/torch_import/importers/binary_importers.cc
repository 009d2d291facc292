// The elementwise operations of two operands. The Scalar forms keep the number as the attribute
// `other`, in the kind it came in; the Tensor forms take both operands as inputs, a number
// literal in second place becoming a scalar constant tensor.

#include "torch_import/importers/frame_rows.h"
#include "torch_import/importers/importer_groups.h"

namespace npu::torch_import {

namespace {

template <class P>
PlainRow binary_scalar_form(std::string_view op_name) {
  return plain_row<P>(op_name, 1, {{0, "self"}}, {attr(1, "other")});
}

template <class P>
PlainRow binary_tensor_form(std::string_view op_name, std::string_view second = "other") {
  return plain_row<P>(op_name, 1, {{0, "self"}, {1, second}});
}

}  // namespace

std::vector<AtenImporter> binary_importers() {
  namespace op = aten::op;
  return {
      binary_scalar_form<op::BitwiseAndScalar>("aten::bitwise_and.Scalar"),
      binary_tensor_form<op::BitwiseAndTensor>("aten::bitwise_and.Tensor"),
      binary_scalar_form<op::BitwiseOrScalar>("aten::bitwise_or.Scalar"),
      binary_tensor_form<op::BitwiseOrTensor>("aten::bitwise_or.Tensor"),
      binary_scalar_form<op::BitwiseXorScalar>("aten::bitwise_xor.Scalar"),
      binary_tensor_form<op::BitwiseXorTensor>("aten::bitwise_xor.Tensor"),
      binary_scalar_form<op::NeScalar>("aten::ne.Scalar"),
      binary_tensor_form<op::NeTensor>("aten::ne.Tensor"),
      binary_scalar_form<op::EqScalar>("aten::eq.Scalar"),
      binary_tensor_form<op::EqTensor>("aten::eq.Tensor"),
      binary_scalar_form<op::GeScalar>("aten::ge.Scalar"),
      binary_tensor_form<op::GeTensor>("aten::ge.Tensor"),
      binary_scalar_form<op::LeScalar>("aten::le.Scalar"),
      binary_tensor_form<op::LeTensor>("aten::le.Tensor"),
      binary_scalar_form<op::GtScalar>("aten::gt.Scalar"),
      binary_tensor_form<op::GtTensor>("aten::gt.Tensor"),
      binary_scalar_form<op::LtScalar>("aten::lt.Scalar"),
      binary_tensor_form<op::LtTensor>("aten::lt.Tensor"),
      binary_scalar_form<op::FmodScalar>("aten::fmod.Scalar"),
      binary_tensor_form<op::FmodTensor>("aten::fmod.Tensor"),
      binary_scalar_form<op::RemainderScalar>("aten::remainder.Scalar"),
      binary_tensor_form<op::RemainderTensor>("aten::remainder.Tensor"),
      binary_tensor_form<op::Maximum>("aten::maximum"),
      binary_tensor_form<op::Minimum>("aten::minimum"),
      // The power's schema names its second operand `exponent`.
      binary_tensor_form<op::PowTensorTensor>("aten::pow.Tensor_Tensor", "exponent"),
  };
}

}  // namespace npu::torch_import
