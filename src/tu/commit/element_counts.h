#pragma once
// Element counts of the commit path: how many elements of a type fit in a number of bytes.
// Records come unverified, so a type without a bit width (RawInt5, RawInt9) is an error here, not
// a stop.

#include <cstdint>

#include "base/result.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

// 4 for RawInt4 and Int4, 8 per byte for the others; an error for RawInt5 and RawInt9.
base::Result<std::uint64_t> element_bit_width(const ir_common::ElementType& type);

// bytes x 8 / bit width, the quotient.
base::Result<std::uint64_t> elements_in_bytes(const ir_common::ElementType& type,
                                              std::uint64_t bytes);

// The bytes `count` elements take (4-bit types two a byte, rounded up).
base::Result<std::uint64_t> bytes_of_elements(const ir_common::ElementType& type,
                                              std::uint64_t count);

}  // namespace npu::tu
