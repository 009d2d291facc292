/*
 * Renders one tensor as a graphviz box statement and works out the role shown in it. The two
 * public functions meet through the caller: graph_tensor_role looks the tensor up in the graph's
 * lists, and write_tensor_node takes the role it is given without seeing the graph. The node is
 * appended in pieces to the caller's string, and one byte count feeds both the register-file line
 * and the outer label.
 */
#include "ir/graph/graphviz_tensor.h"

#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "base/checked.h"
#include "base/float_format.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir_common/tensor/checked_sizes.h"

namespace npu::ir {

namespace {

using ir_common::TensorIoPositions;

bool has_dynamic_shape(const ir_common::TensorShape& shape) {
  return shape.get_if<ir_common::DynamicShape>() != nullptr ||
         shape.get_if<ir_common::DynamicStridedShape>() != nullptr;
}

// The tensor's bytes in memory; a dynamic shape has no static size and counts as 0, and so does
// a shape from a record whose size cannot be counted.
std::uint64_t tensor_node_bytes(const ir_common::TensorLike& tensor) {
  if (has_dynamic_shape(tensor.shape)) return 0;
  return ir_common::checked_memory_size_in_bytes(tensor.shape, tensor.element_type).value_or(0);
}

// "trf effective usage: <bytes> / <capacity> (<percent>%)\l" for a register-file tensor.
void append_register_file_usage(std::string& out, std::uint64_t bytes) {
  const config::Config& config = config::global_config();
  // The factors are widened to 64 bits first, so the product is not formed in a narrower type.
  const std::uint64_t capacity =
      base::mul(base::mul(std::uint64_t{config.num_slices}, std::uint64_t{config.register_file_size}),
                std::uint64_t{config.num_clusters});
  // An empty register file gives the floating-point quotient's own answers, without dividing.
  double percent = std::numeric_limits<double>::quiet_NaN();
  // 512 bytes of a capacity of 2048 give 25; with capacity 0, 0 bytes leave NaN and any other
  // count gives infinity.
  if (capacity != 0) {
    percent = static_cast<double>(bytes) / static_cast<double>(capacity) * 100.0;
  } else if (bytes != 0) {
    percent = std::numeric_limits<double>::infinity();
  }
  fmt::format_to(std::back_inserter(out), "trf effective usage: {} / {} ({}%)\\l",
                 ir_common::format_thousands(bytes), ir_common::format_thousands(capacity),
                 base::display_f64(percent));
}

}  // namespace

TensorIoPositions graph_tensor_role(const Graph& graph, ir_common::TensorIndex tensor) {
  // Inputs and outputs take precedence: a tensor that is listed there and among the hidden outputs
  // keeps the role found here.
  TensorIoPositions role = ir_common::find_tensor_positions(graph.inputs, graph.outputs, tensor);
  if (!std::holds_alternative<ir_common::tensor_io::None>(role.value)) return role;
  // The hidden outputs are passed in the place of the inputs, with no outputs, so a hit comes back
  // as In; its positions are then rewrapped as HiddenOut.
  TensorIoPositions hidden = ir_common::find_tensor_positions(graph.hidden_outputs, {}, tensor);
  if (auto* at = std::get_if<ir_common::tensor_io::In>(&hidden.value)) {
    return {ir_common::tensor_io::HiddenOut{std::move(at->positions)}};
  }
  return role;
}

void write_tensor_node(std::string& out, std::string_view node_name, ir_common::TensorIndex index,
                       const ir_common::TensorLike& tensor, const TensorIoPositions& role) {
  const bool has_role = !std::holds_alternative<ir_common::tensor_io::None>(role.value);
  const std::uint64_t bytes = tensor_node_bytes(tensor);
  std::string printed;
  display(printed, tensor);

  auto sink = std::back_inserter(out);
  fmt::format_to(sink, "{} [label=\"T{}] {}  \\l{}", node_name, index.value, to_string(role),
                 ir_common::escape_graphviz_label(printed));
  // The label's quote is still open here, so this line has to be appended before the next format
  // closes it. Mixing `out` and `sink` is fine: a back_insert_iterator refers to the string, not
  // to a position in it.
  if (tensor.buffer_type == ir_common::MemoryKind::Trf) append_register_file_usage(out, bytes);
  fmt::format_to(sink,
                 "\"\n  xlabel=\"{0} B / {0} B\"\n  shape=\"box\"\n  style=\"filled, {1}\"\n"
                 "  fillcolor=\"{2}\"];\n\n",
                 bytes, has_role ? "bold" : "", tensor.buffer.size() > 0 ? "Snow3" : "Snow1");
}

}  // namespace npu::ir
