// The table form of a multi-pass program, which the graph drawing shows under its operator.
// Like the pass listing it never fails: a program without pass contexts has no write rows, and a
// conversion that cannot be computed leaves out the rows that show it.

#include <algorithm>
#include <utility>

#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir {

namespace {

using TableRow3 = std::array<std::string, 3>;

// The rows converting the program's first reads from their SRAM layout into the pass's own.
void append_read_rows(std::vector<TableRow3>& rows, const VeMultiPass& program) {
  // Operands whose conversion has been listed, so a source read by several passes gets its rows
  // once.
  std::vector<MultiPassOperand> reported;
  for (const VePassWithContext& context : program.pass_contexts) {
    if (!context.input_shape) continue;
    // A copy, because prune_aliases edits its argument and the program is const. If pruning fails
    // the context is skipped, as the table has no way to report an error.
    ir_common::MultiShape pass_input = context.ve_pass.input_shape;
    if (ir_common::prune_aliases(pass_input).is_error()) continue;
    // Equal shapes need no conversion. Such an operand is not recorded, so a later context that
    // reads it in a differing shape still gets its rows.
    if (*context.input_shape == pass_input ||
        std::find(reported.begin(), reported.end(), context.lhs) != reported.end()) {
      continue;
    }
    reported.push_back(context.lhs);
    const std::string read = "Read " + ir_common::to_string(context.lhs);
    rows.push_back({read, "Sram", ir_common::to_string(*context.input_shape)});
    rows.push_back({read, "lhs", ir_common::to_string(pass_input)});
    rows.push_back({});
  }
}

// Without right-hand bindings the text is just lhs:Input0, say. Each binding then appends a comma,
// its register, a colon and its operand, in the order multi_pass_input_entries gives.
std::string inputs_text(const VePassWithContext& context) {
  std::string text = "lhs:" + ir_common::to_string(context.lhs);
  for (const auto& [reg, operand] :
       multi_pass_input_entries(context.rhs_map.vrfs, context.rhs_map.scalar_reg_srams)) {
    text += ", ";
    display(text, reg);
    text += ':';
    display(text, operand.get());
  }
  return text;
}

// The counter is the caller's and runs on from pass to pass: after a pass #0 with three nodes, the
// first node of pass #1 is listed as #4. Passes count from 0, nodes from 1.
void append_context_rows(std::vector<TableRow3>& rows, const VePassWithContext& context,
                         std::size_t position, std::uint64_t& node_counter) {
  const std::string pass_id = "#" + std::to_string(position);
  rows.push_back({});
  rows.push_back({pass_id, "Inputs", inputs_text(context)});
  // A bound branch log takes precedence over the pass's own branch declarations; with neither
  // there is no Branch row.
  if (context.branch_log) {
    rows.push_back({pass_id, "Branch", "Log " + ir_common::to_string(*context.branch_log)});
  } else if (std::holds_alternative<gen_branch::WithBranchDecls>(
                 context.ve_pass.gen_branch.value)) {
    rows.push_back({pass_id, "Branch", ir_common::to_string(context.ve_pass.gen_branch)});
  }
  for (const VePassNode& node : context.ve_pass.nodes) {
    ++node_counter;
    rows.push_back({pass_id, "#" + std::to_string(node_counter), ir_common::to_string(node)});
  }
  // The position is the number an Internal operand carries, so this cell matches the input text of
  // the passes that read the result.
  rows.push_back({pass_id, "Output", "Internal" + std::to_string(position)});
}

// The rows converting the last pass's result into the layout it is written back in.
void append_write_rows(std::vector<TableRow3>& rows, const VeMultiPass& program) {
  // Must come before back(), which is undefined on an empty vector.
  if (program.pass_contexts.empty()) return;
  const VePassWithContext& last = program.pass_contexts.back();
  if (!last.output_shape) return;
  // Taken from the nodes, not from the output shape the pass may state itself. An error has to be
  // ruled out before the result is dereferenced.
  const base::Result<ir_common::MultiShape> derived = last.ve_pass.derived_output_shape();
  if (derived.is_error() || *derived == *last.output_shape) return;
  rows.push_back({});
  rows.push_back({"Write", "lhs", ir_common::to_string(*derived)});
  rows.push_back({"Write", "Sram", ir_common::to_string(*last.output_shape)});
}

}  // namespace

std::vector<std::pair<VeRegister, std::reference_wrapper<const MultiPassOperand>>>
multi_pass_input_entries(const std::vector<MultiPassOperand>& vrfs,
                         const std::vector<MultiPassOperand>& scalar_reg_srams) {
  // The entries refer to elements of the caller's vectors, which must outlive them and not
  // reallocate meanwhile. Two vrfs and one scalar entry give vrf 0, vrf 1, scalar_reg_sram 0.
  std::vector<std::pair<VeRegister, std::reference_wrapper<const MultiPassOperand>>> entries;
  for (std::size_t k = 0; k < vrfs.size(); ++k) {
    entries.emplace_back(VeRegister::vrf(k), std::cref(vrfs[k]));
  }
  for (std::size_t k = 0; k < scalar_reg_srams.size(); ++k) {
    entries.emplace_back(VeRegister::scalar_reg_sram(k), std::cref(scalar_reg_srams[k]));
  }
  return entries;
}

std::vector<std::array<std::string, 3>> VeMultiPass::table_rows() const {
  std::vector<TableRow3> rows;
  append_read_rows(rows, *this);
  // Added unconditionally, so a program without pass contexts yields exactly this row.
  rows.push_back({"VePass", "Inst", ""});
  std::uint64_t node_counter = 0;
  for (std::size_t i = 0; i < pass_contexts.size(); ++i) {
    append_context_rows(rows, pass_contexts[i], i, node_counter);
  }
  append_write_rows(rows, *this);
  return rows;
}

base::TextTable VeMultiPass::to_table() const {
  base::TextTable table;
  table.style = base::TableStyle::simple();
  // The rows are a temporary that lives as long as the loop, so their cells can be moved out.
  for (TableRow3& row : table_rows()) {
    table.rows.push_back({std::move(row[0]), std::move(row[1]), std::move(row[2])});
  }
  return table;
}

std::string VeMultiPass::table() const { return to_table().render(); }

}  // namespace npu::ir
