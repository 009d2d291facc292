#pragma once
// The value types of aten operator attributes: the element type of a created tensor
// (`ScalarType`), where it lives (`Device`), both together (`TensorOptions`), and a number or
// flag operand (`Scalar`). They are carried, compared, printed and stored; nothing here gives
// them meaning.
//
// Forms: ScalarType prints and is written as its name; Device as "Cpu" / "Cuda(0)" and "Cpu" /
// {"Cuda":0}; TensorOptions as its record. A Scalar prints "Int(-5)", "Float(1)", "Bool(true)"
// (the float in the positional display layout, never with an exponent) and is written
// {"Int":{"value":-5}}. The readers are the description-driven ones.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"

namespace npu::aten {

// PyTorch's element types under PyTorch's own names; the order is the declaration order.
enum class ScalarType : std::uint8_t {
  Uint8,
  Int8,
  Int16,
  Int,
  Int64,
  Half,
  Float,
  Double,
  ComplexHalf,
  ComplexFloat,
  ComplexDouble,
  Bool,
  QInt8,
  QUInt8,
  QInt32,
  BFloat16,
};
constexpr auto enum_names(ScalarType) {
  return std::array{"Uint8",        "Int8",          "Int16", "Int",   "Int64",  "Half",
                    "Float",        "Double",        "ComplexHalf",   "ComplexFloat",
                    "ComplexDouble", "Bool",         "QInt8", "QUInt8", "QInt32", "BFloat16"};
}

namespace device {
struct Cpu {
  bool operator==(const Cpu&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Cpu>("Cpu"); }
};
struct Cuda {
  std::uint64_t index = 0;
  bool operator==(const Cuda&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Cuda>("Cuda", field("0", &Cuda::index));
  }
};
struct Mps {
  bool operator==(const Mps&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Mps>("Mps"); }
};
struct Vulkan {
  bool operator==(const Vulkan&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Vulkan>("Vulkan"); }
};
}  // namespace device

struct Device {
  std::variant<device::Cpu, device::Cuda, device::Mps, device::Vulkan> value;

  Device() = default;
  Device(device::Cpu v) : value(v) {}
  Device(device::Cuda v) : value(v) {}
  Device(device::Mps v) : value(v) {}
  Device(device::Vulkan v) : value(v) {}
  static Device cpu() { return device::Cpu{}; }
  static Device cuda(std::uint64_t index) { return device::Cuda{index}; }

  bool operator==(const Device&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Device>(field("value", &Device::value));
  }
};

struct TensorOptions {
  ScalarType kind = ScalarType::Float;
  Device device;

  bool operator==(const TensorOptions&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorOptions>("TensorOptions", field("kind", &TensorOptions::kind),
                                 field("device", &TensorOptions::device));
  }
};

namespace scalar {
struct Int {
  std::int64_t value = 0;
  bool operator==(const Int&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Int>("Int", field("value", &Int::value));
  }
};
struct Float {
  double value = 0;
  bool operator==(const Float&) const = default;  // IEEE: NaN equals nothing, -0.0 equals 0.0
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Float>("Float", field("value", &Float::value));
  }
};
struct Bool {
  bool value = false;
  bool operator==(const Bool&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Bool>("Bool", field("value", &Bool::value));
  }
};
}  // namespace scalar

// Structural equality (==): the same variant and an equal value, so Int 1 never equals
// Float 1.0; relaxed_eq compares numbers across the two numeric variants.
struct Scalar {
  std::variant<scalar::Int, scalar::Float, scalar::Bool> value;

  Scalar() = default;
  Scalar(scalar::Int v) : value(v) {}
  Scalar(scalar::Float v) : value(v) {}
  Scalar(scalar::Bool v) : value(v) {}
  static Scalar of_int(std::int64_t v) { return scalar::Int{v}; }
  static Scalar of_float(double v) { return scalar::Float{v}; }
  static Scalar of_bool(bool v) { return scalar::Bool{v}; }

  bool operator==(const Scalar&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Scalar>(field("value", &Scalar::value));
  }
};

// "Int(-5)", "Float(0.25)", "Bool(false)"; also the debug form, in both layouts.
void display(std::string& out, const Scalar& scalar);
void debug_fmt(base::DebugFormatter& f, const Scalar& scalar);

// Equality across the numeric variants: an Int and a Float are equal when their mathematical
// values are, compared exactly (no narrowing, no rounding of the integer); values of one variant
// compare as ==; a Bool never equals a number.
bool relaxed_eq(const Scalar& a, const Scalar& b);

NPU_DECLARE_FORMS(TensorOptions)

}  // namespace npu::aten
