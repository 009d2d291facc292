/*
 * Checks whether a kernel's write stage can be carried out, and supplies its JSON reader and table
 * rows. Write::verify runs its checks in a fixed order and returns the first failure: input axis
 * tags, then the axes of both sides, then the element types through commit_unit_converts. These
 * functions keep no state and only read the two descriptors.
 */
#include "ir/kernels/write.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/check.h"
#include "base/forms_impl.h"
#include "ir/kernels/messages.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type_conversions.h"

namespace npu::ir {

NPU_DEFINE_FORMS(Write)

base::Result<Write, base::FromValueError> Write::from_value(const base::JsonValue& value) {
  return base::from_value<Write>(value);
}

base::Result<bool> commit_unit_converts(const ir_common::ElementType& input,
                                        const ir_common::ElementType& output) {
  using ir_common::ElementKind;
  const ElementKind from = input.kind();
  const ElementKind to = output.kind();
  if (from == to) return true;
  auto one_of = [to](std::initializer_list<ElementKind> kinds) {
    return std::find(kinds.begin(), kinds.end(), to) != kinds.end();
  };
  // The table is one-way: Int32 may be stored as Int8, but Int8 as Int32 gives false. A kind
  // without a case converts only to itself, through the early return above.
  switch (from) {
    case ElementKind::Float32: {
      // Any output whose 32-bit lowering is Float32 is accepted; a lowering error leaves the
      // function here instead of turning into false.
      const ir_common::ElementType lowered = NPU_TRY(ir_common::lower_to_f32_or_i32(output));
      return lowered.kind() == ElementKind::Float32;
    }
    case ElementKind::RawInt32:
    case ElementKind::Int32:
      return one_of({ElementKind::RawInt32, ElementKind::Int32, ElementKind::Bool,
                     ElementKind::RawInt4, ElementKind::RawInt8, ElementKind::RawInt16,
                     ElementKind::Int8, ElementKind::Int4});
    case ElementKind::RawInt8:
      return to == ElementKind::Int8;
    case ElementKind::Int8:
      return to == ElementKind::RawInt8;
    case ElementKind::RawInt4:
      return to == ElementKind::Int4;
    case ElementKind::Int4:
      return to == ElementKind::RawInt4;
    case ElementKind::RawUint8:
      return to == ElementKind::Uint8;
    case ElementKind::Uint8:
      return to == ElementKind::RawUint8;
    default:
      return false;
  }
}

namespace {

// Sorting a filtered copy makes axis order and unit axes irrelevant: (a, 4), (b, 1), (c, 2) and
// (c, 2), (a, 4) give equal lists. Repeated entries are kept, so they must match in number too.
std::vector<ir_common::TagSize> sorted_non_trivial_axes(const std::vector<ir_common::TagSize>& axes) {
  std::vector<ir_common::TagSize> kept;
  std::copy_if(axes.begin(), axes.end(), std::back_inserter(kept),
               [](const ir_common::TagSize& entry) { return entry.size > 1; });
  std::sort(kept.begin(), kept.end());
  return kept;
}

}  // namespace

base::Status Write::verify() const {
  namespace msg = kernel_message;
  // Only input tags are tested here; the comparison below holds output axes larger than 1 to the
  // same tags.
  for (const ir_common::TagSize& entry : input_shape()) {
    if (!entry.tag.is<ir_common::axis_tag::LabelStride>()) {
      return base::ErrorReport(std::string(msg::kAxisTagNotLabelStride));
    }
  }
  const auto input_axes = sorted_non_trivial_axes(input_shape());
  const auto output_axes = sorted_non_trivial_axes(output_shape());
  if (input_axes != output_axes) {
    return base::equality_failed("", msg::kWriteAxesLeft, input_axes, msg::kWriteAxesRight,
                                 output_axes);
  }
  if (!NPU_TRY(commit_unit_converts(input.element_type, output.element_type))) {
    return base::ErrorReport(fmt::format(fmt::runtime(msg::kCommitConversion),
                                         input.element_type.to_string(),
                                         output.element_type.to_string()));
  }
  return {};
}

std::vector<base::TableRow> Write::to_rows() const {
  return {{"Write", ir_common::to_string(input)}, {"", ir_common::to_string(output)}};
}

}  // namespace npu::ir
