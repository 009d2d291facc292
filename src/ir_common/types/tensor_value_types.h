#pragma once
// The sixteen native types in which tensor data is read and written, the name each has in
// messages, and the element types whose stored form each matches. The quantised kinds are read
// through the type of their stored integers (Uint8 as u8, Int32 as i32, Int4Decoded as i4, ...);
// packed 4-bit data (RawInt4, Int4) matches no type byte for byte and is reached through i4 by
// unpacking it.

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "alu/float_formats.h"
#include "alu/narrow_int.h"
#include "base/panic.h"
#include "ir_common/types/element_type.h"

// X(type) for every value type, in the order of the element types they serve.
#define NPU_FOR_EACH_TENSOR_VALUE_TYPE(X) \
  X(float)                                \
  X(::npu::alu::bf16)                     \
  X(::npu::alu::f16)                      \
  X(::npu::alu::f8_e4)                    \
  X(::npu::alu::f8_e5)                    \
  X(double)                               \
  X(bool)                                 \
  X(::npu::alu::i4)                       \
  X(::npu::alu::i5)                       \
  X(std::int8_t)                          \
  X(::npu::alu::i9)                       \
  X(std::uint8_t)                         \
  X(std::int16_t)                         \
  X(std::int32_t)                         \
  X(std::int64_t)                         \
  X(::npu::alu::di4)

namespace npu::ir_common {

template <class T>
struct TensorValueType;

#define NPU_TENSOR_VALUE_TYPE(T, text, ...)                                   \
  template <>                                                                 \
  struct TensorValueType<T> {                                                 \
    static constexpr std::string_view name = text;                            \
    static constexpr bool accepts(ElementKind kind) {                         \
      for (ElementKind k : {__VA_ARGS__}) {                                   \
        if (k == kind) return true;                                           \
      }                                                                       \
      return false;                                                           \
    }                                                                         \
  }

NPU_TENSOR_VALUE_TYPE(float, "f32", ElementKind::Float32);
NPU_TENSOR_VALUE_TYPE(alu::bf16, "npu_alu::types::bf16", ElementKind::Bfloat16);
NPU_TENSOR_VALUE_TYPE(alu::f16, "npu_alu::types::f16", ElementKind::Float16);
NPU_TENSOR_VALUE_TYPE(alu::f8_e4, "npu_alu::types::f8_e4", ElementKind::Float8e4m3);
NPU_TENSOR_VALUE_TYPE(alu::f8_e5, "npu_alu::types::f8_e5", ElementKind::Float8e5m2);
NPU_TENSOR_VALUE_TYPE(double, "f64", ElementKind::Float64);
NPU_TENSOR_VALUE_TYPE(bool, "bool", ElementKind::Bool);
NPU_TENSOR_VALUE_TYPE(alu::i4, "npu_alu::types::i4", ElementKind::Int4Decoded);
NPU_TENSOR_VALUE_TYPE(alu::i5, "npu_alu::types::i5", ElementKind::RawInt5);
NPU_TENSOR_VALUE_TYPE(std::int8_t, "i8", ElementKind::RawInt8, ElementKind::Int8);
NPU_TENSOR_VALUE_TYPE(alu::i9, "npu_alu::types::i9", ElementKind::RawInt9);
NPU_TENSOR_VALUE_TYPE(std::uint8_t, "u8", ElementKind::RawUint8, ElementKind::Uint8);
NPU_TENSOR_VALUE_TYPE(std::int16_t, "i16", ElementKind::RawInt16);
NPU_TENSOR_VALUE_TYPE(std::int32_t, "i32", ElementKind::RawInt32, ElementKind::Int32);
NPU_TENSOR_VALUE_TYPE(std::int64_t, "i64", ElementKind::RawInt64);
NPU_TENSOR_VALUE_TYPE(alu::di4, "npu_alu::types::di4", ElementKind::DoubleInt4);

#undef NPU_TENSOR_VALUE_TYPE

// RawInt4 and Int4: two 4-bit values a byte.
constexpr bool is_packed_int4(ElementKind kind) {
  return kind == ElementKind::RawInt4 || kind == ElementKind::Int4;
}

// Calls f(std::type_identity<T>{}) with the value type that holds the data of an element type
// (i4 for the three 4-bit kinds) and returns its result.
template <class F>
decltype(auto) with_value_type(ElementKind kind, F&& f) {
  using K = ElementKind;
  switch (kind) {
    case K::Float32: return f(std::type_identity<float>{});
    case K::Bfloat16: return f(std::type_identity<alu::bf16>{});
    case K::Float16: return f(std::type_identity<alu::f16>{});
    case K::Float8e4m3: return f(std::type_identity<alu::f8_e4>{});
    case K::Float8e5m2: return f(std::type_identity<alu::f8_e5>{});
    case K::Float64: return f(std::type_identity<double>{});
    case K::Bool: return f(std::type_identity<bool>{});
    case K::RawInt4:
    case K::Int4:
    case K::Int4Decoded: return f(std::type_identity<alu::i4>{});
    case K::RawInt5: return f(std::type_identity<alu::i5>{});
    case K::RawInt8:
    case K::Int8: return f(std::type_identity<std::int8_t>{});
    case K::RawInt9: return f(std::type_identity<alu::i9>{});
    case K::RawUint8:
    case K::Uint8: return f(std::type_identity<std::uint8_t>{});
    case K::RawInt16: return f(std::type_identity<std::int16_t>{});
    case K::RawInt32:
    case K::Int32: return f(std::type_identity<std::int32_t>{});
    case K::RawInt64: return f(std::type_identity<std::int64_t>{});
    case K::DoubleInt4: return f(std::type_identity<alu::di4>{});
  }
  base::panic("unknown element kind");
}

}  // namespace npu::ir_common
