#pragma once
// The local vector reduce tree of the tensor unit: it reduces the stream behind the global adder
// tree in groups before cast compaction. A configuration record read from compiler replies; its
// output shape is what the whole-unit check compares with the stage behind it.

#include <array>
#include <cstdint>
#include <optional>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/common/context.h"
#include "tu/compute/dpe_modes.h"

namespace npu::tu {

// How the tree combines values; carried, not interpreted here.
enum class LvContractionMode { LvAdd, LvAddSat, LvMax, LvMin };
constexpr auto enum_names(LvContractionMode) {
  return std::array{"LvAdd", "LvAddSat", "LvMax", "LvMin"};
}

struct LocalVectorReduceTree {
  ir_common::BufferShape input_shape;
  // Carried, not interpreted here.
  ir_common::TaggedShape original_shape;
  // Of input and output alike.
  ir_common::ElementType element_type;
  LvContractionMode contraction_mode = LvContractionMode::LvAdd;
  // Absent: half of ve_max_access_width.
  std::optional<std::uint64_t> group_size;
  // Present: the single in-slice axis of the output.
  std::optional<std::uint64_t> acc_groups;
  // Present: the tree leaves the shape as it is.
  std::optional<FxpShiftRoundingMode> fxp_shift_rounding_mode;
  ExecutionContext context = ExecutionContext::main(false);
  ContextId context_id = ContextId::random();

  // The input unchanged under a rounding mode; otherwise the input with the in-slice axes
  // replaced by one untagged axis of acc_groups (none without it) and the tail by one untagged
  // axis of half the access width divided by the group size. Fails for a group size of 0, given
  // or defaulted.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const LocalVectorReduceTree&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using L = LocalVectorReduceTree;
    return record<L>("LocalVectorReduceTree", field("input_shape", &L::input_shape),
                     field("original_shape", &L::original_shape),
                     field("element_type", &L::element_type),
                     field("contraction_mode", &L::contraction_mode),
                     field("group_size", &L::group_size), field("acc_groups", &L::acc_groups),
                     field("fxp_shift_rounding_mode", &L::fxp_shift_rounding_mode),
                     field("context", &L::context), field("context_id", &L::context_id));
  }
};

void debug_fmt(base::DebugFormatter& f, const LocalVectorReduceTree& value);
void write_json(base::JsonWriter& w, const LocalVectorReduceTree& value);
// "group_size", "acc_groups" and "fxp_shift_rounding_mode" read null or a missing key as absent;
// a missing "context" or "context_id" reads Main without dual channel or Random, a null there is
// an error; every other key is required.
base::Result<LocalVectorReduceTree, base::FromValueError> read_json(
    const base::JsonValue& value, base::Tag<LocalVectorReduceTree>);

}  // namespace npu::tu
