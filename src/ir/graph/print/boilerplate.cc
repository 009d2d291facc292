/*
 * Gathers the class names a graph's text needs and writes them as empty Python classes. Collecting
 * comes first and fills a set, which removes duplicates and fixes the printed order, so the order
 * in which graphs and operators are visited does not show.
 */
#include "ir/graph/print/boilerplate.h"

#include <vector>

#include "ir/graph/graph.h"
#include "ir/graph/print/operator_text.h"
#include "ir/graph/print/printing_order.h"
#include "ir/graph/print/text_pieces.h"
#include "ir/graph/print/texts.h"

namespace npu::ir {

namespace {

void add_tensor_class_names(const Graph& graph, ClassNameSet& names) {
  for (const auto& [index, tensor] : graph.tensors.inner.map) {
    // Tested before the data check, so a quantised tensor without data still adds its name.
    if (tensor.element_type.is_quantized()) names.emplace(print_texts::kAxisIndexClass);
    if (tensor.buffer.checked_len() == 0) continue;
    names.emplace(print_texts::kBufferedTensor);
    names.emplace(tensor.shape.kind_name());
    names.emplace(tensor.element_type.name());
  }
}

}  // namespace

void collect_class_names(const Graph& graph, ClassNameSet& names) {
  // The work list borrows the nested graphs by pointer; they have to stay in place until it is
  // empty.
  std::vector<const Graph*> pending = {&graph};
  while (!pending.empty()) {
    const Graph& current = *pending.back();
    pending.pop_back();
    add_tensor_class_names(current, names);
    for (const OperatorIndex index : printing_order(current)) {
      const Operator& op = current.operator_at(index);
      names.insert(operator_call_name(op));
      if (const auto* sub_graph = op.option.get_if<kind::SubGraph>()) {
        pending.push_back(&sub_graph->inner.get());
      }
    }
  }
}

void print_boilerplate_classes(std::string& out, const ClassNameSet& names) {
  out += indent_text(print_texts::kBoilerplateComment, 0);
  out += '\n';
  auto write_class = [&out](std::string_view name) {
    out += "class ";
    out += name;
    out += ":\n    pass\n";
  };
  for (const std::string& name : names) write_class(name);
  // Written outside the loop, so it comes last wherever it would sort.
  write_class(print_texts::kInputClass);
  out += '\n';
}

}  // namespace npu::ir
