/*
 * Runs the checks, printers and drawings on a record that has been read, and ends the process when
 * one of them throws. use_ir_value takes a container apart by level and passes its graphs,
 * operators and tensors to the narrower functions, which do their work inside guarded. An error
 * that a check returns is not a finding: format_result builds its message and drops it, and the
 * next step runs all the same. No state is kept between calls, but operators must come with the
 * tensor lookup of the container they belong to.
 */
#include "tests/fuzz/record_uses.h"

#include <fmt/format.h>

#include <exception>
#include <string>

#include "base/debug.h"
#include "base/panic.h"
#include "ir/verify/failure_report.h"
#include "ir/verify/verify_operator.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

namespace {

// Runs one use; a stop or any other exception ends the process with what was being done.
template <class Use>
void guarded(std::string_view target, std::string_view what, Use&& use) {
  // Handlers are tried in order, so a Panic is reported with its own message() even if it is a
  // std::exception too. As fail never returns, the first finding ends the run, with a line such as
  // "fuzz target lowered_records: the command checks stopped: ...".
  try {
    use();
  } catch (const base::Panic& stop) {
    fail(target, fmt::format("{} stopped: {}", what, stop.message()));
  } catch (const std::exception& e) {
    fail(target, fmt::format("{} threw: {}", what, e.what()));
  }
}

// A result's report is formatted in full, context and all, as a caller showing it would.
template <class R>
void format_result(const R& result) {
  // Call this inside guarded: building the message is itself under test, and a throw from it
  // should be reported with the step's name.
  if (!result) (void)result.error().message();
}

// The graphs held by a kind, drawn and checked like the outer one.
const ir::Graph* nested_graph(const ir::OperatorKind& kind) {
  // The pointer is borrowed from the kind and valid only as long as it; null means that the kind
  // holds no graph. RecordSeeds::held_records in ir_seeds.cc lists the same four kinds, so a new
  // graph-holding kind belongs in both.
  if (const auto* k = kind.get_if<ir::kind::SubGraph>()) return &k->inner.get();
  if (const auto* k = kind.get_if<ir::kind::Repeat>()) return &k->inner.get();
  if (const auto* k = kind.get_if<ir::kind::RepeatedContraction>()) return &k->inner.get();
  if (const auto* k = kind.get_if<ir::kind::RepeatOverSplit>()) return &k->inner.get();
  return nullptr;
}

void use_tensors(std::string_view target, const ir_common::TensorLikeMap& tensors) {
  guarded(target, "a tensor's printed forms", [&] {
    for (const auto& [index, tensor] : tensors.inner.map) {
      (void)fmt::format("{}", tensor);
      (void)base::debug_string(tensor);
    }
  });
}

}  // namespace

// Printing has a guard of its own and runs whatever verification reported, so the printers also
// meet operators that are not valid.
void use_operator(std::string_view target, const ir::Operator& op,
                  const ir_common::TensorLookup& tensors) {
  guarded(target, "operator verification", [&] {
    format_result(ir::wrap_verification_error(ir::verify_operator_kind(tensors, op), tensors, op));
  });
  guarded(target, "an operator's printed forms", [&] {
    (void)fmt::format("{}", op);
    (void)base::debug_string(op);
  });
}

void use_operators(std::string_view target, const ir::OperatorGroup& group,
                   const ir_common::TensorLookup& tensors) {
  for (const auto& [index, op] : group) use_operator(target, op, tensors);
}

void use_graph(std::string_view target, const ir::Graph& graph) {
  guarded(target, "Graph::verify", [&] { format_result(graph.verify()); });
  // The graph is the tensor lookup for its own operators. A nested graph is likewise checked
  // against itself, not against the outer graph.
  use_operators(target, graph.operators, graph);
  guarded(target, "the pretty printer", [&] {
    format_result(graph.pretty_print(false));
    format_result(graph.pretty_print(true));
  });
  guarded(target, "the graphviz writer", [&] {
    std::string out;
    graph.write_graphviz(out, "fuzz", "fuzz");
  });
  // Recurses outside any guard, so a finding in an inner graph carries the name of the inner step.
  // The depth follows the nesting in the input.
  for (const auto& [index, op] : graph.operators) {
    if (const ir::Graph* inner = nested_graph(op.option)) use_graph(target, *inner);
  }
}

