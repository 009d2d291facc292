// The forms of vector-operation programs (compiled once here), the ids their instructions read
// and their structural check.
#include "ir/kernels/vector_ops.h"

#include <iterator>

#include "base/check.h"
#include "base/forms_impl.h"
#include "ir/kernels/messages.h"

namespace npu::ir {

NPU_DEFINE_FORMS(Operand)
NPU_DEFINE_FORMS(BranchInsts)
NPU_DEFINE_FORMS(Expr)
NPU_DEFINE_FORMS(Instruction)
NPU_DEFINE_FORMS(VectorOps)

bool BranchInsts::operator==(const BranchInsts& other) const {
  // Comparing the members needs the complete Expr and Instruction types, which are still only
  // forward-declared where the header declares BranchInsts.
  return expr == other.expr && insts == other.insts;
}

base::Result<DefId> Operand::tensor() const {
  if (const auto* tensor = std::get_if<operand::Tensor>(&value)) return tensor->id;
  return base::ErrorReport(std::string(kernel_message::kShouldBeTensor));
}

namespace {

void add_operand_read(std::set<DefId>& used, const Operand& operand,
                      const std::set<DefId>& defined) {
  if (const auto* tensor = std::get_if<operand::Tensor>(&operand.value)) {
    // Constants never reach this test, and an id read twice is kept once because `used` is a set.
    if (!defined.contains(tensor->id)) used.insert(tensor->id);
  }
}

// The ids a block reads from outside itself, given what is defined before it.
void add_block_reads(std::set<DefId>& used, const BranchInsts& block,
                     const std::set<DefId>& outer) {
  // Works on a copy, so definitions made in this block do not reach the caller's set or the
  // sibling block.
  std::set<DefId> defined = outer;
  for (const Instruction& inst : block.insts) {
    // Reads are collected before the instruction's own id is added, so an instruction that reads
    // the id it defines counts as reading it from outside.
    used.merge(inst.expr.used_tensors(defined));
    defined.insert(inst.def);
  }
  // The block's value comes last because it may read what the block defined. With "%5 = %1" in the
  // block and "%5" as its value, only 1 is added.
  used.merge(block.expr->used_tensors(defined));
}

}  // namespace

std::set<DefId> Expr::used_tensors(const std::set<DefId>& defined) const {
  std::set<DefId> used;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, expr::Binary>) {
          add_operand_read(used, e.lhs, defined);
          add_operand_read(used, e.rhs, defined);
        } else if constexpr (std::is_same_v<E, expr::Branch>) {
          // The condition's rhs is a constant under the type rules: it is not examined.
          add_operand_read(used, e.condition.lhs, defined);
          add_block_reads(used, e.true_branch, defined);
          add_block_reads(used, e.false_branch, defined);
        } else {
          // The remaining alternatives each have a single member named `operand`; one without it
          // would fail to compile here.
          add_operand_read(used, e.operand, defined);
        }
      },
      value);
  return used;
}

// Walks the program in order with a growing set of defined ids. For "%2 = %0" followed by "%3 =
// %2" the first step records 0 and defines 2, the second finds 2 defined, and the result is {0}.
std::vector<DefId> VectorOps::input_tensors() const {
  std::set<DefId> defined;
  std::set<DefId> used;
  for (const Instruction& inst : insts) {
    used.merge(inst.expr.used_tensors(defined));
    defined.insert(inst.def);
  }
  return {used.begin(), used.end()};
}

base::Status VectorOps::verify() const {
  std::vector<DefId> computed = input_tensors();
  // Vector equality also compares order, so inputs {1, 0} fail against a computed {0, 1}.
  if (inputs != computed) {
    return base::equality_failed("", kernel_message::kProgramInputsLeft, inputs,
                                 kernel_message::kProgramInputsRight, computed);
  }
  // An empty program with empty inputs passes the comparison above and is caught here; one that
  // still lists inputs already fails there.
  if (insts.empty()) return base::condition_failed(kernel_message::kProgramNotEmpty);
  return {};
}

std::vector<const DefId*> optional_program_inputs(
    const std::optional<base::ErasedBox<VectorOps>>& program) {
  std::vector<const DefId*> entries;
  if (program) {
    for (const DefId& id : (*program)->inputs) entries.push_back(&id);
  }
  return entries;
}

// Writing through these pointers changes `inputs` but not the operands in `insts`, so verify()
// fails if the two then disagree. The pointers dangle once the vector reallocates or the program
// is replaced.
std::vector<DefId*> optional_program_inputs_mut(std::optional<base::ErasedBox<VectorOps>>& program) {
  std::vector<DefId*> entries;
  if (program) {
    for (DefId& id : (*program)->inputs) entries.push_back(&id);
  }
  return entries;
}

std::vector<const DefId*> optional_program_inputs(const std::optional<VectorOps>& program) {
  std::vector<const DefId*> entries;
  if (program) {
    for (const DefId& id : program->inputs) entries.push_back(&id);
  }
  return entries;
}

std::vector<DefId*> optional_program_inputs_mut(std::optional<VectorOps>& program) {
  std::vector<DefId*> entries;
  if (program) {
    for (DefId& id : program->inputs) entries.push_back(&id);
  }
  return entries;
}

}  // namespace npu::ir
