#pragma once
// Every text the classification, the clustering and the cluster check emit: trace targets,
// trace messages and error messages ({} marks a value, formatted with fmt).

#include <string_view>

namespace npu::torch_import::messages {

// Trace targets.
inline constexpr const char* kDfgImportTarget = "npu_torch_common::dfg_import";
inline constexpr const char* kClusterTarget = "npu_torch_common::cluster";

// Classification (debug events).
inline constexpr std::string_view kNotCallFunction =
    "classify unacceleratable for not CallFunction nodes";
inline constexpr std::string_view kCheckingTarget = "checking cluster kind for target name: ";

// Clustering (debug events, then errors).
inline constexpr std::string_view kGraphNodes = "graph nodes: ";
inline constexpr std::string_view kClusters = "clusters: ";
inline constexpr std::string_view kIncomplete =
    "Failed to clustering nodes\nclustered nodes: {}\ngraph nodes: {}\nouter: {}";
inline constexpr std::string_view kIntersection =
    "There is an intersection between clusters, common node: {}\ncluster a: {}\ncluster b: {}";
inline constexpr std::string_view kCycle = "Cycle is detected on Clusters!";
// A lookup of a name the clustering produced itself missed (a broken invariant).
inline constexpr std::string_view kNoEntry = "no entry found for key";

// The compile driver's cluster check.
inline constexpr std::string_view kClusterCount =
    "Unexpected number of clusters: {} accelerated and {} unaccelerated (1 and 2 expected, "
    "respectively)";
inline constexpr std::string_view kFirstHasProducers =
    "The first unaccelerated cluster should not have any producers";
inline constexpr std::string_view kSecondHasConsumers =
    "The second unaccelerated cluster should not have any consumers";
inline constexpr std::string_view kPlaceholderTarget =
    "Placeholder node {} has an unexpected target {}";
inline constexpr std::string_view kPlaceholderOutside =
    "The accelerated cluster has a placeholder node {} that is not present in the first "
    "unaccelerated cluster";
inline constexpr std::string_view kMultipleOutputs =
    "Multiple output nodes in the accelerated cluster";
inline constexpr std::string_view kOutputOutside =
    "The accelerated cluster has the output node {} that is not present in the second "
    "unaccelerated cluster";
inline constexpr std::string_view kNoOutput = "No output nodes in the accelerated cluster";

// The context lines after a refusal (refusal_context.h): the nodes left on the host side, an
// output value no DFG output binds to.
inline constexpr std::string_view kOneHostNode = "{} node stays on the host side: {}";
inline constexpr std::string_view kHostNodes = "{} nodes stay on the host side: {}";
inline constexpr std::string_view kMoreNodes = " and {} more";
inline constexpr std::string_view kNodeWithOperator = "{} ({})";
inline constexpr std::string_view kPythonCallable = "a Python callable";
inline constexpr std::string_view kReturnedValue =
    "the model returns a value of type {}: only a tensor, or a tuple or list of tensors, binds "
    "to the DFG's outputs";
inline constexpr std::string_view kUnknownValue = "unknown";
inline constexpr std::string_view kNothingComputed =
    "no node of the model computes on its inputs (its outputs are its inputs or constants), so "
    "there is nothing for the NPU to run";
inline constexpr std::string_view kModelInTraining =
    "the model is in training mode, which computes {}: an inference compile wants model.eval()";
inline constexpr std::string_view kSubmoduleInTraining =
    "the model's submodule `{}` is in training mode, which computes {}: an inference compile "
    "wants model.eval()";

}  // namespace npu::torch_import::messages
