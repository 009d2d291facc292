#pragma once
// One execution of the tensor unit (or a counted run of identical ones) as a chain of blocks:
// fetch, then the optional multiply, adder-tree, vector-engine pass, cast and transpose stages,
// then the commit to SRAM, to a register file or nowhere.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/display.h"
#include "tu/commit/cast_compaction.h"
#include "tu/commit/commit_unit.h"
#include "tu/commit/transpose_engine.h"
#include "tu/common/context.h"
#include "tu/compute/global_adder_tree.h"
#include "tu/fetch_unit/fetch_unit.h"
#include "tu/records/register_file_commits.h"
#include "tu/unit/tensor_unit.h"

namespace npu::ir {

namespace commit_to {
struct Sram {
  tu::CommitUnit commit_unit;
  bool operator==(const Sram&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Sram>("Sram", field("commit_unit", &Sram::commit_unit));
  }
};
struct Trf {
  tu::WriteToTensorRegisterFile write_to_tensor_register_file;
  bool operator==(const Trf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Trf>("Trf",
                       field("write_to_tensor_register_file", &Trf::write_to_tensor_register_file));
  }
};
struct Vrf {
  tu::WriteToVectorRegisterFile write_to_vector_register_file;
  bool operator==(const Vrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Vrf>("Vrf",
                       field("write_to_vector_register_file", &Vrf::write_to_vector_register_file));
  }
};
// The result is not committed.
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
}  // namespace commit_to

// Where an execution's result goes; stored as {"Sram": {"commit_unit": ...}}, ... or "None".
struct CommitTo {
  std::variant<commit_to::Sram, commit_to::Trf, commit_to::Vrf, commit_to::None> value;

  bool operator==(const CommitTo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<CommitTo>(field("value", &CommitTo::value));
  }
};
NPU_DECLARE_FORMS(CommitTo)

// The tensors an execution produces, in the order of the operator's declared outputs.
struct TuExecOutputTensors {
  std::optional<ir_common::TensorLike> main_output;
  // Always empty for a tensor-unit execution.
  std::vector<ir_common::TensorLike> vacc_outputs;
  std::optional<ir_common::TensorLike> branch_log_output;
};

struct CommandTuExec {
  tu::FetchUnit fetch_unit;
  std::optional<tu::OperationUnit> operation_unit;
  std::optional<tu::GlobalAdderTree> global_adder_tree;
  std::optional<VePass> pass_op;
  std::optional<tu::CastCompaction> cast_compaction;
  std::optional<tu::TransposeEngine> transpose_engine;
  CommitTo commit_to{commit_to::None{}};
  // The result of one execution.
  ir_common::MultiShape output_shape;
  tu::ExecutionContext context = tu::ExecutionContext::main(false);
  tu::ContextId context_id = tu::ContextId::random();
  // 1 for a single execution.
  std::uint64_t num_exec = 1;
  std::vector<ir_common::TagSize> loop_axes;
  bool fill_output_zero = false;

  // What the execution leaves behind: the main output (none when the pass keeps or drops its
  // result), no vacc output, and the pass's branch log when it writes one (tu_exec_outputs.cc).
  base::Result<TuExecOutputTensors> output_tensors() const;
  // The element type of the committed result, by commit destination.
  base::Result<ir_common::ElementType> output_element_type() const;
  // Every block takes the bytes its predecessor gives, channels, pass end and commit destination
  // agree, and all blocks run in one kind of context; the first failing rule (tu_exec_check.cc).
  base::Status verify() const;

  bool operator==(const CommandTuExec&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandTuExec;
    return record<C>("CommandTuExec", field("fetch_unit", &C::fetch_unit),
                     field("operation_unit", &C::operation_unit),
                     field("global_adder_tree", &C::global_adder_tree),
                     field("pass_op", &C::pass_op), field("cast_compaction", &C::cast_compaction),
                     field("transpose_engine", &C::transpose_engine),
                     field("commit_to", &C::commit_to), field("output_shape", &C::output_shape),
                     field("context", &C::context), field("context_id", &C::context_id),
                     field("num_exec", &C::num_exec), field("loop_axes", &C::loop_axes),
                     field("fill_output_zero", &C::fill_output_zero));
  }
};
NPU_DECLARE_FORMS(CommandTuExec)
// The blocks line by line, each line ending in a line break; a value that cannot be derived
// prints as an error placeholder and the lines after it follow.
void display(std::string& out, const CommandTuExec& command);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::CommandTuExec);
