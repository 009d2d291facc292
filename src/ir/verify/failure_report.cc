#include "ir/verify/failure_report.h"

#include <fmt/format.h>

#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "base/bounded_text.h"
#include "ir/verify/messages.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/checked_sizes.h"

namespace npu::ir {

namespace {

// A report quotes the operator and its tensors as they are, however large: an attribute list or a
// shape of a million items, an operator of a million operands. It shows the first tensors of each
// list and the first characters of each line; the header and the total count them all.
constexpr std::size_t kListedTensors = 16;
constexpr std::size_t kShownLine = 1000;

// `text` line by line, each line cut at kShownLine characters.
void append_bounded_lines(std::string& out, std::string_view text) {
  while (true) {
    const std::size_t end = text.find('\n');
    out += base::bounded_text(text.substr(0, end), kShownLine);
    if (end == std::string_view::npos) return;
    out += '\n';
    text.remove_prefix(end + 1);
  }
}

// Bytes a listed tensor occupies; a dynamic shape has no size to ask for and counts 0, and so
// does a shape from a record whose size cannot be counted.
std::uint64_t listed_bytes(const ir_common::TensorLike& tensor) {
  if (tensor.shape.get_if<ir_common::DynamicShape>() != nullptr ||
      tensor.shape.get_if<ir_common::DynamicStridedShape>() != nullptr) {
    return 0;
  }
  return ir_common::checked_memory_size_in_bytes(tensor.shape, tensor.element_type).value_or(0);
}

}  // namespace

void display(std::string& out, const TensorList& list) {
  auto it = std::back_inserter(out);
  fmt::format_to(it, "{} tensors: {}", list.label, list.indices.size());
  std::uint64_t total = 0;
  std::size_t listed = 0;
  for (const ir_common::TensorIndex index : list.indices) {
    const bool shown = listed++ < kListedTensors;
    auto found = list.tensors.try_get(index);
    if (!found) {
      if (shown) fmt::format_to(it, "\n  {} tensor {}: not found", list.label, index);
      continue;
    }
    const ir_common::TensorLike& tensor = *found.value();
    const std::uint64_t bytes = listed_bytes(tensor);
    total += bytes;  // an unsigned sum: wraps like the sizes it adds
    if (!shown) continue;
    std::string line = fmt::format("  {} tensor {}: ", list.label, index);
    display(line, tensor.shape);
    fmt::format_to(std::back_inserter(line), ", {} B, {}", bytes, tensor.element_type.to_string());
    std::string source = "  source: ";
    display(source, tensor.source);
    out += '\n';
    append_bounded_lines(out, line);
    out += '\n';
    append_bounded_lines(out, source);
  }
  if (listed > kListedTensors) {
    fmt::format_to(it, "\n  ... ({} more {} tensors)", listed - kListedTensors, list.label);
  }
  fmt::format_to(it, "\n  total bytes: {}", total);
}

void display(std::string& out, const OperatorWithTensors& value) {
  out += verify_messages::kVerificationFailed;
  std::string op_text;
  display(op_text, value.op);
  append_bounded_lines(out, op_text);
  out += '\n';
  // An operand list can only be formed for a well-formed operator; verification has refused a
  // CorvaneCommandSpec around another kind before, but its report still lists no operands.
  const OperatorKind& op_kind = value.op.option;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  if (!op_kind.is<kind::CorvaneCommandSpec>() ||
      op_kind.get_if<kind::CorvaneCommandSpec>()->inner.get().is<kind::CorvaneCommand>()) {
    inputs = op_kind.inputs();
    outputs = op_kind.outputs();
  }
  display(out, TensorList{inputs, value.tensors, "input"});
  out += '\n';
  display(out, TensorList{outputs, value.tensors, "output"});
}

base::Status wrap_verification_error(base::Status result, const ir_common::TensorLookup& tensors,
                                     const Operator& op) {
  return std::move(result).with_context([&] {
    std::string text;
    display(text, OperatorWithTensors{op, tensors});
    return text;
  });
}

}  // namespace npu::ir
