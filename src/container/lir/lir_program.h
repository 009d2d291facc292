#pragma once
// LirProgram: the payload of the two LIR levels, one shape whose executions hold instructions of
// the level's type: operators at Lir, resource instructions at ResourceLir. The external compiler
// builds these; the system holds them, takes their tensor data out and puts it back, and writes
// them out again unchanged.
//
// JSON: every record an object with all its keys in declaration order; readers require every key
// and collect every failing field. A program's page maps are held ordered by tensor index, so one
// value always gives the same text.
//
// The forms of the two levels are compiled once, in lir_program.cc; this header only declares
// them.

#include <cstdint>
#include <map>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "container/dfg_payloads.h"
#include "container/lir/indexed_map.h"
#include "container/lir/resource_instruction.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::container {

// No relation between begin and end is required.
struct LifetimeRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;

  bool operator==(const LifetimeRange&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LifetimeRange>("LifetimeRange", field("begin", &LifetimeRange::begin),
                                 field("end", &LifetimeRange::end));
  }
};

struct ExecutionDebugInfo {
  std::vector<std::uint64_t> node_indices;

  bool operator==(const ExecutionDebugInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ExecutionDebugInfo>("ExecutionDebugInfo",
                                      field("node_indices", &ExecutionDebugInfo::node_indices));
  }
};

// One execution; I is ir::Operator or ResourceInstruction.
template <class I>
struct LirExecution {
  std::vector<I> instructions;
  std::vector<LifetimeRange> lifetimes;
  ExecutionDebugInfo debug_info;
  ExecutionAddressMap address_map;
  // Tensor index to that tensor's page map.
  std::map<std::uint64_t, IndexedMap> tensor_to_page_map;
  std::uint64_t base_physical_page = 0;
  std::vector<ir_common::TensorIndex> outputs;

  bool operator==(const LirExecution&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LirExecution>(
        "LirExecution", field("instructions", &LirExecution::instructions),
        field("lifetimes", &LirExecution::lifetimes),
        field("debug_info", &LirExecution::debug_info),
        field("address_map", &LirExecution::address_map),
        field("tensor_to_page_map", &LirExecution::tensor_to_page_map),
        field("base_physical_page", &LirExecution::base_physical_page),
        field("outputs", &LirExecution::outputs));
  }
};

template <class I>
struct LirProgram {
  ir_common::TensorLikeMap tensors;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  std::vector<ir_common::TensorIndex> dram_weight_tensors;
  TensorAddressMap<std::uint64_t> dram_address_map;
  std::vector<LirExecution<I>> executions;
  ir::OperatorGroup external_operators;

  // Tensors compare by their data's bytes.
  bool operator==(const LirProgram& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LirProgram>(
        "LirProgram", field("tensors", &LirProgram::tensors),
        field("inputs", &LirProgram::inputs), field("outputs", &LirProgram::outputs),
        field("dram_weight_tensors", &LirProgram::dram_weight_tensors),
        field("dram_address_map", &LirProgram::dram_address_map),
        field("executions", &LirProgram::executions),
        field("external_operators", &LirProgram::external_operators));
  }
};

// The payloads of the Lir and ResourceLir levels.
using Lir = LirProgram<ir::Operator>;
using ResourceLir = LirProgram<ResourceInstruction>;

extern template struct LirProgram<ir::Operator>;
extern template struct LirProgram<ResourceInstruction>;

NPU_DECLARE_FORMS(LirExecution<ir::Operator>)
NPU_DECLARE_FORMS(LirExecution<ResourceInstruction>)
NPU_DECLARE_FORMS(Lir)
NPU_DECLARE_FORMS(ResourceLir)

}  // namespace npu::container
