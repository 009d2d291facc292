// Fuzz target of the DFG's JSON readers: the first byte picks the stored graph, an operator
// group or one operator (any of the kinds), the rest is the text. A text that reads must write a
// text that reads back to an equal value, and writing that again must give the same text. Then
// the value goes where a stored graph goes: verification, the printers and the graphviz writer
// (record_uses.h); a lone group or operator is verified against no tensors.

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "tests/fuzz/record_selectors.h"
#include "tests/fuzz/record_uses.h"
#include "tests/fuzz/round_trip.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "dfg_records";

}  // namespace

void dfg_records(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string_view text = text_of(data + 1, size - 1);
  const ir_common::TensorLikeMap no_tensors;
  switch (record_of<DfgRecord>(data[0])) {
    case DfgRecord::Graph:
      if (auto graph = json_text_round_trip<ir::Graph>(kTarget, text)) use_graph(kTarget, *graph);
      return;
    case DfgRecord::OperatorGroup:
      if (auto group = json_text_round_trip<ir::OperatorGroup>(kTarget, text)) {
        use_operators(kTarget, *group, no_tensors);
      }
      return;
    default:
      if (auto op = json_text_round_trip<ir::Operator>(kTarget, text)) {
        use_operator(kTarget, *op, no_tensors);
      }
      return;
  }
}

}  // namespace npu::fuzz
