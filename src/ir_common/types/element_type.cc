#include "ir_common/types/element_type.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>
#include <optional>
#include <limits>

#include "base/assert.h"
#include "base/checked.h"
#include "base/float_format.h"
#include "base/panic.h"

namespace npu::ir_common {

namespace {

using K = ElementKind;

constexpr std::array<std::string_view, kNumElementKinds> kPrintedNames = {
    "f32",    "bf16",   "f16",     "f8_e4",   "f8_e5",   "f64",     "bool",
    "raw_i4", "raw_i5", "raw_i8",  "raw_i9",  "raw_u8",  "raw_i16", "raw_i32",
    "raw_i64", "u8",    "i8",      "i32",     "i4",      "i4_decoded", "double_i4"};

template <std::size_t... I>
ElementType::Variant make_variant(ElementKind kind, std::index_sequence<I...>) {
  ElementType::Variant result;
  ((static_cast<std::size_t>(kind) == I ? (result.emplace<I>(), 0) : 0), ...);
  return result;
}

// Levels L and lowest code Q of a quantised kind.
struct CodeRange {
  double levels;
  std::int32_t lowest;
};

CodeRange code_range(ElementKind kind) {
  switch (kind) {
    case K::Uint8: return {255, 0};
    case K::Int8: return {255, -128};
    case K::Int32: return {4294967295.0, std::numeric_limits<std::int32_t>::min()};
    default: return {15, -8};  // Int4, Int4Decoded, DoubleInt4
  }
}

// r rounded halves away from zero, saturated to 32 bits, NaN as 0.
std::int32_t saturating_round(double r) {
  if (std::isnan(r)) return 0;
  r = std::round(r);
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

}  // namespace

std::string QuantizationParameter::to_string() const {
  return fmt::format("(m:{}, M:{})", base::display_f64(min), base::display_f64(max));
}

std::string QuantizationInfo::to_string() const {
  std::string first =
      quantization_parameters.empty() ? "none" : quantization_parameters.front().to_string();
  return fmt::format("(axes: [{}], <{} x {}>)", fmt::join(axes, ", "), first,
                     quantization_parameters.size());
}

ElementType::ElementType(ElementKind kind)
    : value(make_variant(kind, std::make_index_sequence<kNumElementKinds>{})) {}

ElementType ElementType::quantized(ElementKind kind, QuantizationInfo info) {
  NPU_ASSERT(is_quantized_kind(kind));
  ElementType result(kind);
  std::visit(
      [&](auto& payload) {
        if constexpr (requires { payload.quantization_info; })
          payload.quantization_info = std::move(info);
      },
      result.value);
  return result;
}

const QuantizationInfo* ElementType::quantization_info() const {
  return std::visit(
      [](const auto& payload) -> const QuantizationInfo* {
        if constexpr (requires { payload.quantization_info; }) {
          return &payload.quantization_info;
        } else {
          return nullptr;
        }
      },
      value);
}

std::string_view ElementType::name() const {
  return kPrintedNames[static_cast<std::size_t>(kind())];
}

namespace {

// Why size_in_bytes has no answer for a kind; empty for the kinds with a byte size.
std::string_view no_byte_size_text(ElementKind kind) {
  switch (kind) {
    case K::RawInt4:
    case K::Int4: return "size_in_bytes of i4 should not be used";
    case K::RawInt5: return "size_in_bytes of i5 should not be used";
    case K::RawInt9:
      return "i9 has two types of size_in_bytes. 1 == codegen size(10 bits is considered as 1 "
             "byte). 2 == calcluation size backed by i16 buffer.";
    default: return {};
  }
}

// Bytes per element of a kind that has a byte size.
std::size_t byte_size(ElementKind kind) {
  switch (kind) {
    case K::Float32:
    case K::RawInt32:
    case K::Int32: return 4;
    case K::Bfloat16:
    case K::Float16:
    case K::RawInt16: return 2;
    case K::Float64:
    case K::RawInt64: return 8;
    default: return 1;
  }
}

}  // namespace

std::size_t ElementType::size_in_bytes() const {
  if (std::string_view refusal = no_byte_size_text(kind()); !refusal.empty()) {
    base::panic(std::string(refusal));
  }
  return byte_size(kind());
}

base::Result<std::size_t> ElementType::try_size_in_bytes() const {
  if (std::string_view refusal = no_byte_size_text(kind()); !refusal.empty()) {
    return base::make_error(std::string(refusal));
  }
  return byte_size(kind());
}

std::size_t ElementType::size_in_bits() const {
  switch (kind()) {
    case K::RawInt4:
    case K::Int4: return 4;
    default: return 8 * size_in_bytes();
  }
}

std::size_t ElementType::calculation_size_in_bits() const {
  switch (kind()) {
    case K::RawInt4:
    case K::Int4: return 4;
    case K::RawInt5: return 8;
    case K::RawInt9: return 16;
    default: return 8 * size_in_bytes();
  }
}

std::size_t ElementType::codegen_size_in_bits() const {
  switch (kind()) {
    case K::RawInt4:
    case K::RawInt5:
    case K::Int4: return 4;
    case K::RawInt9: return 8;
    default: return 8 * size_in_bytes();
  }
}

std::size_t ElementType::size_in_bytes_with_length(std::size_t length) const {
  switch (kind()) {
    case K::RawInt4:
    case K::Int4: return length / 2 + length % 2;
    default: return base::mul(length, size_in_bytes());
  }
}

std::size_t ElementType::codegen_size_in_bytes_with_length(std::size_t length) const {
  switch (kind()) {
    case K::RawInt4:
    case K::RawInt5:
    case K::Int4: return length / 2 + length % 2;
    case K::RawInt9: return length;
    default: return base::mul(length, size_in_bytes());
  }
}

base::Result<std::size_t> ElementType::try_codegen_size_in_bytes_with_length(
    std::size_t length) const {
  switch (kind()) {
    case K::RawInt4:
    case K::RawInt5:
    case K::Int4: return length / 2 + length % 2;
    case K::RawInt9: return length;
    default: {
      const std::optional<std::size_t> bytes = base::try_mul(length, NPU_TRY(try_size_in_bytes()));
      if (!bytes) {
        return base::make_error(fmt::format("{} elements of {} take more bytes than 64 bits count",
                                            length, name()));
      }
      return *bytes;
    }
  }
}

std::size_t ElementType::length_from_bytes(std::size_t bytes) const {
  const std::size_t bits = base::mul(bytes, std::size_t{8});
  const std::size_t element_bits = size_in_bits();
  NPU_ASSERT_TEXT(bits % element_bits == 0, "bytes * 8 % self.size_in_bits() == 0");
  return bits / element_bits;
}

std::size_t ElementType::codegen_length_from_bytes(std::size_t bytes) const {
  const std::size_t bits = base::mul(bytes, std::size_t{8});
  const std::size_t element_bits = codegen_size_in_bits();
  NPU_ASSERT_TEXT(bits % element_bits == 0, "bytes * 8 % self.codegen_size_in_bits() == 0");
  return bits / element_bits;
}

base::Result<std::size_t> ElementType::try_codegen_length_from_bytes(std::size_t bytes) const {
  const std::size_t element_bits = codegen_size_in_bits();
  const std::optional<std::size_t> bits = base::try_mul(bytes, std::size_t{8});
  if (!bits || *bits % element_bits != 0) {
    return base::make_error(fmt::format("{} bytes are no whole number of {} elements of {} bits",
                                        bytes, name(), element_bits));
  }
  return *bits / element_bits;
}

double quantization_scale(ElementKind kind, const QuantizationParameter& parameter) {
  if (parameter.min == parameter.max) return std::numeric_limits<double>::epsilon();
  return (parameter.max - parameter.min) / code_range(kind).levels;
}

base::Result<std::int32_t> quantization_zero_point(ElementKind kind,
                                                   const QuantizationParameter& parameter) {
  if (parameter.min == parameter.max) {
    if (parameter.max == 0) return 0;
    return base::make_error("zero point is infinite when max == min != 0");
  }
  if (kind == K::Int32 && !(parameter.max >= 0 && parameter.min <= 0))
    return base::make_error(
        fmt::format("zero point of {} overflows for i32 type", parameter.to_string()));
  const CodeRange range = code_range(kind);
  const double s = (parameter.max - parameter.min) / range.levels;
  return base::wrapping_sub(range.lowest, saturating_round(parameter.min / s));
}

std::vector<double> ElementType::scales() const {
  const QuantizationInfo* info = quantization_info();
  if (info == nullptr) return {1.0};
  std::vector<double> result;
  result.reserve(info->quantization_parameters.size());
  for (const auto& parameter : info->quantization_parameters)
    result.push_back(quantization_scale(kind(), parameter));
  return result;
}

double ElementType::scale() const {
  const QuantizationInfo* info = quantization_info();
  if (info == nullptr) return 1.0;
  NPU_ASSERT_EQ(info->quantization_parameters.size(), std::size_t{1});
  return quantization_scale(kind(), info->quantization_parameters.front());
}

base::Result<std::vector<std::int32_t>> ElementType::zero_points() const {
  const QuantizationInfo* info = quantization_info();
  if (info == nullptr) return std::vector<std::int32_t>{0};
  std::vector<std::int32_t> result;
  result.reserve(info->quantization_parameters.size());
  for (const auto& parameter : info->quantization_parameters)
    result.push_back(NPU_TRY(quantization_zero_point(kind(), parameter)));
  return result;
}

base::Result<std::pair<double, double>> ElementType::value_range() const {
  constexpr double inf = std::numeric_limits<double>::infinity();
  switch (kind()) {
    case K::Float32:
    case K::Bfloat16:
    case K::Float16:
    case K::Float8e4m3:
    case K::Float8e5m2:
    case K::Float64: return std::pair{-inf, inf};
    case K::Bool: return std::pair{0.0, 1.0};
    case K::RawInt4: return std::pair{-8.0, 7.0};
    case K::RawInt5: return std::pair{-16.0, 15.0};
    case K::RawInt8: return std::pair{-128.0, 127.0};
    case K::RawInt9: return std::pair{-256.0, 255.0};
    case K::RawUint8: return std::pair{0.0, 255.0};
    case K::RawInt16: return std::pair{-32768.0, 32767.0};
    case K::RawInt32: return std::pair{-2147483648.0, 2147483647.0};
    case K::RawInt64:
      return std::pair{static_cast<double>(std::numeric_limits<std::int64_t>::min()),
                       static_cast<double>(std::numeric_limits<std::int64_t>::max())};
    default: break;
  }
  const auto& parameters = quantization_info()->quantization_parameters;
  if (parameters.size() != 1)
    return base::make_error(
        fmt::format("length of quantization parameter ({}) should match 1", parameters.size()));
  return std::pair{parameters.front().min, parameters.front().max};
}

std::string ElementType::to_string() const {
  const QuantizationInfo* info = quantization_info();
  if (info == nullptr) return std::string(name());
  std::string scale_text = "none";
  std::string zero_point_text = "none";
  if (!info->quantization_parameters.empty()) {
    const auto& first = info->quantization_parameters.front();
    scale_text = base::display_f64(quantization_scale(kind(), first));
    auto zero_point = quantization_zero_point(kind(), first);
    if (zero_point) zero_point_text = std::to_string(*zero_point);
  }
  return fmt::format("{}\n{}\n(s: {}, o: {}) x {}", name(), info->to_string(), scale_text,
                     zero_point_text, info->quantization_parameters.size());
}

}  // namespace npu::ir_common
