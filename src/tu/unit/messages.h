/*
 * Holds fmt templates that unit_check.cc fills through fmt::runtime, so a placeholder count that
 * no longer matches a call's arguments goes unnoticed at compile time.
 */
#pragma once
// The texts of the whole-unit check's reports.

#include <string_view>

namespace npu::tu::unit_message {

inline constexpr std::string_view kIncompatibleShape =
    "incompatible shape\n{}: {}, type {}\n{}: {}, type {}\n {} vs. {}";
inline constexpr std::string_view kNoByteSize = "element type {} has no byte size";
inline constexpr std::string_view kInvalidVeConfiguration = "invalid VE configuration";
inline constexpr std::string_view kReduceTreeWithVectorEngine =
    "local vector reduce tree cannot be used together with vector engine";
// Takes the packet count, then the flits per packet.
inline constexpr std::string_view kBlockingFlitsOverflow =
    "{} blocking packets of {} flits each count beyond 64 bits";

}  // namespace npu::tu::unit_message
