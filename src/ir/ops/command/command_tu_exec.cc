/*
 * Prints one tensor-unit execution as text, following the data from fetch through the optional
 * stages to the commit and the context. Each helper appends to the same string and ends its own
 * last line, so the order of calls in display is the order of the output. Shapes and sizes are
 * derived while printing, and a failed derivation is written into the text instead of stopping it.
 */
#include "ir/ops/command/command_tu_exec.h"

#include <fmt/format.h>

#include <iterator>

#include "base/error_placeholder.h"
#include "base/forms_impl.h"

namespace npu::ir {
namespace {

// The value's debug form, or the error placeholder when it cannot be derived.
template <class T>
void append_tu_exec_derived(std::string& out, const base::Result<T>& derived) {
  if (derived.has_value()) {
    out += base::debug_string(*derived);
  } else {
    base::append_error_placeholder(out, derived.error());
  }
}

// Returns a reference into the given kind, which must outlive it. Whatever is not Base is taken as
// Multi, so a further alternative would make std::get throw.
const ir_common::AxesBase& tu_exec_fetch_projection(const tu::FetchSequencerKind& kind) {
  if (const auto* base = std::get_if<tu::fetch_sequencer_kind::Base>(&kind.value)) {
    return base->inner.sequencer.projection;
  }
  return std::get<tu::fetch_sequencer_kind::Multi>(kind.value).inner.projection;
}

void display_tu_exec_fetch(std::string& out, const tu::FetchUnit& fetch_unit) {
  const tu::FetchSequencerKind& sequencer = fetch_unit.fetch_sequencer;
  if (auto input = sequencer.input_shape(); input.has_value()) {
    out += base::debug_string(**input);
  } else {
    base::append_error_placeholder(out, input.error());
  }
  out += "\nfetch_sequencer: ";
  ir_common::display(out, tu_exec_fetch_projection(sequencer));
  out += "\nfetch_size: ";
  if (auto size = sequencer.fetch_size(); size.has_value()) {
    fmt::format_to(std::back_inserter(out), "{}", *size);
  } else {
    base::append_error_placeholder(out, size.error());
  }
  // The first break ends the fetch_size line and the second leaves an empty line before the
  // network block.
  out += "\n\nfetch_network:\n";
  tu::display(out, fetch_unit.fetch_network);
  out += '\n';
}

void display_tu_exec_commit(std::string& out, const CommitTo& commit_to) {
  if (const auto* sram = std::get_if<commit_to::Sram>(&commit_to.value)) {
    out += "commit_unit:\n";
    tu::display(out, sram->commit_unit);
    out += '\n';
  } else if (const auto* trf = std::get_if<commit_to::Trf>(&commit_to.value)) {
    out += "to Trf:\n";
    tu::display(out, trf->write_to_tensor_register_file);
    out += '\n';
  } else if (std::holds_alternative<commit_to::Vrf>(commit_to.value)) {
    out += "to Vrf\n";
  } else {
    // Reached for None, the one alternative left; a new destination would also print this unless
    // it gets its own branch.
    out += "All filtered\n";
  }
}

}  // namespace

void display(std::string& out, const CommandTuExec& command) {
  // A count of 1 is left out as the normal case, while 0 is still printed.
  if (command.num_exec != 1)
    fmt::format_to(std::back_inserter(out), "num_exec: {}\n", command.num_exec);
  if (!command.loop_axes.empty()) {
    out += "loop_axes: ";
    out += base::debug_string(command.loop_axes);
    out += '\n';
  }
  display_tu_exec_fetch(out, command.fetch_unit);
  // From here to the transpose engine, a stage that is absent prints nothing, not even its
  // heading.
  if (command.operation_unit) {
    out += "operation_unit:\n";
    append_tu_exec_derived(out, command.operation_unit->output_shape());
    out += '\n';
  }
  if (command.global_adder_tree) {
    out += "global_adder_tree:\n";
    append_tu_exec_derived(out, command.global_adder_tree->output_shape());
    out += '\n';
  }
  if (command.pass_op) {
    out += "ve_pass:\n";
    display(out, *command.pass_op);
    out += '\n';
  }
  if (command.cast_compaction) {
    out += "cast_compaction:\n";
    tu::display(out, *command.cast_compaction);
    out += '\n';
  }
  if (command.transpose_engine) {
    // The previous block has already ended its line, so the leading break puts an empty line
    // before this heading.
    out += "\ntranspose_engine:\n";
    tu::display(out, *command.transpose_engine);
    out += '\n';
  }
  // The commit and the context line are printed for every command, so the text ends with them
  // whichever stages are present.
  display_tu_exec_commit(out, command.commit_to);
  out += "context: ";
  tu::display(out, command.context);
  out += ", id: ";
  tu::display(out, command.context_id);
  out += '\n';
}

NPU_DEFINE_FORMS(CommitTo)
NPU_DEFINE_FORMS(CommandTuExec)

}  // namespace npu::ir
