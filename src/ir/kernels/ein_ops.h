#pragma once
// The einsum stage of a tensor kernel: the product of the first two reads, reduced along some
// of its axes on the dot-product engine. Owns the stage's check, the descriptor it delivers and
// its rows in the kernel's printed table.

#include <array>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/kernels/tensor_descriptor.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/display.h"

namespace npu::ir {

// How reduced elements combine. Also the `reduce_mode` of tensor-unit contractions.
enum class ReduceMode { Add, Max, Mul };
constexpr auto enum_names(ReduceMode) { return std::array{"Add", "Max", "Mul"}; }
// "+", ">" or "*".
void display(std::string& out, ReduceMode mode);
base::Result<ReduceMode, base::FromValueError> reduce_mode_from_value(const base::JsonValue& value);

struct Reduce {
  TensorDescriptor input;              // the product to reduce
  std::vector<ir_common::AxisTag> axes;  // reduced away, in this order
  ReduceMode mode = ReduceMode::Add;
  std::string source;  // shown as a comment in the printed table only

  // The input's shape without the reduced axes: each axis in turn removes the first remaining
  // entry with its tag; "invalid index" when none is left.
  base::Result<ir_common::TaggedShape> output_shape() const;

  static base::Result<Reduce, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const Reduce&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Reduce>("Reduce", field("input", &Reduce::input), field("axes", &Reduce::axes),
                          field("mode", &Reduce::mode), field("source", &Reduce::source));
  }
};
NPU_DECLARE_FORMS(Reduce)

struct EinOps {
  Reduce reduce;
  std::string mul_source;  // where the multiplication comes from; printed table only

  // What the dot-product engine can reduce: mode Add or Max, label-stride input axes, reduced
  // tags among them, and a Float32 or RawInt32 input. Repeated tags are not refused here.
  base::Status verify_reduce() const;
  // The reduced shape with the input's element type.
  base::Result<TensorDescriptor> output_descriptor() const;
  // The stage's rows of the kernel table, two cells each: "EinOps" with the input descriptor,
  // the mul source when there is one, and "reduce: " mode axes with the source as a comment.
  std::vector<base::TableRow> to_rows() const;

  static base::Result<EinOps, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const EinOps&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<EinOps>("EinOps", field("reduce", &EinOps::reduce),
                          field("mul_source", &EinOps::mul_source));
  }
};
NPU_DECLARE_FORMS(EinOps)

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::ReduceMode);
