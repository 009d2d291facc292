#pragma once
// The texts of the NPU command operators' verification: CorvaneCommand and CorvaneCommandSpec.
// {} stand for the values shown.

#include <string_view>

namespace npu::ir::command_messages {

// Every command.
inline constexpr std::string_view kSharedOutputBufferType =
    "shared output buffer type should be same as the tensor buffer type";

// TuExec.
inline constexpr std::string_view kInterleavingSramInputs =
    "two sram inputs should be given to an interleaving FetchSequencer";
inline constexpr std::string_view kNonInterleavingSramInputs =
    "only one sram input should be given to a non-interleaving FetchSequencer";
// A multi-shape fetch sequencer carries no interleave flag to count the SRAM inputs by.
inline constexpr std::string_view kMultiShapeInterleave =
    "the sram inputs of a TuExec fetching through a MultiShapeFetchSequencer cannot be checked: "
    "it has no interleave flag";
// num_exec, then the fetch volume.
inline constexpr std::string_view kBroadcastVolumeOverflow =
    "num_exec ({}) times the FetchSequencer output volume ({}) does not fit in 64 bits";
// The FetchSequencer's output shape (debug form) counts more elements than 64 bits hold.
inline constexpr std::string_view kFetchVolumeOverflow =
    "the FetchSequencer output shape ({}) has a size beyond 64 bits";
inline constexpr std::string_view kSramInputVolume =
    "sram input shape volume of TuExec should either match that of FetchSequencer input shape or "
    "broadcasted shape";
inline constexpr std::string_view kScalarRegisterType = "Only i32 and f32 is allowed";
// The computed shape, then the operator's tensor's shape, both in display form.
inline constexpr std::string_view kTuExecOutputShapes =
    "TuExec output shapes({}) should match output tensor shapes ({})";

// ParallelCopy: the command's buffer shape, then the tensor's shape, both in debug form.
inline constexpr std::string_view kParallelCopyOperands =
    "parallel copy should have single sram input and single sram output";
inline constexpr std::string_view kParallelCopyInputSlice =
    "input_shape ({}) of parallel copy command and input tensor ({}) should have same slice volume";
// A slice volume the checked count refuses: the command's shape (debug form), or the tensor
// index as the context of the tensor's own report.
inline constexpr std::string_view kCopyShapeSliceOverflow =
    "the slice volume of parallel copy shape ({}) is a size beyond 64 bits";
inline constexpr std::string_view kCopyTensorSliceUncounted =
    "the slice volume of tensor{} cannot be counted";
inline constexpr std::string_view kParallelCopyOutputSlice =
    "output_shape ({}) of parallel copy command and output tensor ({}) should have same slice "
    "volume";

// ParallelMemSet.
inline constexpr std::string_view kMemsetSramInput = "memset does not get a sram input";
inline constexpr std::string_view kMemsetSharedOutput = "memset gets a shared output";

// Concat.
inline constexpr std::string_view kConcatVolume =
    "concatenation of inputs should have same volume as output tensor";
inline constexpr std::string_view kConcatNoMainOutput =
    "a Concat command needs a main output to hold the concatenation of its sram inputs";
inline constexpr std::string_view kConcatVolumeOverflow =
    "the volumes of the sram inputs of a Concat command add up past 64 bits";

// CorvaneCommandSpec.
inline constexpr std::string_view kSpecInner =
    "CorvaneCommandSpec should have CorvaneCommand as inner";
// The wrapped command: "StoTrf" or "TuExec committing to Trf".
inline constexpr std::string_view kSpecTrfModeMissing =
    "CorvaneCommandSpec around {} needs a trf_mode for the tensor register file capacity check";

}  // namespace npu::ir::command_messages
