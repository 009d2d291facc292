#pragma once
// Small enumerations carried by commands and instruction debug records.

#include <array>

namespace npu::isa {

// The part of the tensor register file a command uses.
enum class HalfKind { FirstHalf, SecondHalf, Full };
constexpr auto enum_names(HalfKind) { return std::array{"FirstHalf", "SecondHalf", "Full"}; }

// The context an instruction was executed in.
enum class ContextKind { Main, Sub };
constexpr auto enum_names(ContextKind) { return std::array{"Main", "Sub"}; }

}  // namespace npu::isa
