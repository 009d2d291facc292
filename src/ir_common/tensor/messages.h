#pragma once
// The texts of the error reports of the tensor shape queries.

#include <string_view>

namespace npu::ir_common::tensor_message {

// The shape whose layout (memory layout or padded row-major strides) leaves 64 bits.
inline constexpr std::string_view kLayoutBeyond64Bits =
    "the layout of {} has a stride or size beyond 64 bits";

}  // namespace npu::ir_common::tensor_message
