#pragma once
// How many elements of a type one hardware width of the fetch path carries, as
// the fetch sequencer's output shape and fetch size count them.

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

// `bytes` of the width named `width_name` in elements of `type` at their
// code-generation size (4 bits for the 4- and 5-bit kinds, 8 for RawInt9).
// Fails when that is not a positive whole number (a width narrower than one
// element), which a validated configuration never gives.
base::Result<std::uint64_t> elements_in_width(const ir_common::ElementType &type,
                                              std::uint64_t bytes, std::string_view width_name);

}  // namespace npu::tu
