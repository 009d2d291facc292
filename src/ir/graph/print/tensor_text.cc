/*
 * Builds a tensor's one-line description from the inside out: the sizes, the shape's name around
 * them, the element type, and the buffer length that picks the outer name. tensor_description
 * joins these pieces, and each of them can also be called alone. No function here keeps state, so
 * calls may come in any order.
 */
#include "ir/graph/print/tensor_text.h"

#include <fmt/format.h>

#include <iterator>
#include <vector>

#include "base/float_format.h"
#include "ir/graph/print/text_pieces.h"
#include "ir/graph/print/texts.h"
#include "ir_common/shapes/four_parts.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir {

namespace {

// The projection's parts joined by " | " (an empty part leaves nothing between separators),
// then its tail alignment in brackets, all in double quotes.
std::string quoted_projection_sizes(const ir_common::ProjectionShape& shape) {
  // Separators go by position, not by content: with an empty third part the text is "N=2 | C=4 |
  // | H=16 [32]", so a reader can still tell which part is empty.
  std::string out = "\"";
  bool first = true;
  for (const ir_common::AxesBase* part : ir_common::four_parts(shape)) {
    if (!first) out += " | ";
    first = false;
    out += axis_list_text(part->axes);
  }
  fmt::format_to(std::back_inserter(out), " [{}]\"", shape.tail_shape_alignment);
  return out;
}

std::string shape_sizes_text(const ir_common::TensorShape& shape) {
  // The projection test comes first, so such a shape gets its quoted form without to_sym_sizes
  // being asked.
  if (const auto* projection = shape.get_if<ir_common::ProjectionShape>()) {
    return quoted_projection_sizes(*projection);
  }
  if (auto sym_sizes = ir_common::to_sym_sizes(shape); sym_sizes.has_value()) {
    std::string out;
    for (std::size_t i = 0; i < sym_sizes->size(); ++i) {
      if (i != 0) out += ", ";
      out += (*sym_sizes)[i].to_string();
    }
    return out;
  }
  return fmt::format("{}", fmt::join(ir_common::sizes(shape), ", "));
}

}  // namespace

std::string_view tensor_kind_name(const ir_common::TensorLike& tensor) {
  return tensor.buffer.checked_len() != 0 ? print_texts::kBufferedTensor : print_texts::kTensor;
}

std::string shape_text(const ir_common::TensorShape& shape) {
  return fmt::format("{}({})", shape.kind_name(), shape_sizes_text(shape));
}

// A non-null quantization_info is what marks a type as quantised here. Axes 0 and 2 with four
// parameters, the first from -1 to 1, give "i8([AxisIndex(0), AxisIndex(2)], (-1, 1), 4)"; the
// ranges of the other three do not show.
std::string element_type_text(const ir_common::ElementType& element_type) {
  const ir_common::QuantizationInfo* info = element_type.quantization_info();
  if (info == nullptr) return std::string(element_type.name());
  std::string out(element_type.name());
  out += "([";
  for (std::size_t i = 0; i < info->axes.size(); ++i) {
    if (i != 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "AxisIndex({})", info->axes[i]);
  }
  out += "], (";
  if (info->quantization_parameters.empty()) {
    out += "none, none";
  } else {
    const ir_common::QuantizationParameter& first = info->quantization_parameters.front();
    base::append_display_f64(out, first.min);
    out += ", ";
    base::append_display_f64(out, first.max);
  }
  fmt::format_to(std::back_inserter(out), "), {})", info->quantization_parameters.size());
  return out;
}

std::string tensor_description(const ir_common::TensorLike& tensor) {
  return fmt::format("{}({}, {})", tensor_kind_name(tensor), shape_text(tensor.shape),
                     element_type_text(tensor.element_type));
}

}  // namespace npu::ir
