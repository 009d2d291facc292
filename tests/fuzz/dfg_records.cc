// Fuzz target of the DFG's JSON readers: the first byte picks the stored graph, an operator
// group or one operator (any of the kinds), the rest is the text. A text that reads must write a
// text that reads back to an equal value, and writing that again must give the same text.

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "tests/fuzz/record_selectors.h"
#include "tests/fuzz/round_trip.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "dfg_records";

}  // namespace

void dfg_records(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::string_view text = text_of(data + 1, size - 1);
  switch (record_of<DfgRecord>(data[0])) {
    case DfgRecord::Graph:
      return json_text_round_trip<ir::Graph>(kTarget, text);
    case DfgRecord::OperatorGroup:
      return json_text_round_trip<ir::OperatorGroup>(kTarget, text);
    default:
      return json_text_round_trip<ir::Operator>(kTarget, text);
  }
}

}  // namespace npu::fuzz
