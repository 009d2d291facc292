/*
 * Holds the fmt patterns that the command's check, output derivation and stage measuring fill in
 * when they fail. They are formatted through fmt::runtime, so placeholders that do not fit the
 * arguments show up only at run time.
 */
#pragma once
// The texts of the tensor-unit execution command's reports.

#include <string_view>

namespace npu::ir::tu_exec_message {

inline constexpr std::string_view kExecAxisWithoutInSlice =
    "main output of {} executions needs an InSlice class for its exec axis in output shape {}";
// Has no placeholder: it is attached as context to the error of the failed derivation.
inline constexpr std::string_view kVrfElementTypeUnknown =
    "element type of the main output committed to Vrf cannot be derived from the pass";
inline constexpr std::string_view kStageSizeOverflow =
    "size of {} in bytes cannot be counted (beyond 64 bits or an empty unslide window)";
// Takes the context's count first, then the network's.
inline constexpr std::string_view kDualChannel =
    "Dual channel usage should be consistent throughout CommandTuExec (tu_exec: {}, "
    "fetch_network: {})";
inline constexpr std::string_view kPassEndCommitTo =
    "PassEnd and CommitTo should be set to vrf at the same time";
inline constexpr std::string_view kComponentsAfterVrfPass =
    "components after VePass should be disabled when PassEnd is Vrf";
inline constexpr std::string_view kInconsistentContext =
    "CommandTuExec: each unit should have consistent context(is_main_context_infos: {})";

}  // namespace npu::ir::tu_exec_message
