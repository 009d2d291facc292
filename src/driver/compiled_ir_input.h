#pragma once
// Models that are compiled IR already: an object whose encapsulate() hands out a capsule holding
// an LIR, or bytes of an LIR container. compile finishes them to EDF with the external compiler
// and traces nothing.

#include <pybind11/pybind11.h>
#include <yaml-cpp/node/node.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "driver/compile_driver.h"
#include "driver/compiled_graph.h"
#include "driver/target_ir.h"

namespace npu::driver {

// The container bytes of the LIR that `model` is, or none for a model to trace (also a capsule
// that cannot be opened or holds another level: its value is dropped). An LIR with a target
// other than edf, bytes that are no container and bytes of another level raise ValueError.
std::optional<std::vector<std::uint8_t>> compiled_lir_of(pybind11::handle model, TargetIr target);

// The LIR compiled to EDF with the call's target NPU, switches and configuration; the result
// carries the call's dump_tag. A refused compile raises RuntimeError "fail to compile: ...", an
// answer that is no EDF RuntimeError "compile to edf doesn't result in edf" naming its level.
CompiledGraph compile_lir_capsule(const CompileRequest& request, std::optional<YAML::Node> config,
                                  std::vector<std::uint8_t> lir);

}  // namespace npu::driver
