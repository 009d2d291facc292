#pragma once
// Per-element-type widths of the tensor unit, derived from the process-wide
// configuration at the moment of each call. Each width has a fallible form (no
// value where the width is not defined for the type or a divisor is 0) beside
// the stopping one, so that checks of compiler records can report their own
// message instead of stopping.

#include <cstdint>
#include <optional>

#include "ir_common/types/element_type.h"

namespace npu::tu {

// The width of one MAC row in elements of the type.
std::optional<std::uint64_t> try_mac_width(const ir_common::ElementType &type);
// Stops with "mac_width is not defined for <type>".
std::uint64_t mac_width(const ir_common::ElementType &type);

// The feed buffer's capacity in elements of the type.
std::optional<std::uint64_t> try_feed_buffer_width(const ir_common::ElementType &type);
// Stops with "feed_buffer_width is not defined for <type>".
std::uint64_t feed_buffer_width(const ir_common::ElementType &type);

// The accumulator width that applies to results of this input type.
std::optional<std::uint32_t> try_max_acc_width(const ir_common::ElementType &type);
// Stops with "max_acc_width is not defined for <type>".
std::uint32_t max_acc_width(const ir_common::ElementType &type);

// The fixed limit of the shift-reuse accumulation pattern: 7, 15 or 31; reads
// no configuration.
std::optional<std::uint64_t> try_shift_reuse_limit(const ir_common::ElementType &type);
std::uint64_t shift_reuse_limit(const ir_common::ElementType &type);

// The accumulator entries available to a contraction over `rows` MAC rows.
// Without `width_mode`: accumulator_size x (mac_height / rows), 0 when rows
// exceed mac_height. With it: (acc / min(mac width >> shift, acc)) x
// accumulator_size, acc the accumulator width of the type's family and the mac
// width doubled for DoubleInt4; a `shift` of 64 or more leaves a width of 0.
// No value for rows 0, a zero divisor, an acc that is no multiple of the
// divisor, a type without a mac width, or a product beyond 64 bits.
std::optional<std::uint64_t> try_accumulator_capacity(std::uint64_t rows, bool width_mode,
                                                      const ir_common::ElementType &type,
                                                      std::uint32_t shift);
// Stops where the fallible form gives no value.
std::uint64_t accumulator_capacity(std::uint64_t rows, bool width_mode,
                                   const ir_common::ElementType &type, std::uint32_t shift);

}  // namespace npu::tu
