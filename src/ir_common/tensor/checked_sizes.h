#pragma once
// Volumes and byte sizes of a tensor's shape counted with checked arithmetic. The shape queries
// wrap on overflow and stop for a shape or element type without an answer, which suits shapes
// of our own construction; a shape or element type read from a record (a container, a compiler
// reply) is asked through these instead, and every refusal is an error report.

#include <cstdint>
#include <optional>

#include "base/result.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"

namespace npu::ir_common {

// The element slots the shape occupies, as `volume` counts them. Refused: an undetermined
// dynamic shape ("Undetermined DynamicShape does not have sizes."), a dynamic strided shape with
// symbolic axes, a buffer-strided shape whose base lies outside its in-slice part, a strided
// extent below zero, and any count beyond 64 bits.
base::Result<std::uint64_t> checked_volume(const TensorShape& shape);
// The elements one slice holds, as `in_slice_volume` counts them: none for a kind without slices
// (only buffer, projection and multi-shapes have them). A tail alignment of 0 leaves the tail
// unrounded, for a projection shape as for a buffer shape; a count beyond 64 bits and an empty
// UnSlide window are refused.
base::Result<std::optional<std::uint64_t>> checked_in_slice_volume(const TensorShape& shape);
// Whether the layouts of a buffer, projection or split shape can be formed within 64 bits: every
// stride of the memory layout (and so of the strided part, whose sizes are not rounded) below
// 2^63, the aligned tail and the padded last size within 64 bits. The layout queries wrap and
// stop where these fail; other kinds pass.
base::Status check_buffer_layout(const TensorShape& shape);
// The bytes `TensorLike::alloc_buffer` allocates for the shape and element type, over
// checked_volume.
base::Result<std::uint64_t> checked_buffer_size_in_bytes(const TensorShape& shape,
                                                         const ElementType& element_type);
// `size_in_bytes` and `memory_size_in_bytes` over checked_volume; an element type without a
// byte size is refused with the element size's own message.
base::Result<std::uint64_t> checked_size_in_bytes(const TensorShape& shape,
                                                  const ElementType& element_type);
// The same for a buffer shape alone.
base::Result<std::uint64_t> checked_size_in_bytes(const BufferShape& shape,
                                                  const ElementType& element_type);
base::Result<std::uint64_t> checked_memory_size_in_bytes(const TensorShape& shape,
                                                         const ElementType& element_type);

}  // namespace npu::ir_common
