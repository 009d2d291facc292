#pragma once
// IrKind: the IR levels a compile can target, by their printed names. The compile options carry
// the name; callers parse target names and the level asked of a container with it. "rlir" is not
// one of them: it names only a resource LIR read back from a compile.

#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "base/result.h"

namespace npu::bridge {

// X(variant, printed name), in value order 0..5.
#define NPU_IR_KINDS(X) \
  X(Dfg, "dfg")         \
  X(Ldfg, "ldfg")       \
  X(Cdfg, "cdfg")       \
  X(Gir, "gir")         \
  X(Lir, "lir")         \
  X(Edf, "edf")

enum class IrKind : std::uint8_t {
#define NPU_IR_KIND_ENUM(name, text) name,
  NPU_IR_KINDS(NPU_IR_KIND_ENUM)
#undef NPU_IR_KIND_ENUM
};

inline constexpr std::size_t kIrKindCount = 6;

std::string_view ir_kind_name(IrKind kind);
// Exactly one of the printed names, case and blanks included; anything else is the error
// "Matching variant not found".
base::Result<IrKind> ir_kind_from_str(std::string_view text);

}  // namespace npu::bridge

template <>
struct fmt::formatter<npu::bridge::IrKind> : fmt::formatter<std::string_view> {
  template <class Context>
  auto format(npu::bridge::IrKind kind, Context& ctx) const {
    return fmt::formatter<std::string_view>::format(npu::bridge::ir_kind_name(kind), ctx);
  }
};
