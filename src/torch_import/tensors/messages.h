/*
 * Supplies fixed texts that the population code either passes to fmt as a format string or joins
 * to a name or debug form. In the formatted ones the placeholders are filled by position, so a
 * change to their number or order must be made together with the calls that use them. The texts
 * without placeholders that end in a separator rely on the caller to append the value.
 */
#pragma once
// Every text the tensor population emits: its trace target, trace messages and error messages
// ({} marks a value, formatted with fmt).

#include <string_view>

namespace npu::torch_import::population_messages {

// A plain C string, unlike the texts below, passed unchanged to the trace calls of the population.
inline constexpr const char* kTarget = "npu_torch_common::dfg_import";

// Trace events.
inline constexpr std::string_view kPopulating = "Populating tensor from named node, ";
inline constexpr std::string_view kSkipOutput = "Skip populating tensor from output";
inline constexpr std::string_view kPushed = "TensorIndex({}) - {}";
inline constexpr std::string_view kProcessGetAttr = "Process GetAttr, ";
inline constexpr std::string_view kNoBuffer = "Failed to get buffer for ";
inline constexpr std::string_view kProcessGetitem = "Process getitem, ";
// The address prints in hexadecimal with its prefix: 4096 gives "buffer(0x1000)".
inline constexpr std::string_view kExtractBuffer = "extract buffer({:#x}) of {}";

// Node outputs.
inline constexpr std::string_view kStaticWithoutMeta =
    "all static graph named node should have tensor_meta";
inline constexpr std::string_view kNoVal = "val should be in node.meta";
inline constexpr std::string_view kMetaInDynamic =
    "tensor_meta should not be in node.meta. If it is, it means the failure in torch-gm-rs "
    "extraction for tensor_meta";
inline constexpr std::string_view kUnimplementedDtype = "Unimplemented to import for torch.dtype, ";
inline constexpr std::string_view kBadMetadata = "Failed to import tensor metadata {} of node {}";
inline constexpr std::string_view kSymbolicInStatic =
    "symbolic value {} in the metadata of a static import";

// The causes beneath the refusals of node outputs (refusal_causes.h).
inline constexpr std::string_view kNoMetadata =
    "node {} has no tensor metadata: the graph needs the tracer's tensor metadata (the sizes and "
    "type of every node's tensors); compile without skip_trace, or run shape propagation on the "
    "graph module first";
inline constexpr std::string_view kUnreadableMetadata =
    "the tensor metadata of node {} cannot be read: {}";
// Filled in the order node name, what the node is, dtype, sizes; the sizes arrive as finished text
// with their brackets.
inline constexpr std::string_view kRefusedDtypeHolder =
    "node {} ({}) holds a {} tensor of sizes {}: the DFG takes float32, float64, bfloat16, "
    "integer and bool tensors";
// Counts from zero, so the second input reads "input 1 of the model".
inline constexpr std::string_view kNodeIsInput = "input {} of the model";
inline constexpr std::string_view kNodeIsAnInput = "an input of the model";
inline constexpr std::string_view kNodeIsAttribute = "a parameter, buffer or constant of the model";
inline constexpr std::string_view kPythonCallable = "a Python callable";

// Parameters and buffers; a text ending ", " is followed by the node's name.
inline constexpr std::string_view kGetAttrTarget = "Failed to get target from GetAttr node, ";
inline constexpr std::string_view kNoUid = "Failed to get tensor uid: ";
// Serves two lookups: a get_attr's tensor index that has no tensor, followed by the number, and a
// getitem's producer that has no key, followed by the uid.
inline constexpr std::string_view kNoTensor = "Failed to get tensor: ";
// Bytes present come first, bytes needed second: a 32-byte storage for a 40-byte extent ends in
// "32 < 40".
inline constexpr std::string_view kInsufficientBytes =
    "Failed to import tensor, insufficient bytes, {} < {}";
inline constexpr std::string_view kExtentOverflow =
    "Failed to import tensor of node {}: its extent in the storage overflows 64 bits";
inline constexpr std::string_view kSymbolicParameter =
    "Failed to import tensor of node {}: its sizes are symbolic, so its extent in the storage "
    "cannot be checked";

// getitem aliases; a text ending ", " is followed by the node's name.
inline constexpr std::string_view kGetitemArg0 =
    "Failed to get node from getitem, arg[0] must be a node, ";
inline constexpr std::string_view kGetitemArg1 =
    "Failed to get node from getitem, arg[1] must be ani ndex, ";
inline constexpr std::string_view kNegativeIndex = "Failed to convert into usize, ";

}  // namespace npu::torch_import::population_messages