void use_tensor_unit(std::string_view target, const tu::TensorUnit& unit) {
  guarded(target, "the tensor-unit checks", [&] {
    // The calls do not depend on each other: the derivations below run even on a unit that check()
    // rejects.
    format_result(unit.check());
    format_result(tu::tensor_unit_hang_check(unit.fetch_network, unit.global_adder_tree,
                                             unit.operation_unit));
    format_result(unit.input_count());
    format_result(unit.side_input_count());
  });
  guarded(target, "a tensor unit's printed forms", [&] {
    (void)base::debug_string(unit);
    (void)base::debug_string(unit, true);
  });
}

void use_command(std::string_view target, const ir::Command& command) {
  guarded(target, "the command checks", [&] {
    std::visit(
        [](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          // There is no final else, so a command without checks compiles to nothing here and goes
          // straight to its printed forms.
          if constexpr (std::is_same_v<C, ir::command::TuExec>) {
            format_result(c.inner.verify());
            format_result(c.inner.output_tensors());
            format_result(c.inner.output_element_type());
          } else if constexpr (std::is_same_v<C, ir::command::ParallelCopy>) {
            // Both values of the flag are tried, since the record alone does not settle which one
            // applies.
            format_result(c.inner.verify(false, 0));
            format_result(c.inner.verify(true, 0));
          } else if constexpr (std::is_same_v<C, ir::command::ParallelMemSet>) {
            for (const auto& entry : c.inner) {
              // An entry may be empty and must be tested before it is dereferenced.
              if (entry) format_result(entry->verify());
            }
          } else if constexpr (std::is_same_v<C, ir::command::StoTrf> ||
                               std::is_same_v<C, ir::command::StoVrf> ||
                               std::is_same_v<C, ir::command::StoTab>) {
            format_result(c.inner.verify());
          }
        },
        command.value);
  });
  guarded(target, "a command's printed forms", [&] {
    (void)fmt::format("{}", command);
    (void)base::debug_string(command);
    (void)base::debug_string(command, true);
  });
}

void use_ir_value(std::string_view target, const container::VelmoraIR& value) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, ir::Graph>) {
          use_graph(target, v);
        } else if constexpr (std::is_same_v<V, container::LoweredGraph>) {
          use_graph(target, v.graph);
        } else if constexpr (std::is_same_v<V, container::ClusteredGraph>) {
          use_tensors(target, v.tensors);
          // Each internal group has operators but no tensors, so all of them look theirs up in the
          // container's one map.
          for (const ir::OperatorGroup& group : v.internal_subgraphs) {
            use_operators(target, group, v.tensors);
          }
          use_operators(target, v.external_operators, v.tensors);
        } else if constexpr (std::is_same_v<V, container::Lir>) {
          use_tensors(target, v.tensors);
          for (const auto& execution : v.executions) {
            for (const ir::Operator& op : execution.instructions) {
              use_operator(target, op, v.tensors);
            }
          }
          use_operators(target, v.external_operators, v.tensors);
        } else if constexpr (std::is_same_v<V, container::EdfGraph>) {
          use_tensors(target, v.placeholders);
          for (const container::EdfNode& node : v.nodes) {
            if (const auto* cpu = std::get_if<container::edf_node_kind::Cpu>(&node.kind.value)) {
              // Wraps a copy of the program, as the node is const, and comes back through the Lir
              // branch, which does not recurse further.
              use_ir_value(target, container::VelmoraIR{cpu->program});
            }
          }
        }
      },
      value.value);
  std::visit([&](const auto& v) { use_printed_form(target, v); }, value.value);
}

// The std::function lets the use_printed_form template in the header reach guarded, which is local
// to this file.
void guard_printed_form(std::string_view target, const std::function<void()>& print) {
  guarded(target, "a record's printed form", print);
}

}  // namespace npu::fuzz
