#pragma once
// The result level `compile` is asked for.

#include <array>
#include <cstdint>
#include <string>

namespace npu::driver {

enum class TargetIr : std::uint8_t { Fx, Dfg, Lir, Edf, DfgEdf };

// The names as the caller writes them, in the order of the enumeration.
inline constexpr std::array<const char*, 5> kTargetIrNames = {"fx", "dfg", "lir", "edf",
                                                              "dfg+edf"};

inline const char* target_ir_name(TargetIr target) {
  return kTargetIrNames[static_cast<std::size_t>(target)];
}

// The target named by `text` after Python's full Unicode lowercasing; an unknown name raises
// ValueError "invalid target_ir: " with the lowercased text (its first 64 bytes and its length
// when longer). Needs the interpreter lock.
TargetIr parse_target_ir(const std::string& text);

}  // namespace npu::driver
