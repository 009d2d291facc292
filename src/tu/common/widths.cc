/*
 * Sorts element kinds into scale classes and applies the class to a width read from the global
 * configuration. The fallible forms hold the logic, and the stopping forms wrap them and panic
 * when there is no value. Accumulator capacity splits the same way, but passes a fault code
 * between the two, so that one computation serves both and the stopping form can still choose its
 * panic text.
 */
#include "tu/common/widths.h"

#include <algorithm>
#include <string>

#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "config/global_config.h"
#include "tu/common/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;

// How a width scales the configured one for a type.
enum class WidthScale { Undefined, Half, Single, Double };

// The one table behind the MAC width, the feed buffer width, the shift-reuse limit and the
// width-mode capacity: moving a kind here changes all four. Kinds left to the default, such as
// Float32 and Int32, have none of them, although try_max_acc_width does accept those two.
WidthScale mac_scale(ElementKind kind) {
  switch (kind) {
    case ElementKind::Bfloat16:
      return WidthScale::Half;
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
    case ElementKind::RawInt8:
    case ElementKind::RawInt9:
    case ElementKind::Int8:
    case ElementKind::DoubleInt4:
      return WidthScale::Single;
    case ElementKind::RawInt4:
    case ElementKind::RawInt5:
    case ElementKind::Int4:
      return WidthScale::Double;
    default:
      return WidthScale::Undefined;
  }
}

// Widens to 64 bits before doubling, so a width of 2147483648 gives 4294967296 instead of wrapping
// to 0. Halving rounds down: a width of 1 yields the value 0, which is not the same as no value.
std::optional<std::uint64_t> scaled(WidthScale scale, std::uint32_t width) {
  switch (scale) {
    case WidthScale::Half:
      return std::uint64_t{width} / 2;
    case WidthScale::Single:
      return std::uint64_t{width};
    case WidthScale::Double:
      return std::uint64_t{width} * 2;
    case WidthScale::Undefined:
      break;
  }
  return std::nullopt;
}

// Picks the accumulator family in compute_capacity. It covers more kinds than mac_scale does:
// Float32, Float16 and Float64 count as floating here, yet get no capacity in width mode because
// they have no MAC width.
bool is_float_kind(ElementKind kind) {
  switch (kind) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
    case ElementKind::Float64:
      return true;
    default:
      return false;
  }
}

// Relies on base::panic not returning, since the dereference below it is undefined for an empty
// optional.
template <class T>
T value_or_stop(std::optional<T> value, std::string_view prefix,
                const ir_common::ElementType &type) {
  if (!value) base::panic(std::string(prefix) + base::debug_string(type));
  return *value;
}

}  // namespace

std::optional<std::uint64_t> try_mac_width(const ir_common::ElementType &type) {
  return scaled(mac_scale(type.kind()), config::global_config().mac_width);
}

std::uint64_t mac_width(const ir_common::ElementType &type) {
  return value_or_stop(try_mac_width(type), message::kMacWidthUndefined, type);
}

std::optional<std::uint64_t> try_feed_buffer_width(const ir_common::ElementType &type) {
  return scaled(mac_scale(type.kind()), config::global_config().shift_register_width);
}

std::uint64_t feed_buffer_width(const ir_common::ElementType &type) {
  return value_or_stop(try_feed_buffer_width(type), message::kFeedBufferWidthUndefined, type);
}

// Uses its own table instead of mac_scale, because the accumulator width does not follow the half,
// single and double classes.
std::optional<std::uint32_t> try_max_acc_width(const ir_common::ElementType &type) {
  const config::Config &config = config::global_config();
  switch (type.kind()) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
      return config.fp_acc_width;
    case ElementKind::RawInt8:
    case ElementKind::RawInt9:
    case ElementKind::Int8:
    case ElementKind::RawInt4:
    case ElementKind::RawInt5:
    case ElementKind::Int4:
    case ElementKind::RawInt32:
    case ElementKind::Int32:
      return config.int_acc_width;
    // Halved here only. compute_capacity starts from the full int_acc_width for this kind and
    // doubles the MAC width instead, so the two must not be swapped for each other.
    case ElementKind::DoubleInt4:
      return config.int_acc_width / 2;
    default:
      return std::nullopt;
  }
}

std::uint32_t max_acc_width(const ir_common::ElementType &type) {
  return value_or_stop(try_max_acc_width(type), message::kMaxAccWidthUndefined, type);
}

std::optional<std::uint64_t> try_shift_reuse_limit(const ir_common::ElementType &type) {
  switch (mac_scale(type.kind())) {
    case WidthScale::Half:
      return 7;
    case WidthScale::Single:
      return 15;
    case WidthScale::Double:
      return 31;
    case WidthScale::Undefined:
      break;
  }
  return std::nullopt;
}

