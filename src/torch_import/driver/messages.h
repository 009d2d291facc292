#pragma once
// Every text the import driver emits: trace messages and error messages ({} marks a value,
// formatted with fmt). Its trace events use the import's target (cluster/messages.h).

#include <string_view>

namespace npu::torch_import::import_messages {

// Importing and clustering (trace events, then errors).
inline constexpr std::string_view kClusteringGraph = "clustering graph...";
inline constexpr std::string_view kCannotCompile = "A cluster cannot be compiled to dfg because of ";
inline constexpr std::string_view kNumAccelerated = "num acceleratable subgraph: ";
inline constexpr std::string_view kNumUnaccelerated = "num unacceleratable subgraph: ";
inline constexpr std::string_view kDynamicNodes =
    "Dynamic nodes should be empty if static graph import, but ";

// One cluster's graph (trace events, then errors).
inline constexpr std::string_view kBuildFrom = "Build dfg::Graph from clustered node: ";
inline constexpr std::string_view kOperatorTensors = "operator tensors: ";
inline constexpr std::string_view kCreatingDfg = "Creating dfg, inputs: {}, outputs: {}, tensors: {}";
inline constexpr std::string_view kToDfg = "to dfg:\n";
inline constexpr std::string_view kNotAcceleratable = "clustered_node must be Acceleratable";
inline constexpr std::string_view kOnlyCallFunction = "Support only CallFunction node";
// A cluster's boundary node without a tensor (no tensor metadata): the node, then its role.
inline constexpr std::string_view kNoBoundaryTensor =
    "node {} has no tensor to be a {} of the cluster's graph (its tensor metadata is empty)";
inline constexpr std::string_view kProducerRole = "producer";
inline constexpr std::string_view kOutputRole = "output";
// An in-place write the DFG cannot keep: the writer, the view it writes into, the node that
// made the view's memory; or the writer, its operand, a view sharing the operand's memory.
inline constexpr std::string_view kWriteIntoView =
    "node {} writes in place into {}, a view of the memory that {} made: views are copies in the "
    "DFG, so a write through a view cannot be imported";
inline constexpr std::string_view kWriteThroughView =
    "node {} writes in place into {}, whose memory the view {} shares: views are copies in the "
    "DFG, so a write through a view cannot be imported";
// An as_strided given a storage offset on an operand that may start inside its memory: the
// node, its operator, the offset, the operand, and the view that may move the operand's start
// ("slice_1 (aten::slice.Tensor)").
inline constexpr std::string_view kAsStridedOffsetOnView =
    "cannot import node '{}' ({}): its storage_offset {} counts from the start of the memory its "
    "operand {} lies in, and {} may start that operand past the memory's first element: the "
    "compiled graph holds each tensor's elements alone, densely from its first, and as_strided "
    "reads those; apply it to a contiguous tensor of its own "
    "(x.clone(memory_format=torch.contiguous_format))";
// An in-place write whose result the written tensor cannot take: the node, its operator, then
// the operands' types, or the result's type and the written tensor's.
inline constexpr std::string_view kNoResultType =
    "cannot import node '{}' ({}): the import knows no result type for its operands of {} and {}";
inline constexpr std::string_view kNoInPlaceCast =
    "cannot import node '{}' ({}): it computes {} and writes the result in place into a tensor "
    "of {}, a cast PyTorch does not make";

// One node.
inline constexpr std::string_view kProcessNode = "Process node to operator, ";
inline constexpr std::string_view kFailedToGetNode = "Failed to get node: ";

// Reordering by the bindings.
inline constexpr std::string_view kBindingCount = "number of tensors and binding should be same {} vs. {}";
inline constexpr std::string_view kBindingRange = "all binding index should be less than {}";
inline constexpr std::string_view kBindingUnique = "all binding index should be unique";
// The context lines after a binding refusal (fx_order.h).
inline constexpr std::string_view kUnboundInputs =
    "made by operators outside the supported set and computed on by the accelerated part, which "
    "takes only the model's inputs: {}; make them with supported operators (torch.full, "
    "torch.arange) or pass them as inputs";
inline constexpr std::string_view kUnboundOutputs =
    "DFG outputs that the model does not return: {}";


}  // namespace npu::torch_import::import_messages
