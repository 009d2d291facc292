/*
 * Range-checked casts between signed and unsigned 64-bit integers, where a value the target type
 * cannot hold panics instead of wrapping.
 */
#include "ir_common/types/signed_conversion.h"

#include <limits>

#include "base/panic.h"

namespace npu::ir_common {

namespace {
[[noreturn]] void conversion_failed() {
  base::panic("called `Result::unwrap()` on an `Err` value: TryFromIntError(())");
}
}  // namespace

std::int64_t to_signed_or_stop(std::uint64_t value) {
  // Compared as unsigned: 2^63 - 1 passes, 2^63 stops.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    conversion_failed();
  }
  return static_cast<std::int64_t>(value);
}

std::uint64_t to_unsigned_or_stop(std::int64_t value) {
  if (value < 0) conversion_failed();
  return static_cast<std::uint64_t>(value);
}

}  // namespace npu::ir_common
