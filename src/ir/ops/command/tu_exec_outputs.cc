// The tensors a tensor-unit execution is expected to produce: the operator's declared outputs are
// compared with them. The last node of the pass decides whether there is a main output at all;
// the commit destination decides its element type and memory.
#include <fmt/format.h>

#include <utility>
#include <variant>

#include "base/check.h"
#include "ir/ops/command/command_tu_exec.h"
#include "ir/ops/command/tu_exec_messages.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"

namespace npu::ir {
namespace {

namespace msg = tu_exec_message;
using ir_common::MemoryKind;
using ir_common::TensorLike;

// The pass's last node, when there is a pass with nodes.
const VePassNode* tu_exec_last_node(const CommandTuExec& command) {
  if (!command.pass_op || command.pass_op->nodes.empty()) return nullptr;
  return &command.pass_op->nodes.back();
}

// A local reduction that stores its result; `snoop` selects the store mode asked for.
bool tu_exec_stores_reduction(const VePassNode& node, bool snoop) {
  const auto* reduce = std::get_if<pass_op::LocalReduce>(&node.pass_op.value);
  if (reduce == nullptr || !reduce->store) return false;
  return (reduce->store_mode == VeStoreMode::Snoop) == snoop;
}

// A filter whose first branch lets no branch through.
bool tu_exec_filters_everything(const VePassNode& node) {
  if (!std::holds_alternative<pass_op::Filter>(node.pass_op.value) || node.branches.empty()) {
    return false;
  }
  const auto* bitmap =
      std::get_if<valid_branch::ValidBitmap>(&node.branches.front().valid_branch_ids.value);
  return bitmap != nullptr && bitmap->bitmap == 0;
}

MemoryKind tu_exec_commit_memory(const CommitTo& commit_to) {
  return std::visit(
      []<class C>(const C&) {
        if constexpr (std::is_same_v<C, commit_to::Trf>) {
          return MemoryKind::Trf;
        } else if constexpr (std::is_same_v<C, commit_to::Vrf>) {
          return MemoryKind::Vrf;
        } else {
          return MemoryKind::Sram;
        }
      },
      commit_to.value);
}

// The command's output shape; several executions stack along an "exec" axis in front of the
// in-slice axes.
base::Result<ir_common::MultiShape> tu_exec_main_shape(const CommandTuExec& command) {
  ir_common::MultiShape shape = command.output_shape;
  if (command.num_exec <= 1) return shape;
  if (!shape.shape.contains(ir_common::AxisClass::InSlice)) {
    NPU_BAIL(fmt::runtime(msg::kExecAxisWithoutInSlice), command.num_exec, command.output_shape);
  }
  NPU_TRY(ir_common::push_axis(
      shape, ir_common::AxisClass::InSlice, 0,
      ir_common::from_tag_size({ir_common::AxisTag::labelled("exec"), command.num_exec})));
  return shape;
}

base::Result<std::optional<TensorLike>> tu_exec_main_output(const CommandTuExec& command) {
  const VePassNode* last = tu_exec_last_node(command);
  if (last != nullptr) {
    if (tu_exec_filters_everything(*last) || tu_exec_stores_reduction(*last, /*snoop=*/false)) {
      return std::optional<TensorLike>();
    }
    if (std::holds_alternative<pass_op::WriteVrf>(last->pass_op.value)) {
      return command.pass_op->vrf_output();
    }
  }
  ir_common::MultiShape shape = NPU_TRY(tu_exec_main_shape(command));
  TensorLike tensor =
      TensorLike::from_multi_shape(std::move(shape), NPU_TRY(command.output_element_type()));
  const bool snooped = last != nullptr && tu_exec_stores_reduction(*last, /*snoop=*/true);
  tensor.buffer_type = snooped ? MemoryKind::VAcc : tu_exec_commit_memory(command.commit_to);
  return std::optional(std::move(tensor));
}

}  // namespace

base::Result<ir_common::ElementType> CommandTuExec::output_element_type() const {
  if (const auto* sram = std::get_if<commit_to::Sram>(&commit_to.value)) {
    return sram->commit_unit.output_element_type();
  }
  if (const auto* trf = std::get_if<commit_to::Trf>(&commit_to.value)) {
    return trf->write_to_tensor_register_file.write_to_register_file.element_type;
  }
  if (std::holds_alternative<commit_to::Vrf>(commit_to.value)) {
    if (!pass_op) return fetch_unit.fetch_network.element_type;
    return pass_op->effective_output_element_type().context(
        std::string(msg::kVrfElementTypeUnknown));
  }
  return fetch_unit.fetch_sequencer.output_element_type();
}

base::Result<TuExecOutputTensors> CommandTuExec::output_tensors() const {
  TuExecOutputTensors outputs;
  outputs.main_output = NPU_TRY(tu_exec_main_output(*this));
  if (pass_op && pass_op->write_log) {
    TensorLike log =
        TensorLike::from_shape(NPU_TRY(pass_op->output_buffer_shape()),
                               ir_common::ElementType(ir_common::ElementKind::RawInt4));
    log.buffer_type = MemoryKind::Vrf;
    outputs.branch_log_output = std::move(log);
  }
  return outputs;
}

}  // namespace npu::ir
