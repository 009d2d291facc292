#pragma once
// The element type of every tensor and typed buffer: floating, raw integer and quantised integer
// kinds, with the storage sizes that turn element counts into byte counts and, for the quantised
// kinds, the quantisation from which scales, zero points and value ranges derive.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/result.h"

namespace npu::ir_common {

// The real range [min, max] that the code range of a quantised kind represents.
struct QuantizationParameter {
  double min = 0;
  double max = 0;

  bool operator==(const QuantizationParameter&) const = default;
  // "(m:-1, M:1)"
  std::string to_string() const;

  static constexpr auto describe() {
    using namespace base::fields;
    return record<QuantizationParameter>("QuantizationParameter",
                                         field("min", &QuantizationParameter::min),
                                         field("max", &QuantizationParameter::max));
  }
};

// Quantisation of a tensor: parameters varying along `axes` (tensor axis indices); no axes means
// per-tensor quantisation with a single parameter.
struct QuantizationInfo {
  std::vector<QuantizationParameter> quantization_parameters;
  std::vector<std::uint8_t> axes;

  bool operator==(const QuantizationInfo&) const = default;
  // "(axes: [0, 1], <(m:-1, M:1) x 2>)": the first parameter and the count.
  std::string to_string() const;

  static constexpr auto describe() {
    using namespace base::fields;
    return record<QuantizationInfo>(
        "QuantizationInfo", field("quantization_parameters", &QuantizationInfo::quantization_parameters),
        field("axes", &QuantizationInfo::axes));
  }
};

// The kinds in declaration order; the order is the variant index and the reader's lookup order.
enum class ElementKind : std::uint8_t {
  Float32,
  Bfloat16,
  Float16,
  Float8e4m3,
  Float8e5m2,
  Float64,
  Bool,
  RawInt4,
  RawInt5,
  RawInt8,
  RawInt9,
  RawUint8,
  RawInt16,
  RawInt32,
  RawInt64,
  Uint8,
  Int8,
  Int32,
  Int4,
  Int4Decoded,
  DoubleInt4,
};
inline constexpr std::size_t kNumElementKinds = 21;
inline constexpr std::array<std::string_view, kNumElementKinds> kElementKindNames = {
    "Float32", "Bfloat16", "Float16",  "Float8e4m3", "Float8e5m2",  "Float64",   "Bool",
    "RawInt4", "RawInt5",  "RawInt8",  "RawInt9",    "RawUint8",    "RawInt16",  "RawInt32",
    "RawInt64", "Uint8",   "Int8",     "Int32",      "Int4",        "Int4Decoded", "DoubleInt4"};
constexpr bool is_quantized_kind(ElementKind kind) { return kind >= ElementKind::Uint8; }
constexpr std::string_view element_kind_name(ElementKind kind) {
  return kElementKindNames[static_cast<std::size_t>(kind)];
}

// Variant payloads: the fifteen unquantised kinds carry nothing, the six quantised kinds their
// quantisation.
template <ElementKind K>
struct PlainElementType {
  bool operator==(const PlainElementType&) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<PlainElementType>(kElementKindNames[static_cast<std::size_t>(K)]);
  }
};

template <ElementKind K>
struct QuantizedElementType {
  QuantizationInfo quantization_info;
  bool operator==(const QuantizedElementType&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<QuantizedElementType>(kElementKindNames[static_cast<std::size_t>(K)],
                                        field("quantization_info", &QuantizedElementType::quantization_info));
  }
};

struct ElementType {
  using K = ElementKind;
  using Variant = std::variant<
      PlainElementType<K::Float32>, PlainElementType<K::Bfloat16>, PlainElementType<K::Float16>,
      PlainElementType<K::Float8e4m3>, PlainElementType<K::Float8e5m2>, PlainElementType<K::Float64>,
      PlainElementType<K::Bool>, PlainElementType<K::RawInt4>, PlainElementType<K::RawInt5>,
      PlainElementType<K::RawInt8>, PlainElementType<K::RawInt9>, PlainElementType<K::RawUint8>,
      PlainElementType<K::RawInt16>, PlainElementType<K::RawInt32>, PlainElementType<K::RawInt64>,
      QuantizedElementType<K::Uint8>, QuantizedElementType<K::Int8>, QuantizedElementType<K::Int32>,
      QuantizedElementType<K::Int4>, QuantizedElementType<K::Int4Decoded>,
      QuantizedElementType<K::DoubleInt4>>;

  Variant value;

  ElementType() = default;
  // An unquantised kind, or a quantised one with an empty quantisation.
  explicit ElementType(ElementKind kind);
  // A quantised kind with its quantisation; stops for an unquantised kind.
  static ElementType quantized(ElementKind kind, QuantizationInfo info);

  ElementKind kind() const { return static_cast<ElementKind>(value.index()); }
  bool is_quantized() const { return is_quantized_kind(kind()); }
  // The quantisation of a quantised kind; nullptr for the others.
  const QuantizationInfo* quantization_info() const;
  // Printed name: "f32", "u8", "double_i4", ...
  std::string_view name() const;

  // Bytes per element; stops for the kinds narrower than a byte or without one byte size
  // (RawInt4, Int4, RawInt5, RawInt9).
  std::size_t size_in_bytes() const;
  // The same, with the refusal as an error report: for element types read from a record.
  base::Result<std::size_t> try_size_in_bytes() const;
  std::size_t size_in_bits() const;
  // The width in which a value is held for computation (compares widths of two types).
  std::size_t calculation_size_in_bits() const;
  // The width counted by code generation.
  std::size_t codegen_size_in_bits() const;
  std::size_t size_in_bytes_with_length(std::size_t length) const;
  std::size_t codegen_size_in_bytes_with_length(std::size_t length) const;
  // The same, with a report for a byte count beyond 64 bits or a type without a byte size: for
  // lengths and types read from a record.
  base::Result<std::size_t> try_codegen_size_in_bytes_with_length(std::size_t length) const;
  // Elements in `bytes`; stops when the bytes do not hold a whole number of elements.
  std::size_t length_from_bytes(std::size_t bytes) const;
  std::size_t codegen_length_from_bytes(std::size_t bytes) const;
  // The same, with an error report for bytes that are no whole number of elements: for byte
  // counts taken from the configuration or a record.
  base::Result<std::size_t> try_codegen_length_from_bytes(std::size_t bytes) const;
  bool is_raw_int32() const { return kind() == ElementKind::RawInt32; }

  // One scale per parameter of a quantised kind; [1.0] for the others.
  std::vector<double> scales() const;
  // The single scale; stops unless a quantised kind holds exactly one parameter. 1.0 for the
  // unquantised kinds.
  double scale() const;
  // One zero point per parameter of a quantised kind; [0] for the others. Fails for a range
  // without a zero point.
  base::Result<std::vector<std::int32_t>> zero_points() const;
  // (low, high) of the representable real values.
  base::Result<std::pair<double, double>> value_range() const;

  // Unquantised: the name. Quantised: name, newline, the quantisation, then
  // "\n(s: {first scale}, o: {first zero point}) x {count}". Never fails: a missing first
  // parameter or zero point prints "none".
  std::string to_string() const;

  bool operator==(const ElementType&) const = default;

  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ElementType>(field("value", &ElementType::value));
  }
};

// Scale and zero point of one parameter of a quantised kind (the kind's levels and lowest code).
double quantization_scale(ElementKind kind, const QuantizationParameter& parameter);
base::Result<std::int32_t> quantization_zero_point(ElementKind kind,
                                                   const QuantizationParameter& parameter);

}  // namespace npu::ir_common
