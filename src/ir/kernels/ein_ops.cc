/*
 * Checks a reduction for the dot-product engine, works out the descriptor it delivers and prints
 * it as table rows. The shape comes from striking the reduced axes out of the input's shape, while
 * the element type passes through unchanged. The check and the shape calculation do not call each
 * other, so success in one says nothing about the other.
 */
#include "ir/kernels/ein_ops.h"

#include <algorithm>

#include "base/forms_impl.h"
#include "ir/kernels/messages.h"

namespace npu::ir {

void display(std::string& out, ReduceMode mode) {
  switch (mode) {
    case ReduceMode::Add:
      out += '+';
      return;
    case ReduceMode::Max:
      out += '>';
      return;
    case ReduceMode::Mul:
      out += '*';
      return;
  }
}

base::Result<ReduceMode, base::FromValueError> reduce_mode_from_value(
    const base::JsonValue& value) {
  return base::from_value<ReduceMode>(value);
}

// Strikes axes from a copy, so the input stays as it is. With sizes a:2, b:3, b:4 and axes [b],
// a:2 and b:4 remain; a second b would remove b:4 and a third would fail.
base::Result<ir_common::TaggedShape> Reduce::output_shape() const {
  std::vector<ir_common::TagSize> remaining = input.shape.inner;
  for (const ir_common::AxisTag& axis : axes) {
    auto found = std::find_if(remaining.begin(), remaining.end(),
                              [&](const ir_common::TagSize& entry) { return entry.tag == axis; });
    if (found == remaining.end()) return base::ErrorReport(std::string(kernel_message::kInvalidIndex));
    remaining.erase(found);
  }
  return ir_common::TaggedShape{std::move(remaining)};
}

base::Result<Reduce, base::FromValueError> Reduce::from_value(const base::JsonValue& value) {
  return base::from_value<Reduce>(value);
}

NPU_DEFINE_FORMS(Reduce)

base::Status EinOps::verify_reduce() const {
  // Mul can be read and printed but is refused here.
  if (reduce.mode != ReduceMode::Add && reduce.mode != ReduceMode::Max) {
    return base::ErrorReport(std::string(kernel_message::kDpeReduceMode));
  }
  const auto& entries = reduce.input.shape.inner;
  // Covers every input axis, not only the reduced ones.
  for (const ir_common::TagSize& entry : entries) {
    if (!entry.tag.is<ir_common::axis_tag::LabelStride>()) {
      return base::ErrorReport(std::string(kernel_message::kAxisTagNotLabelStride));
    }
  }
  for (const ir_common::AxisTag& axis : reduce.axes) {
    // Searches the full input shape, which does not shrink: axes [b, b] over a single b pass here,
    // while output_shape reports an invalid index.
    bool exists = std::any_of(entries.begin(), entries.end(),
                              [&](const ir_common::TagSize& entry) { return entry.tag == axis; });
    if (!exists) return base::ErrorReport(std::string(kernel_message::kReducedTagsMissing));
  }
  auto kind = reduce.input.element_type.kind();
  if (kind != ir_common::ElementKind::Float32 && kind != ir_common::ElementKind::RawInt32) {
    return base::ErrorReport(std::string(kernel_message::kReduceElementType));
  }
  return {};
}

base::Result<TensorDescriptor> EinOps::output_descriptor() const {
  auto shape = reduce.output_shape();
  if (shape.is_error()) return std::move(shape).error();
  return TensorDescriptor{std::move(shape).value(), reduce.input.element_type};
}

// Rows after the first leave their first cell empty, so they read as a continuation of "EinOps".
std::vector<base::TableRow> EinOps::to_rows() const {
  std::vector<base::TableRow> rows;
  rows.push_back({"EinOps", ir_common::to_string(reduce.input)});
  if (!mul_source.empty()) rows.push_back({"", "(mul source: " + mul_source + ")"});
  std::string text = "reduce: ";
  display(text, reduce.mode);
  text += ' ';
  ir_common::display_joined(text, reduce.axes, ", ");
  if (!reduce.source.empty()) {
    text += "      // ";
    text += reduce.source;
  }
  rows.push_back({"", std::move(text)});
  return rows;
}

base::Result<EinOps, base::FromValueError> EinOps::from_value(const base::JsonValue& value) {
  return base::from_value<EinOps>(value);
}

NPU_DEFINE_FORMS(EinOps)

}  // namespace npu::ir
