#pragma once
// What the system does with a record after reading it, run by the record targets on every value
// that reads: checks (whose failures are reports, never stops), printed forms and drawings. A
// stop or an escaping exception in any of them is a finding; the results themselves are only
// formatted, whatever they say.

#include <functional>
#include <string_view>

#include "base/debug.h"

#include "container/velmora_ir.h"
#include "ir/graph/graph.h"
#include "ir/ops/command/command.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "ir_common/tensor/map.h"
#include "tu/unit/tensor_unit.h"

namespace npu::fuzz {

// Graph::verify, every operator's verification and failure report, both pretty printer forms and
// the graphviz drawing; nested graphs the same way.
void use_graph(std::string_view target, const ir::Graph& graph);
// Every operator of the group verified against the lookup, with its failure report and printed
// forms.
void use_operators(std::string_view target, const ir::OperatorGroup& group,
                   const ir_common::TensorLookup& tensors);
void use_operator(std::string_view target, const ir::Operator& op,
                  const ir_common::TensorLookup& tensors);
// The unit's checks and derivations and its printed forms.
void use_tensor_unit(std::string_view target, const tu::TensorUnit& unit);
// The command's own checks and derivations and its printed forms.
void use_command(std::string_view target, const ir::Command& command);
// Every graph, operator and tensor of an IR value of any level, and its debug form.
void use_ir_value(std::string_view target, const container::VelmoraIR& value);

// The debug form, compact and alternate.
void guard_printed_form(std::string_view target, const std::function<void()>& print);
template <class T>
void use_printed_form(std::string_view target, const T& value) {
  guard_printed_form(target, [&] {
    (void)base::debug_string(value);
    (void)base::debug_string(value, true);
  });
}

}  // namespace npu::fuzz
