// The ModelCompression rules: the element types each conversion accepts and produces, and the
// shapes it keeps (a cast into emulated 4-bit integers doubles the last axis instead).
#include <fmt/format.h>

#include <string>
#include <variant>

#include "ir/verify/custom_operator_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/rawint4_shapes.h"
#include "ir/verify/shared_checks.h"

namespace npu::ir {

namespace {

using ir_common::ElementKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;
namespace msg = verify_messages;
namespace op = model_compression_op;

base::ErrorReport compression_error(std::string_view text, const ir_common::ElementType& type) {
  return base::make_error(fmt::format(fmt::runtime(text), type.to_string()));
}

ElementKind kind_of(const TensorLike* tensor) { return tensor->element_type.kind(); }

bool is_f32_or_f64(ElementKind kind) { return kind == ElementKind::Float32 || kind == ElementKind::Float64; }

// The cast types whose emulation keeps the shape.
bool keeps_shape(ElementKind cast) {
  switch (cast) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float8e4m3:
    case ElementKind::RawInt5:
    case ElementKind::RawInt8:
    case ElementKind::RawInt9:
      return true;
    default:
      return false;
  }
}

base::Status verify_cast_in(const ir_common::TensorLookup& tensors, TensorIndex input,
                            TensorIndex output, const op::TypeEmulationCastIn& cast) {
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  if (kind_of(in) == ElementKind::Float64) return compression_error(msg::kCastInInput, in->element_type);
  if (!is_f32_or_f64(kind_of(out))) return compression_error(msg::kCastInOutput, out->element_type);
  const ElementKind cast_kind = cast.cast_type.kind();
  if (keeps_shape(cast_kind)) return verify_same_ndim(tensors, input, output);
  if (cast_kind != ElementKind::RawInt4) return compression_error(msg::kCastInType, cast.cast_type);
  if (kind_of(in) == ElementKind::RawInt4) return verify_same_ndim(tensors, input, output);
  if (kind_of(in) != ElementKind::RawInt8) {
    return compression_error(msg::kCastInInt4Input, in->element_type);
  }
  const TensorLike* int8_input = NPU_TRY(tensors.try_get(input));
  const TensorLike* float_output = NPU_TRY(tensors.try_get(output));
  return verify_rawint4_emulation_shapes(int8_input->shape, float_output->shape);
}

// The three conversions that keep the sizes: the input's accepted type, then the output's.
struct ConversionTypes {
  bool (*input_ok)(ElementKind);
  std::string_view input_message;
  bool (*output_ok)(ElementKind);
  std::string_view output_message;
  bool output_shown;  // whether output_message names the output's type
};

base::Status verify_conversion(const ir_common::TensorLookup& tensors, TensorIndex input,
                               TensorIndex output, const ConversionTypes& types) {
  NPU_TRY(verify_same_ndim(tensors, input, output));
  const TensorLike* in = NPU_TRY(tensors.try_get(input));
  if (!types.input_ok(kind_of(in))) return compression_error(types.input_message, in->element_type);
  const TensorLike* out = NPU_TRY(tensors.try_get(output));
  if (types.output_ok(kind_of(out))) return {};
  if (!types.output_shown) return base::make_error(std::string(types.output_message));
  return compression_error(types.output_message, out->element_type);
}

bool is_f32(ElementKind kind) { return kind == ElementKind::Float32; }

const ConversionTypes kCastOutTypes{
    is_f32_or_f64, msg::kCastOutInput,
    [](ElementKind k) { return k == ElementKind::Float32 || k == ElementKind::RawInt32; },
    msg::kCastOutOutput, true};
// The quantised Int32 counts whatever its quantisation.
const ConversionTypes kFpToFxpTypes{
    is_f32, msg::kFxpInput,
    [](ElementKind k) { return k == ElementKind::RawInt32 || k == ElementKind::Int32; },
    msg::kOutputNotI32, false};
const ConversionTypes kFp8Types{
    is_f32, msg::kFp8Input,
    [](ElementKind k) { return k == ElementKind::RawInt8 || k == ElementKind::Float8e4m3; },
    msg::kFp8Output, true};

}  // namespace

base::Status verify_model_compression(const ir_common::TensorLookup& tensors,
                                      std::span<const TensorIndex> inputs, TensorIndex output,
                                      const ModelCompressionOp& inner) {
  if (inputs.size() != 1) return base::make_error(std::string(msg::kSliceToArray));
  const TensorIndex input = inputs[0];
  if (const auto* cast = std::get_if<op::TypeEmulationCastIn>(&inner.value)) {
    return verify_cast_in(tensors, input, output, *cast);
  }
  if (std::holds_alternative<op::TypeEmulationCastOut>(inner.value)) {
    return verify_conversion(tensors, input, output, kCastOutTypes);
  }
  if (std::holds_alternative<op::FpToFxp>(inner.value)) {
    return verify_conversion(tensors, input, output, kFpToFxpTypes);
  }
  return verify_conversion(tensors, input, output, kFp8Types);
}

}  // namespace npu::ir
