#pragma once
// The commands that move no data through the tensor unit: a concatenation along one axis and a
// command that only spends cycles and declares an output.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "tu/common/context.h"

namespace npu::ir {

struct CommandConcat {
  ir_common::BufferShape output_shape;
  ir_common::ElementType element_type;
  // The axis the inputs are joined along, and each input's offset on it.
  ir_common::AxisIndex axis;
  std::vector<std::uint64_t> offsets;

  bool operator==(const CommandConcat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandConcat;
    return record<C>("CommandConcat", field("output_shape", &C::output_shape),
                     field("element_type", &C::element_type), field("axis", &C::axis),
                     field("offsets", &C::offsets));
  }
};
NPU_DECLARE_FORMS(CommandConcat)
// "axis: N\noffsets: [a, b]", without a final line break.
void display(std::string& out, const CommandConcat& concat);

struct CommandVoid {
  std::uint64_t num_cycle = 0;
  ir_common::ProjectionShape output_shape;
  ir_common::MemoryKind output_buffer_type = ir_common::MemoryKind::Sram;
  ir_common::ElementType output_element_type;
  tu::ExecutionContext execution_context = tu::ExecutionContext::main(false);

  bool operator==(const CommandVoid&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandVoid;
    return record<C>("CommandVoid", field("num_cycle", &C::num_cycle),
                     field("output_shape", &C::output_shape),
                     field("output_buffer_type", &C::output_buffer_type),
                     field("output_element_type", &C::output_element_type),
                     field("execution_context", &C::execution_context));
  }
};
NPU_DECLARE_FORMS(CommandVoid)

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::CommandConcat);
