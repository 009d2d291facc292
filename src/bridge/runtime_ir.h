#pragma once
// RuntimeIr: the IR a compile hands back, one of the three levels a runtime loads (DFG, LIR,
// EDF). It holds the IR value itself, moved in, so its payload is the very payload of the
// container's level; the other levels must have been handled by the caller before.

#include <cstddef>
#include <string_view>
#include <variant>

#include "bridge/ir_kind.h"
#include "container/velmora_ir.h"

namespace npu::bridge {

// The runtime level of the IR level at position `level` in the container's level order (Dfg,
// LoweredDfg, ClusteredDfg, Lir, ResourceLir, Edf): Dfg, Lir or Edf. The others stop with
// "internal error: entered unreachable code: <ldfg|cdfg|rlir> must be handled before here".
IrKind runtime_kind_of_level(std::size_t level);
// Whether a runtime loads the level at `level` (dfg, lir, edf).
bool is_runtime_level(std::size_t level);
// The level's kind name: "dfg", "ldfg", "cdfg", "lir", "rlir" or "edf".
std::string_view ir_level_name(std::size_t level);

class RuntimeIr {
 public:
  // Takes the value over; stops for the levels a runtime does not load.
  static RuntimeIr from_ir(container::VelmoraIR ir);

  IrKind kind() const { return kind_; }
  const container::VelmoraIR& ir() const { return ir_; }
  container::VelmoraIR into_ir() && { return std::move(ir_); }
  // The payload when it is of type `Payload`, else null.
  template <class Payload>
  const Payload* get_if() const {
    return std::get_if<Payload>(&ir_.value);
  }

 private:
  RuntimeIr(IrKind kind, container::VelmoraIR ir) : kind_(kind), ir_(std::move(ir)) {}

  IrKind kind_;
  container::VelmoraIR ir_;
};

}  // namespace npu::bridge
