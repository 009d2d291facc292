#pragma once
// The architecture rule on `architecture_id`: 1 is corvane, 3 is corvane-s; the deprecated
// dunmark ids and every other value stop the call.

#include <cstdint>

namespace npu::config {

enum class Architecture { Corvane, CorvaneS };

Architecture architecture_of(std::uint32_t architecture_id);

}  // namespace npu::config
