#pragma once
// The texts of the operator model's own failures, in one place.

#include <string_view>

namespace npu::ir::messages {

// Slide arithmetic (LoweredSlide); {} stand for the values shown.
inline constexpr std::string_view kSlideWindowZero =
    "lowered slide has window 0: a frame reads no element";
inline constexpr std::string_view kSlideStrideZero =
    "lowered slide has stride 0: its frames do not advance";
inline constexpr std::string_view kSlideNoFramePerPartition =
    "lowered slide has frame_per_partition 0: a partition computes no frame";
inline constexpr std::string_view kSlideAxisShorterThanFrame =
    "padded axis length {} is shorter than one frame of {} elements";
inline constexpr std::string_view kSlideNoPartitions = "an axis of 0 partitions has no frame share";
inline constexpr std::string_view kSlideOverflow = "lowered slide arithmetic overflows 64 bits";

// Operand accessors.
inline constexpr std::string_view kInvalidInputIndex = "invalid input index#{}";
inline constexpr std::string_view kInvalidOutputIndex = "invalid output index#{}";
inline constexpr std::string_view kSpecInnerNotCommand = "inner must be CorvaneCommand";
// A tensor unit whose operand group reaches past the operator's inputs.
inline constexpr std::string_view kUnitGroupPastInputs =
    "tensor unit {} takes inputs up to {} of the {} inputs";

// Convolution output shapes; {} stand for the values shown.
inline constexpr std::string_view kNotConvolution = "Not a convolution operator:\n{}";
inline constexpr std::string_view kConvFilterNoAxes = "convolution `filter` has no axes";
inline constexpr std::string_view kConvInputTooFewAxes =
    "convolution `input` has {} axes, fewer than batch and channel";
inline constexpr std::string_view kConvListTooShort =
    "convolution `{}` has {} entries for {} spatial axes";
inline constexpr std::string_view kConvZero = "convolution `{}` is 0 on spatial axis {}";
inline constexpr std::string_view kConvPaddedOverflow =
    "convolution `input` padded by `{}` overflows 64 bits on spatial axis {}";
inline constexpr std::string_view kConvWindowTooLong =
    "convolution window of {} elements (`filter` dilated by `{}`) is longer than the padded "
    "input of {} elements on spatial axis {}";
inline constexpr std::string_view kConvStrideOverflow =
    "convolution `{}` of {} overflows 64 bits past the padded input on spatial axis {}";
inline constexpr std::string_view kConvNoChannel = "convolution `input` has no channel axis";

// Gather helpers.
inline constexpr std::string_view kGatherPositionPastAxes =
    "gather axis {} is not below the {} data axes";

// Primitive output sizes; {} stand for the values shown. Reduce's text is the fixed one that
// verification reports.
inline constexpr std::string_view kReduceAxisOutOfRange = "axis out of range";
inline constexpr std::string_view kPrimitiveTooFewInputs = "primitive {} needs {} inputs, got {}";
inline constexpr std::string_view kPrimitiveAxisOutOfRange =
    "primitive {} axis {} is not a position of input {} with {} sizes";
inline constexpr std::string_view kPrimitiveTilePastSizes =
    "primitive Tile position {} is past the {} sizes of its input";
inline constexpr std::string_view kPrimitivePermuteLength =
    "primitive Permute has {} entries for an input of {} sizes";
inline constexpr std::string_view kPrimitivePermuteEntry =
    "primitive Permute entry {} is not a position of an input of {} sizes";
inline constexpr std::string_view kPrimitiveStrideZero = "primitive Stride has step 0";
inline constexpr std::string_view kPrimitiveSlideTooLong =
    "primitive Slide window {} is longer than its axis of {} elements plus one";
inline constexpr std::string_view kPrimitiveReshapeIndivisible =
    "primitive Reshape cannot derive a -1 size: {} elements are not a multiple of {}";
inline constexpr std::string_view kPrimitiveSizeOverflow = "primitive {} size overflows 64 bits";
inline constexpr std::string_view kPrimitiveSliceAxisTooLong =
    "primitive Slice axis size {} is beyond the signed 64-bit range";

// Memory kinds, aliasing and memory requirement; the first {} is the kind's name.
inline constexpr std::string_view kOperandListsDiffer =
    "{}: `{}` has {} entries where the nested graph gives {}";
inline constexpr std::string_view kRepeatedListTooLong =
    "{}: the nested {} repeated {} times overflow 64 bits";
inline constexpr std::string_view kNestedInputUnmapped =
    "{}: nested input {} is read by none of the nested operators";
inline constexpr std::string_view kNestedOutputMissing = "{}: nested output {} has no tensor";
inline constexpr std::string_view kNestedGraphNo = "{}: the nested graph has no {}";
inline constexpr std::string_view kNestedOutputNoProducer =
    "{}: the nested graph's first output {} has no producer";
inline constexpr std::string_view kNestedProducerMissing =
    "{}: producer {} of the nested graph's first output is not among its operators";
inline constexpr std::string_view kOperandMissing = "{}: operand {} has no tensor";
inline constexpr std::string_view kCoalesceOffsets =
    "Coalesce: {} inputs with {} offsets";
inline constexpr std::string_view kConcatOffsets = "{}: Concat has {} sram_inputs with {} offsets";
inline constexpr std::string_view kConcatSharedOutputInSram =
    "{}: shared_output should not be used in Corvane::Concat";
inline constexpr std::string_view kScratchpadsOverlap =
    "{}: runtime scratchpads and compile time scratchpads don't overlap.";
inline constexpr std::string_view kIndirectLoopUnknown =
    "{}: the indirect loop of the execution's fetch sequencer cannot be derived";
inline constexpr std::string_view kOffsetOverflow =
    "{}: the byte offset of operand {} is beyond the signed 64-bit range";
inline constexpr std::string_view kRequirementOverflow =
    "{}: the memory requirement in {} overflows 64 bits";
inline constexpr std::string_view kDynamicShape = "has dynamic shape:\n{}";

// Operator group.
inline constexpr std::string_view kNoOperator = "no operator exists for {}";
// Giving tensor data back to the nested graphs.
inline constexpr std::string_view kNoGraph = "O#{} does not have a graph";
inline constexpr std::string_view kTopLevelBuffers = "buffers.is_empty()";

// Custom-broadcast topology; {} stand for the input and output buffer shapes.
inline constexpr std::string_view kPartitioningNotPowerOfTwo =
    "all the axes should have power-of-two size";
inline constexpr std::string_view kCustomBroadcastTails =
    "CustomBroadcast: input/output tail shape and alignment should be the same";
inline constexpr std::string_view kCustomBroadcastVolumeOverflow =
    "CustomBroadcast: the input in-slice volume overflows 64 bits";
inline constexpr std::string_view kCustomBroadcastNoTopology =
    "CustomBroadcast topology for matching input_shape({}), output_shape({}) does not exist";

// No-op classification of tactic kernels; {} is the element type.
inline constexpr std::string_view kNoBitWidth = "{} has no bit width to compare element widths by";

}  // namespace npu::ir::messages
