// The forms of PrimitiveOp: debug, JSON and reader from the variants' descriptions, compiled
// here once, and the display form that operator printing and verification reports embed.
#include "ir/ops/primitive_op.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <iterator>

#include "base/forms_impl.h"

namespace npu::ir {

// Display goes from the public overload through a visit of the held variant to one show_primitive
// overload, which appends to the caller's string without clearing it.
NPU_DEFINE_FORMS(PrimitiveOp)

void display(std::string& out, ReduceOpKind kind) { out += base::enum_name(kind); }

// The name is read from the held type's static describe(), so no field matters; infer_output_shape
// puts it in its error messages.
std::string_view PrimitiveOp::name() const {
  return std::visit([](const auto& op) { return std::decay_t<decltype(op)>::describe().name; },
                    value);
}

namespace {

namespace prim = primitive_op;

template <class... Args>
void put_primitive(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

// "None", or "Some(n)".
void put_optional(std::string& out, const std::optional<std::int64_t>& bound) {
  // This tests presence, not value: a bound of 0 prints Some(0).
  if (bound) {
    put_primitive(out, "Some({})", *bound);
  } else {
    out += "None";
  }
}

// A variant without fields, and Reshape, show the name alone.
template <class V>
void show_primitive(std::string& out, const V&) {
  // A variant with fields but no overload below also lands here, so its fields would be dropped
  // without a compile error.
  out += V::describe().name;
}
void show_primitive(std::string& out, const prim::Concat& v) {
  put_primitive(out, "Concat\n axis: {}", v.axis);
}
void show_primitive(std::string& out, const prim::Gather& v) {
  put_primitive(out, "Gather\n axis: {}, sparsity : ", v.axis);
  if (v.sparsity) {
    out += "Some(" + base::debug_string(*v.sparsity) + ")";
  } else {
    out += "None";
  }
}
void show_primitive(std::string& out, const prim::GatherElements& v) {
  put_primitive(out, "GatherElements\n axis: {}", v.axis);
}
void show_primitive(std::string& out, const prim::Pad& v) {
  out += "Pad(";
  ir_common::display(out, v.value);
  // Axis 1 with left 2 and right 3 ends in "axis: 1 (left:(2) + right(3))".
  put_primitive(out, ")\n axis: {} (left:({}) + right({}))", v.axis, v.left, v.right);
}
void show_primitive(std::string& out, const prim::Permute& v) {
  // An empty permutation prints "[]".
  put_primitive(out, "Permute\n[{}]", fmt::join(v.permutation, ", "));
}
void show_primitive(std::string& out, const prim::Scatter& v) {
  put_primitive(out, "Scatter\n axis: {}", v.axis);
}
void show_primitive(std::string& out, const prim::Reduce& v) {
  put_primitive(out, "Reduce with {}\n[{}]", base::enum_name(v.op_kind), fmt::join(v.axes, ", "));
}
void show_primitive(std::string& out, const prim::Slice& v) {
  // Bounds print as stored, negatives unresolved: start -1 without an end gives "start: Some(-1),
  // end: None".
  put_primitive(out, "Slice\n axis: {}, start: ", v.axis);
  put_optional(out, v.start);
  out += ", end: ";
  put_optional(out, v.end);
}
void show_primitive(std::string& out, const prim::Slide& v) {
  put_primitive(out, "Slide\n axis: {}, window: {}", v.axis, v.window);
}
void show_primitive(std::string& out, const prim::Stride& v) {
  put_primitive(out, "Stride\n axis: {}, step: {}", v.axis, v.step);
}
void show_primitive(std::string& out, const prim::Tile& v) {
  put_primitive(out, "Tile\n axis: {}, size: {}", v.axis, v.size);
}

}  // namespace

void display(std::string& out, const PrimitiveOp& op) {
  // Each overload must be declared above this lambda: the variants live in primitive_op, so
  // argument-dependent lookup would not find a later one here and the template would be chosen
  // instead.
  std::visit([&out](const auto& v) { show_primitive(out, v); }, op.value);
}

}  // namespace npu::ir
