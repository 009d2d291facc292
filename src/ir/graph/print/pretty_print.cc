// The document and the bodies of the DFG text: Graph::pretty_print, Graph::print_body and the
// operator blocks.
#include "ir/graph/print/pretty_print.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <vector>

#include "base/panic.h"
#include "base/text_table.h"
#include "base/utf8.h"
#include "ir/graph/graph.h"
#include "ir/graph/print/boilerplate.h"
#include "ir/graph/print/label_width.h"
#include "ir/graph/print/operator_text.h"
#include "ir/graph/print/printing_order.h"
#include "ir/graph/print/tensor_text.h"
#include "ir/graph/print/text_pieces.h"
#include "ir/graph/print/texts.h"

namespace npu::ir {

namespace {

// Detailed arguments whose lengths add up to more than this go one per line.
constexpr std::size_t kOneLineArgumentsLimit = 50;
// With the blank after the header this makes nine columns, the same as the nine blanks that open
// the further lines in format_io_block; the two have to change together.
constexpr std::size_t kIoHeaderWidth = 8;

// Blanks on the right up to `width` characters (code points; the width counts bytes, which is the
// same for ASCII labels).
std::string padded_to(std::string text, std::uint64_t width) {
  // A label of one two-byte character padded to width 2 gets one blank. The comparison also keeps
  // the unsigned subtraction below from wrapping when the text is already wide enough.
  const std::size_t characters = base::text_width(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

std::string io_line(const Graph& graph, ir_common::TensorIndex tensor, std::uint64_t width,
                    const BodyPrintState& state) {
  // Descriptions are looked up, not built, here: print_body has to have stored those of the
  // graph's tensors before an operator block is printed.
  const auto description = state.descriptions.find(tensor);
  if (description == state.descriptions.end()) {
    base::panic(fmt::format("no tensor exists for {}", tensor.value));
  }
  return padded_to(tensor_label(graph, tensor), width) + " = " + description->second;
}

// The call's arguments: references in parentheses; detailed, each annotated with its origin and
// a SubGraph's own definition last, one per line when they are long.
std::string call_arguments(const Graph& graph, const std::vector<ir_common::TensorIndex>& inputs,
                           const std::string* sub_graph_title, bool detailed,
                           std::uint64_t body_level) {
  // The short form leaves the SubGraph's title out, although its number has been taken by then.
  if (!detailed) return "(" + join_tensor_refs(inputs) + ")";
  std::vector<std::string> items;
  items.reserve(inputs.size() + 1);
  std::size_t total_length = 0;
  for (const ir_common::TensorIndex input : inputs) {
    items.push_back(operand_text(input, tensor_source_text(graph.get(input).source)));
    // Lengths are in bytes and leave out the separators: items of 20, 15 and 15 add up to 50 and
    // stay on one line, one byte more breaks them up.
    total_length += items.back().size();
  }
  if (sub_graph_title != nullptr) {
    items.push_back(*sub_graph_title);
    total_length += items.back().size();
  }
  // A single argument stays on the call's line however long it is.
  if (items.size() > 1 && total_length > kOneLineArgumentsLimit) {
    // The items go one level deeper than the call, and the closing parenthesis returns to the
    // call's own level.
    return fmt::format("(\n{}\n{})", indent_lines(fmt::format("{}", fmt::join(items, ",\n")), body_level + 1),
                       indentation(body_level));
  }
  return fmt::format("({})", fmt::join(items, ", "));
}

// Comment lines describing the operator's tensors, the detailed attributes, and the assignment.
// An operator with neither inputs nor outputs shows only its name.
void print_operator_block(const Graph& graph, const Operator& op, BodyPrintState& state,
                          std::string& out, std::uint64_t body_level) {
  const std::string body_indentation = indentation(body_level);
  if (!op.name.empty()) fmt::format_to(std::back_inserter(out), "{}# {}\n", body_indentation, op.name);
  // Every SubGraph takes its number, so the calls name the definitions printed for them.
  std::string sub_graph_title;
  // The number is taken before the early return below. print_body prints a definition for every
  // SubGraph, even one without operands, so skipping the count for such an operator would shift
  // the numbers in all later calls.
  const bool is_sub_graph = op.option.is<kind::SubGraph>();
  if (is_sub_graph) {
    sub_graph_title = fmt::format(fmt::runtime(print_texts::kSubGraphTitle), state.subgraph_count);
    ++state.subgraph_count;
  }
  const std::vector<ir_common::TensorIndex> inputs = op.option.inputs();
  const std::vector<ir_common::TensorIndex> outputs = op.option.outputs();
  if (inputs.empty() && outputs.empty()) return;

  // At least one operand exists after the return above, so front() and subspan(1) are valid.
  // Inputs and outputs share one width, which lines up the "=" signs of both blocks.
  std::vector<ir_common::TensorIndex> operands = inputs;
  operands.insert(operands.end(), outputs.begin(), outputs.end());
  const std::uint64_t width = max_tensor_label_width(
      graph, graph.tensor_label_width(operands.front()),
      std::span<const ir_common::TensorIndex>(operands).subspan(1));
  out += indent_text(format_io_block(graph, print_texts::kInputLabel, inputs, width, state) + "\n" +
                         format_io_block(graph, print_texts::kOutputLabel, outputs, width, state),
                     body_level);
  out += '\n';

  const std::string arguments = call_arguments(graph, inputs, is_sub_graph ? &sub_graph_title : nullptr,
                                               state.detailed, body_level);
  if (state.detailed) {
    // The details go between the tensor comments and the assignment; an operator without any
    // leaves no blank line there.
    if (const std::optional<std::string> details = operator_details(op)) {
      out += indent_text(*details, body_level);
      out += '\n';
    }
  }
  fmt::format_to(std::back_inserter(out), "{}{} = {}{}\n\n", body_indentation,
                 format_tensor_tuple(outputs), operator_call_name(op), arguments);
}

}  // namespace

std::string format_io_block(const Graph& graph, std::string_view label,
                            std::span<const ir_common::TensorIndex> tensors, std::uint64_t width,
                            const BodyPrintState& state) {
  // The caller's width has no effect here, since there is no label to pad.
  if (tensors.empty()) return fmt::format("{}s: None", label);
  // One tensor takes the singular label with ":", several take "s:"; padding makes the first
  // tensor start in the same column in both cases.
  const std::string header =
      padded_to(std::string(label) + (tensors.size() == 1 ? ":" : "s:"), kIoHeaderWidth);
  std::string out = header + " " + io_line(graph, tensors.front(), width, state);
  for (const ir_common::TensorIndex tensor : tensors.subspan(1)) {
    out += "\n         ";
    out += io_line(graph, tensor, width, state);
  }
  return out;
}

// Writes one graph as a Python function: parameters, tensors with data, nested definitions,
// operator blocks and the return. The tensor loop has to run before the operator blocks, which
// read the descriptions it stores in `state`. Nested graphs are printed by recursion, so the call
// depth follows the depth of nesting.
void Graph::print_body(BodyPrintState& state, std::string& out, std::string_view title,
                       std::uint64_t level) const {
  const std::string def_indentation = indentation(level);
  const std::string body_indentation = indentation(level + 1);
  out += def_indentation + "def ";
  out += title;
  out += '(';
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    // Parameters are written by index, as in "t5", even when the tensor has a name.
    fmt::format_to(std::back_inserter(out), "{}t{}: {}", i == 0 ? "" : ", ", inputs[i].value,
                   print_texts::kInputClass);
  }
  out += "):\n";

  bool wrote_tensor_line = false;
  for (const auto& [index, tensor] : tensors.inner.map) {
    // Built for tensors without data too, since any of them may turn up in an operator's comment
    // block.
    std::string description = tensor_description(tensor);
    if (tensor.buffer.checked_len() != 0) {
      // The header waits for the first tensor with data, so a graph without one shows neither
      // header nor blank line.
      if (!wrote_tensor_line) out += body_indentation + std::string(print_texts::kTensorsHeader);
      wrote_tensor_line = true;
      out += body_indentation + tensor_label(*this, index) + " = " + description + "\n";
    }
    // The move comes last, because the line above still reads the description.
    state.descriptions.emplace(index, std::move(description));
  }
  if (wrote_tensor_line) out += '\n';
  out += body_indentation + std::string(print_texts::kOperatorsHeader);

  const std::vector<OperatorIndex> order = printing_order(*this);
  // A local count that runs ahead while state.subgraph_count stays put. The operator blocks later
  // advance the state over the same order, so the numbers agree: from 0, two SubGraphs are defined
  // as 0 and 1 and then called as 0 and 1.
  std::uint64_t sub_graph_number = state.subgraph_count;
  for (const OperatorIndex index : order) {
    const auto* sub_graph = operator_at(index).option.get_if<kind::SubGraph>();
    if (sub_graph == nullptr) continue;
    // Equal just for the first SubGraph found, as the local number grows after each definition;
    // the header is therefore written once.
    if (sub_graph_number == state.subgraph_count) {
      out += body_indentation + std::string(print_texts::kSubGraphsHeader);
    }
    // Tensor indices are the nested graph's own, so sharing `state` would mix up descriptions and
    // advance this graph's count. The detail setting is the one thing passed down.
    BodyPrintState nested;
    nested.detailed = state.detailed;
    sub_graph->inner.get().print_body(
        nested, out, fmt::format(fmt::runtime(print_texts::kSubGraphTitle), sub_graph_number),
        level + 1);
    out += '\n';
    ++sub_graph_number;
  }

  // A second pass over the same order, so every nested definition stands above the calls that name
  // it.
  for (const OperatorIndex index : order) {
    print_operator_block(*this, operator_at(index), state, out, level + 1);
  }
  out += body_indentation + "return " + format_tensor_tuple(outputs) + "\n";
}

base::Result<std::string> Graph::pretty_print(bool detailed) const {
  std::string out;
  ClassNameSet class_names;
  // The whole graph is walked for names before anything is printed, because the classes open the
  // text.
  collect_class_names(*this, class_names);
  print_boilerplate_classes(out, class_names);
  out += indent_text(print_texts::kQuantizedTypeNote, 0);
  out += '\n';
  BodyPrintState state;
  state.detailed = detailed;
  print_body(state, out, print_texts::kTopLevelTitle, 0);
  // Checked once on the finished text, which includes names taken from tensors and operators; a
  // bad byte anywhere gives an error in place of the text.
  if (!base::is_valid_utf8(out)) return base::make_error(std::string(print_texts::kNotUtf8));
  return out;
}

}  // namespace npu::ir
