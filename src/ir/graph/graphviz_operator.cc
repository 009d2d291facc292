// The graphviz node of an operator: an HTML-like table whose rows are the input ports, the
// label, the tables of the program it holds and the output ports. Both port rows span the same
// number of columns, the least common multiple of the two operand counts.

#include "ir/graph/graphviz_operator.h"

#include <fmt/format.h>

#include "base/checked.h"
#include "base/hash.h"
#include "base/int_math.h"
#include "ir/graph/graph.h"
#include "ir/ops/command/command.h"
#include "ir/ops/primitive_op.h"
#include "utils/graphviz.h"

namespace npu::ir {

namespace {

// The variant number that gives primitive reshapes a colour of their own.
constexpr std::uint64_t kReshapeColourVariant = 31;

// The graph a composite kind holds, or null.
const Graph* graphviz_nested_graph(const OperatorKind& kind) {
  if (const auto* k = kind.get_if<kind::SubGraph>()) return &k->inner.get();
  if (const auto* k = kind.get_if<kind::Repeat>()) return &k->inner.get();
  if (const auto* k = kind.get_if<kind::RepeatedContraction>()) return &k->inner.get();
  if (const auto* k = kind.get_if<kind::RepeatOverSplit>()) return &k->inner.get();
  return nullptr;
}

std::string port_cells(std::string_view port, std::span<const ir_common::TensorIndex> operands,
                       std::uint64_t col_span, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i != 0) out += separator;
    fmt::format_to(std::back_inserter(out), "<TD colspan='{0}' PORT='{1}{2}'>{1}{2}</TD>", col_span,
                   port, i);
  }
  return out;
}

// The columns of the node: the least common multiple of the operand counts, so that both port
// rows fill the table; 1 when either count is 0.
std::uint64_t node_columns(std::uint64_t inputs, std::uint64_t outputs) {
  if (inputs == 0 || outputs == 0) return 1;
  return base::mul(inputs / base::gcd(inputs, outputs), outputs);
}

// The span of each port cell of a row of `count` cells (only asked for a row that has cells).
std::uint64_t port_span(std::uint64_t columns, std::size_t count) {
  return base::div(columns, std::uint64_t{count});
}

}  // namespace

std::string node_colour(std::uint64_t kind_position, std::optional<std::uint64_t> variant) {
  base::SipHasher13 hasher(0, 0);
  hasher.write_u64(kind_position);
  if (variant) hasher.write_u64(*variant);
  return fmt::format("#{:x}", static_cast<std::uint32_t>(hasher.finish()));
}

std::string node_colour(const OperatorKind& kind) {
  std::optional<std::uint64_t> variant;
  if (const auto* primitive = kind.get_if<kind::Primitive>()) {
    if (primitive->inner->is<primitive_op::Reshape>()) variant = kReshapeColourVariant;
  }
  // Each command kind gets a colour of its own.
  if (const auto* command = kind.get_if<kind::CorvaneCommand>()) {
    variant = command->inner->value.index();
  }
  return node_colour(kind.position(), variant);
}

std::string write_input_port_cells(std::span<const ir_common::TensorIndex> inputs,
                                   std::uint64_t col_span, std::string_view separator) {
  return port_cells("Input", inputs, col_span, separator);
}

std::string write_output_port_cells(std::span<const ir_common::TensorIndex> outputs,
                                    std::uint64_t col_span, std::string_view separator) {
  return port_cells("Output", outputs, col_span, separator);
}

void Operator::write_graphviz_node(std::string& out, OperatorIndex index, std::uint64_t byte_size,
                                   std::string_view node_name) const {
  if (const Graph* nested = graphviz_nested_graph(option)) {
    nested->write_graphviz(out, node_name, node_name);
  }
  const std::vector<ir_common::TensorIndex> inputs = option.inputs();
  const std::vector<ir_common::TensorIndex> outputs = option.outputs();
  const std::uint64_t columns = node_columns(inputs.size(), outputs.size());

  std::string input_row;
  if (!inputs.empty()) {
    input_row = "<TR>" + write_input_port_cells(inputs, port_span(columns, inputs.size()), "") +
                "</TR>";
  }
  std::string label = fmt::format("O{}] ", index.value);
  display(label, *this);
  label += '\n';

  auto sink = std::back_inserter(out);
  fmt::format_to(sink,
                 "{} [label=<\n        <TABLE BGCOLOR='{}' BORDER='0' CELLBORDER='1' "
                 "CELLSPACING='0'>\n        {}\n        <TR>\n        <TD colspan='{}'>{}</TD>\n"
                 "        </TR>\n",
                 node_name, node_colour(option), input_row, columns, utils::escape_html(label));
  for (base::TextTable& table : option.detail_tables()) {
    fmt::format_to(sink, "<TR><TD colspan='{}'>{}</TD></TR>\n", columns,
                   utils::table_to_html(std::move(table)));
  }
  // Graphviz refuses a row without cells, so an operator without outputs has no output row.
  if (!outputs.empty()) {
    fmt::format_to(sink, "<TR>{}</TR>",
                   write_output_port_cells(outputs, port_span(columns, outputs.size()), ""));
  }
  fmt::format_to(sink, "\n        </TABLE>\n  >\n  xlabel=\"{}B\"\n  shape=\"plaintext\"];\n\n",
                 byte_size);
}

}  // namespace npu::ir
