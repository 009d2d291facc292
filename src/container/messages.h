#pragma once
// The texts of the IR container's own failures, in one place; {} stand for the values shown.

#include <string_view>

namespace npu::container::messages {

// A clustered graph's data lacks the child of an operator group.
inline constexpr std::string_view kNoChildEntry = "no entry found for key";
// An EDF's data carries buffers of its own (condition text).
inline constexpr std::string_view kEdfTopLevelBuffers = "buffers.is_empty()";
// An EDF's data names a position past its last node.
inline constexpr std::string_view kNoEdfNode = "no node exists for {}";
// An EDF's data names an Npu node, which holds no program.
inline constexpr std::string_view kEdfNodeNotAGraph = "Node {} is not a graph";
// A container whose text is JSON but names none of the levels.
inline constexpr std::string_view kNoLevel =
    "its text names no IR level (Dfg, LoweredDfg, ClusteredDfg, Lir, ResourceLir or Edf)";

}  // namespace npu::container::messages
