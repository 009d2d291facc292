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

// Fetch sequencer derivations.
inline constexpr std::string_view kOutputShapeNotAligned =
    "output_shape should be aligned to sram_access_width";
// The output shape (debug form) whose tail or slice volume is beyond 64 bits.
inline constexpr std::string_view kOutputVolumeOverflow =
    "the slice volume of output shape {} is a size beyond 64 bits";
inline constexpr std::string_view kSliceVolumeNotWordMultiple =
    "slice volume of output shape should be multiple of word size";
// The width's name, its bytes, then the element type's debug form.
inline constexpr std::string_view kNoWholeElements =
    "{} of {}B holds no positive whole number of {} elements";
inline constexpr std::string_view kConversionShouldBeNone = "should be FetchConversion::None";
// From and to in their debug forms.
inline constexpr std::string_view kUnsupportedFetchConversion =
    "unsupported fetch type conversion {}, {}";
inline constexpr std::string_view kUnsupportedZeroPointConversion =
    "unsupported fetch type conversion with zero points {}, {}";
inline constexpr std::string_view kOnlyCorvaneS = "currently only support corvane-s";
inline constexpr std::string_view kExpectConversionNone =
    "Expect FetchConversion::None, but {} was set";
inline constexpr std::string_view kTiledAxisNotInProjection =
    "tiled_axis_tag {} names no axis of the projection {}";
inline constexpr std::string_view kSubFetchSize =
    "sub fetch unit should have {}B fetch size, but {}B given";
inline constexpr std::string_view kTailAlignmentNotInputAlignment =
    "self.target_tail_shape_alignment() ({}) != self.input_shape().tail_shape_alignment() ({})";
inline constexpr std::string_view kTailAlignmentNotAlignment =
    "self.target_tail_shape_alignment() ({}) != alignment ({})";
inline constexpr std::string_view kDoubleInt4OutputFetchSize =
    "no fetch size is defined for a DoubleInt4 output fetched as {}";
inline constexpr std::string_view kZeroFetchLimit =
    "a fetch size limit of 0B for {} output elements fetched as {}";

// Indirect-indices tensor.
inline constexpr std::string_view kNoIndexLists = "indirect indices hold no index list";
inline constexpr std::string_view kEmptyFirstIndexList =
    "the first index list of indirect indices is empty";
// The list's position, its length, the first list's length.
inline constexpr std::string_view kUnequalIndexLists =
    "index list {} holds {} indices, the first {}";
// Lists given, lists expected, the bitmap.
inline constexpr std::string_view kIndexListCount =
    "{} index lists given for {} slot combinations not broadcast by bitmap {}";

// Indirect-loop layout: the slot, the slot count.
inline constexpr std::string_view kSlotOutOfRange = "slot {} is outside the {} configured slots";
// The slot, the list it selects, the lists given.
inline constexpr std::string_view kNoListForSlot =
    "slot {} is served by index list {}, but indirect indices hold {} lists";

}  // namespace npu::tu::message
