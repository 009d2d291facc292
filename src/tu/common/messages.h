#pragma once
// The texts of the tensor-unit vocabulary's stops and error reports.

#include <string_view>

namespace npu::tu::message {

// Widths; the element type's debug form follows.
inline constexpr std::string_view kMacWidthUndefined = "mac_width is not defined for ";
inline constexpr std::string_view kFeedBufferWidthUndefined =
    "feed_buffer_width is not defined for ";
inline constexpr std::string_view kMaxAccWidthUndefined = "max_acc_width is not defined for ";
inline constexpr std::string_view kAccNotMultiple = "assertion failed: acc % m == 0";

// Sequencer loop entries.
inline constexpr std::string_view kSelectorNamesNoAxis =
    "sequencer selector {} names no axis of the projection {}";
inline constexpr std::string_view kSelectorNamesNoTailAxis =
    "sequencer selector {} names no axis of the tail {}";
inline constexpr std::string_view kNoAxisBeforeLast =
    "no sequencer entry remains besides the last one of the tail {}";
inline constexpr std::string_view kTailNotFoldable =
    "the innermost tail axes of {} do not multiply to the last entry's size {}";
inline constexpr std::string_view kZeroTailAlignment = "tail alignment must be at least 1";
inline constexpr std::string_view kNoByteSize = "element type {} has no byte size";
inline constexpr std::string_view kByteOverflow = "{} x {} bits does not fit 64 bits";

// Axis rules.
inline constexpr std::string_view kSlotPositionPastSlots =
    "assertion failed: position < num_slots";

}  // namespace npu::tu::message
