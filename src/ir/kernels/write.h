#pragma once
// The write stage of a tensor kernel: the value as it reaches the commit unit and as the commit
// unit stores it. Owns the stage's check (axes and the commit unit's type conversions), its rows
// in the kernel's printed table and its JSON reader.

#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/kernels/tensor_descriptor.h"

namespace npu::ir {

struct Write {
  TensorDescriptor input;
  TensorDescriptor output;

  const std::vector<ir_common::TagSize>& input_shape() const { return input.shape.inner; }
  const std::vector<ir_common::TagSize>& output_shape() const { return output.shape.inner; }

  // Label-stride input axes, the same (tag, size) axes larger than 1 on both sides in any order,
  // and a conversion the commit unit supports.
  base::Status verify() const;
  // "Write" with the input, then an empty cell with the output.
  std::vector<base::TableRow> to_rows() const;

  static base::Result<Write, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const Write&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Write>("Write", field("input", &Write::input), field("output", &Write::output));
  }
};
NPU_DECLARE_FORMS(Write)

// Whether the commit unit stores a value of `input` type as `output`; a Float32 input whose
// output type has no 32-bit lowering is that lowering's report.
base::Result<bool> commit_unit_converts(const ir_common::ElementType& input,
                                        const ir_common::ElementType& output);

}  // namespace npu::ir
