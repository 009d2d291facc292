#pragma once
// The texts of the fetch path's error reports.

#include <string_view>

namespace npu::tu::message {

// Tensor padding.
inline constexpr std::string_view kPaddingStridedShape =
    "Padding to (Buffer)StridedShape may occur invalid buffer manipulation.";
inline constexpr std::string_view kZeroPaddingAlignment = "padding alignment must be at least 1";
// The shape's kind name follows.
inline constexpr std::string_view kPaddingWithoutStridedForm =
    "cannot pad a shape without a strided form: ";
inline constexpr std::string_view kPaddingAxisOutOfRange =
    "padding names axis {} of a shape of {} axes";
inline constexpr std::string_view kPaddingAxisTwice = "padding names axis {} twice";
inline constexpr std::string_view kPaddingOverflow = "padding axis {} of size {} overflows";

}  // namespace npu::tu::message
