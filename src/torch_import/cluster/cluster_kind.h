#pragma once
// Whether the NPU runs a node (or a cluster of nodes) or leaves it to the host.

#include <array>
#include <cstdint>

namespace npu::torch_import {

enum class ClusterKind : std::uint8_t { Acceleratable, UnAcceleratable };
constexpr auto enum_names(ClusterKind) { return std::array{"Acceleratable", "UnAcceleratable"}; }

}  // namespace npu::torch_import
