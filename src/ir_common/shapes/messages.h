#pragma once
// The texts of the buffer-shape rules that report a record's shape they cannot lay out.

#include <string_view>

namespace npu::ir_common::shapes_messages {

// The buffer shape's display form.
inline constexpr std::string_view kAlignedTailOverflow =
    "the aligned tail volume of {} does not fit in 64 bits";

}  // namespace npu::ir_common::shapes_messages