std::uint64_t shift_reuse_limit(const ir_common::ElementType &type) {
  std::optional<std::uint64_t> limit = try_shift_reuse_limit(type);
  // This panic does not name the type, unlike those of the width functions above.
  if (!limit) base::panic(std::string(base::panic_text::kUnwrapNone));
  return *limit;
}

namespace {

// Why a capacity has no value; the stopping form turns it into its panic.
enum class CapacityFault { None, DivideByZero, NoMacWidth, NotMultiple, Overflow };

// The value counts only while the fault is None. A value of 0 without a fault is a real answer,
// meaning no entries are available.
struct Capacity {
  std::uint64_t value = 0;
  CapacityFault fault = CapacityFault::None;
};

// The zero test has to come before the division. The quotient rounds down: with a mac_height of 8,
// 3 rows give 2 times accumulator_size, and 9 rows give 0 without a fault.
Capacity rows_capacity(const config::Config &config, std::uint64_t rows) {
  if (rows == 0) return {0, CapacityFault::DivideByZero};
  if (rows > config.mac_height) return {0};
  auto product = base::try_mul(std::uint64_t{config.accumulator_size}, config.mac_height / rows);
  if (!product) return {0, CapacityFault::Overflow};
  return {*product};
}

Capacity compute_capacity(std::uint64_t rows, bool width_mode, const ir_common::ElementType &type,
                          std::uint32_t shift) {
  const config::Config &config = config::global_config();
  // Without width mode neither the type nor the shift is looked at, so a type without a MAC width
  // still gets a capacity.
  if (!width_mode) return rows_capacity(config, rows);
  const std::uint64_t acc = is_float_kind(type.kind()) ? config.fp_acc_width : config.int_acc_width;
  std::optional<std::uint64_t> width = try_mac_width(type);
  if (!width) return {0, CapacityFault::NoMacWidth};
  std::uint64_t w = *width;
  // For example, a MAC width of 32 becomes 64 for DoubleInt4, and a shift of 1 brings it back to
  // 32. With an accumulator width of 128 the divisor is then 32 and the factor 4.
  if (type.kind() == ElementKind::DoubleInt4) w *= 2;
  // A shift of 64 or more (the trailing zero bits of an empty product) leaves no width, so the
  // capacity has no value, as for any other zero divisor; taking it modulo 64 would give an empty
  // axis the capacity of an axis of size 1.
  w = shift >= 64 ? 0 : w >> shift;
  // Capping at the accumulator width keeps the quotient below at 1 or more. The zero test must
  // precede the remainder, which is undefined for a zero divisor; it catches both a width shifted
  // away and an accumulator width of 0.
  const std::uint64_t m = std::min(w, acc);
  if (m == 0) return {0, CapacityFault::DivideByZero};
  if (acc % m != 0) return {0, CapacityFault::NotMultiple};
  // Passing the full height makes the row quotient 1, so this yields accumulator_size itself, and
  // a configured height of 0 comes back as a divide-by-zero fault.
  Capacity per_row = rows_capacity(config, config.mac_height);
  if (per_row.fault != CapacityFault::None) return per_row;
  auto product = base::try_mul(acc / m, per_row.value);
  if (!product) return {0, CapacityFault::Overflow};
  return {*product};
}

}  // namespace

std::optional<std::uint64_t> try_accumulator_capacity(std::uint64_t rows, bool width_mode,
                                                      const ir_common::ElementType &type,
                                                      std::uint32_t shift) {
  Capacity capacity = compute_capacity(rows, width_mode, type, shift);
  if (capacity.fault != CapacityFault::None) return std::nullopt;
  return capacity.value;
}

std::uint64_t accumulator_capacity(std::uint64_t rows, bool width_mode,
                                   const ir_common::ElementType &type, std::uint32_t shift) {
  Capacity capacity = compute_capacity(rows, width_mode, type, shift);
  // There is no default case, so a compiler can warn when a new fault is not handled. The
  // panicking cases have no break and depend on base::panic not returning; the panic after the
  // switch covers a value outside the enumeration.
  switch (capacity.fault) {
    case CapacityFault::None:
      return capacity.value;
    case CapacityFault::DivideByZero:
      base::panic(std::string(base::panic_text::kDivideByZero));
    case CapacityFault::NoMacWidth:
      base::panic(std::string(message::kMacWidthUndefined) + base::debug_string(type));
    case CapacityFault::NotMultiple:
      base::panic(std::string(message::kAccNotMultiple));
    case CapacityFault::Overflow:
      base::panic(std::string(base::panic_text::kMulOverflow));
  }
  base::panic(std::string(base::panic_text::kUnwrapNone));
}

}  // namespace npu::tu
