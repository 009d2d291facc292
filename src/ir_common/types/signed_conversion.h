#pragma once
// Conversions between the unsigned sizes and the signed strides of shapes, for values the
// caller must keep in range: an out-of-range value stops the call with the failed conversion's
// unwrap text.

#include <cstdint>

namespace npu::ir_common {

std::int64_t to_signed_or_stop(std::uint64_t value);
std::uint64_t to_unsigned_or_stop(std::int64_t value);

}  // namespace npu::ir_common
