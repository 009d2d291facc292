#include "ir_common/types/element_type_conversions.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "base/check.h"
#include "base/checked.h"
#include "base/float_format.h"
#include "base/panic.h"

namespace npu::ir_common {

namespace {

using K = ElementKind;

std::int32_t first_zero_point(const ElementType& type) {
  std::vector<std::int32_t> zero_points = type.zero_points().value();
  return base::at(zero_points, 0);
}

template <class To>
To fitting_zero_point(const ElementType& type, std::string_view name) {
  const std::int32_t z = first_zero_point(type);
  auto narrowed = base::try_narrow<To>(z);
  if (!narrowed) base::panic(fmt::format("{} does not fit for {}", z, name));
  return *narrowed;
}

// "assertion failed: bits >> n == 0": the pattern must fit n bits as an unsigned number.
void assert_unsigned_fits(std::uint64_t bits, unsigned n) {
  if ((bits >> n) != 0) base::panic(fmt::format("assertion failed: bits >> {} == 0", n));
}

// The pattern must fit n bits as an unsigned number or, read as signed, be a negative n-bit
// number. One message for every width: it is the text of the shared check.
void assert_fits(std::uint64_t bits, unsigned n) {
  if ((bits >> n) != 0 && (~bits >> (n - 1)) != 0) {
    base::panic("assertion failed: bits >> n == 0 || !bits >> (n - 1) == 0");
  }
}

// The low n bits read as a signed n-bit number.
std::int64_t sign_extend(std::uint64_t bits, unsigned n) {
  const unsigned shift = 64 - n;
  return static_cast<std::int64_t>(bits << shift) >> shift;
}

[[noreturn]] void wrong_width(const ElementType& type, int bytes) {
  base::panic(fmt::format("element type({}) should be {}B", type.to_string(), bytes));
}

// Calls zero(), min() or custom(bits) by the pad value's variant.
template <class Zero, class Min, class Custom>
auto by_pad(const PadValue& pad, Zero zero, Min min, Custom custom) {
  if (std::holds_alternative<pad_value::Zero>(pad.value)) return zero();
  if (std::holds_alternative<pad_value::Min>(pad.value)) return min();
  return custom(std::get<pad_value::Custom>(pad.value).bits);
}

base::Status check_scale(double scale) {
  if (scale == 0 || !std::isfinite(scale)) NPU_BAIL("abnormal scale: {}", base::display_f64(scale));
  return {};
}

base::Result<QuantizationInfo> int4_quantization(std::int32_t zero_point, double scale) {
  if (scale == 0) NPU_BAIL("scale({}) should not be zero", base::display_f64(scale));
  NPU_TRY(check_scale(scale));
  // The code differences are exact in 64 bits, whatever the zero point.
  const auto low = static_cast<double>(std::int64_t{-8} - zero_point);
  const auto high = static_cast<double>(std::int64_t{7} - zero_point);
  return QuantizationInfo{{{low * scale, high * scale}}, {}};
}

}  // namespace

std::uint8_t zero_point_u8(const ElementType& type) { return fitting_zero_point<std::uint8_t>(type, "u8"); }
std::int8_t zero_point_i8(const ElementType& type) { return fitting_zero_point<std::int8_t>(type, "i8"); }
std::int16_t zero_point_i16(const ElementType& type) { return fitting_zero_point<std::int16_t>(type, "i16"); }
alu::i4 zero_point_i4(const ElementType& type) { return alu::i4::try_from(first_zero_point(type)).value(); }
alu::i5 zero_point_i5(const ElementType& type) { return alu::i5::try_from(first_zero_point(type)).value(); }
alu::i9 zero_point_i9(const ElementType& type) { return alu::i9::try_from(first_zero_point(type)).value(); }
alu::di4 zero_point_di4(const ElementType& type) {
  const alu::i4 z = zero_point_i4(type);
  return alu::di4(z, z);
}

std::uint8_t pad_bits_u8(const ElementType& type, const PadValue& pad) {
  auto byte = [](auto v) { return static_cast<std::uint8_t>(v); };
  auto unsigned_byte = [](std::uint64_t bits) {
    assert_unsigned_fits(bits, 8);
    return static_cast<std::uint8_t>(bits);
  };
  switch (type.kind()) {
    case K::Float8e4m3:
      return by_pad(pad, [] { return std::uint8_t{0x00}; }, [] { return std::uint8_t{0xFE}; }, unsigned_byte);
    case K::Float8e5m2:
      return by_pad(pad, [] { return std::uint8_t{0x00}; }, [] { return std::uint8_t{0xFC}; }, unsigned_byte);
    case K::Bool:
      return by_pad(pad, [] { return std::uint8_t{0}; }, [] { return std::uint8_t{0}; }, [](std::uint64_t bits) {
        assert_unsigned_fits(bits, 1);
        return static_cast<std::uint8_t>(bits);
      });
    case K::RawUint8:
    case K::Uint8:
      return by_pad(pad, [&] { return zero_point_u8(type); }, [] { return std::uint8_t{0x00}; }, unsigned_byte);
    case K::RawInt8:
    case K::Int8:
      return by_pad(pad, [&] { return byte(zero_point_i8(type)); }, [] { return std::uint8_t{0x80}; },
                    [](std::uint64_t bits) {
                      assert_fits(bits, 8);
                      return static_cast<std::uint8_t>(bits);
                    });
    case K::RawInt4:
    case K::Int4:
    case K::Int4Decoded:
      return by_pad(pad, [&] { return byte(zero_point_i4(type).value()); }, [] { return std::uint8_t{0xF8}; },
                    [](std::uint64_t bits) {
                      assert_fits(bits, 4);
                      return static_cast<std::uint8_t>(alu::i4(static_cast<std::int8_t>(bits)).value());
                    });
    case K::RawInt5:
      return by_pad(pad, [&] { return byte(zero_point_i5(type).value()); }, [] { return std::uint8_t{0xF0}; },
                    [](std::uint64_t bits) {
                      assert_fits(bits, 5);
                      return static_cast<std::uint8_t>(alu::i5(static_cast<std::int8_t>(bits)).value());
                    });
    case K::DoubleInt4:
      return by_pad(pad, [&] { return zero_point_di4(type).bits(); }, [] { return alu::di4::MIN.bits(); },
                    [](std::uint64_t bits) {
                      assert_unsigned_fits(bits, 8);
                      alu::i4 low(static_cast<std::int8_t>(sign_extend(bits, 4)));
                      alu::i4 high(static_cast<std::int8_t>(sign_extend(bits >> 4, 4)));
                      return alu::di4(low, high).bits();
                    });
    default:
      wrong_width(type, 1);
  }
}

std::uint16_t pad_bits_u16(const ElementType& type, const PadValue& pad) {
  auto unsigned_half = [](std::uint64_t bits) {
    assert_unsigned_fits(bits, 16);
    return static_cast<std::uint16_t>(bits);
  };
  switch (type.kind()) {
    case K::Bfloat16:
      return by_pad(pad, [] { return std::uint16_t{0}; }, [] { return std::uint16_t{0xFF80}; }, unsigned_half);
    case K::Float16:
      return by_pad(pad, [] { return std::uint16_t{0}; }, [] { return std::uint16_t{0xFC00}; }, unsigned_half);
    case K::RawInt9:
      return by_pad(
          pad, [&] { return static_cast<std::uint16_t>(zero_point_i9(type).value()); },
          [] { return std::uint16_t{0xFF00}; },
          [](std::uint64_t bits) {
            assert_unsigned_fits(bits, 16);
            return static_cast<std::uint16_t>(alu::i9(static_cast<std::int16_t>(bits)).value());
          });
    case K::RawInt16:
      return by_pad(pad, [&] { return static_cast<std::uint16_t>(zero_point_i16(type)); },
                    [] { return std::uint16_t{0x8000}; },
                    [](std::uint64_t bits) {
                      assert_fits(bits, 16);
                      return static_cast<std::uint16_t>(bits);
                    });
    default:
      wrong_width(type, 2);
  }
}

std::uint32_t pad_bits_u32(const ElementType& type, const PadValue& pad) {
  switch (type.kind()) {
    case K::Float32:
      return by_pad(pad, [] { return std::uint32_t{0}; }, [] { return std::uint32_t{0xFF800000}; },
                    [](std::uint64_t bits) {
                      assert_unsigned_fits(bits, 32);
                      return static_cast<std::uint32_t>(bits);
                    });
    case K::RawInt32:
    case K::Int32:
      return by_pad(pad, [&] { return static_cast<std::uint32_t>(first_zero_point(type)); },
                    [] { return std::uint32_t{0x80000000}; },
                    [](std::uint64_t bits) {
                      assert_fits(bits, 32);
                      return static_cast<std::uint32_t>(bits);
                    });
    default:
      wrong_width(type, 4);
  }
}

std::uint64_t pad_bits_u64(const ElementType& type, const PadValue& pad) {
  auto same = [](std::uint64_t bits) { return bits; };
  switch (type.kind()) {
    case K::Float64:
      return by_pad(pad, [] { return std::uint64_t{0}; }, [] { return std::uint64_t{0xFFF0000000000000}; }, same);
    case K::RawInt64:
      return by_pad(pad, [&] { return static_cast<std::uint64_t>(std::int64_t{first_zero_point(type)}); },
                    [] { return std::uint64_t{0x8000000000000000}; }, same);
    default:
      wrong_width(type, 8);
  }
}

base::Result<ElementType> new_int4(std::int32_t zero_point, double scale) {
  return ElementType::quantized(K::Int4, NPU_TRY(int4_quantization(zero_point, scale)));
}

base::Result<ElementType> new_double_int4(std::int32_t zero_point, double scale) {
  return ElementType::quantized(K::DoubleInt4, NPU_TRY(int4_quantization(zero_point, scale)));
}

base::Result<ElementType> dpe_input_type(const ElementType& type) {
  switch (type.kind()) {
    case K::Float32: return ElementType(K::Bfloat16);
    case K::Bfloat16:
    case K::Float8e4m3:
    case K::Float8e5m2: return type;
    case K::RawInt4:
    case K::Int4: return ElementType(K::RawInt5);
    case K::RawInt8:
    case K::Int8: return ElementType(K::RawInt9);
    default: return base::make_error("unsupported type conversion");
  }
}

base::Result<ElementType> dpe_filter_type(const ElementType& type) {
  switch (type.kind()) {
    case K::Float32: return ElementType(K::Bfloat16);
    case K::Bfloat16:
    case K::Float8e4m3:
    case K::Float8e5m2:
    case K::RawInt4:
    case K::Int4:
    case K::RawInt8:
    case K::Int8:
    case K::RawInt5:
    case K::RawInt9: return type;
    default: return base::make_error("unsupported type conversion");
  }
}

base::Result<ElementType> lower_to_f32_or_i32(const ElementType& type) {
  switch (type.kind()) {
    case K::Float32:
    case K::Bfloat16:
    case K::Float16:
    case K::Float8e4m3:
    case K::Float8e5m2: return ElementType(K::Float32);
    case K::Bool:
    case K::RawInt4:
    case K::RawInt5:
    case K::RawInt8:
    case K::RawInt9:
    case K::RawUint8:
    case K::RawInt16:
    case K::RawInt32: return ElementType(K::RawInt32);
    case K::Float64:
    case K::RawInt64: NPU_BAIL("unsupported type: {}", type.name());
    default: {
      std::vector<double> scales = type.scales();
      QuantizationInfo info{NPU_TRY(value_ranges_from_scales(scales)), type.quantization_info()->axes};
      return ElementType::quantized(K::Int32, std::move(info));
    }
  }
}

base::Result<std::vector<QuantizationParameter>> value_ranges_from_scales(std::span<const double> scales) {
  std::vector<QuantizationParameter> ranges;
  ranges.reserve(scales.size());
  for (double s : scales) {
    NPU_TRY(check_scale(s));
    ranges.push_back({static_cast<double>(std::numeric_limits<std::int32_t>::min()) * s,
                      static_cast<double>(std::numeric_limits<std::int32_t>::max()) * s});
  }
  return ranges;
}

}  // namespace npu::ir_common
