#pragma once
// Whether an as_strided node reads what the compiled graph reads. PyTorch's as_strided reads its
// operand's memory by the strides given: from the operand's first element when no storage offset
// is given, else from the start of the memory the operand lies in. The compiled graph holds each
// tensor's elements alone, densely from its first, and reads the element of each position's
// row-major number. The two agree where every position read holds that element in the operand's
// memory: at the same place from its first element, or, with a storage offset given, shifted by
// the operand's own storage offset. The traced metadata gives the operand's sizes and strides but
// not its storage offset, so only a read that no storage offset makes agree is refused: a graph
// that is right for the operand it has always imports. Whether a given storage offset counts
// from where the operand starts is the graph's to show (driver/strided_offsets.h).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "aten/aten.h"

namespace npu::torch_import {

// Why `read` of an operand of `sizes` and `strides` reads other elements than the compiled graph
// (reaching past the operand's elements, or reading a position that holds another element), for
// the refusal's text; nothing where it may read the same, or where the check cannot tell (a
// position beyond 64 bits, or more positions than it walks).
std::optional<std::string> as_strided_read_fault(std::span<const std::uint64_t> sizes,
                                                 std::span<const std::int64_t> strides,
                                                 const aten::op::AsStrided& read);

}  // namespace npu::torch_import
