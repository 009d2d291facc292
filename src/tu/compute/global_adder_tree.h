#pragma once
// The global adder tree of the tensor unit: it combines values across the trailing contraction
// axes of the partitioning, can promote in-slice axes into the partitioning places the
// contraction frees (all of them, or chosen ones), and can widen partitioning axes of its output.
// A configuration record read from compiler replies; its output shape is what the whole-unit
// check compares with the stage behind it. Broken record contents are error reports.

#include <array>
#include <cstdint>
#include <tuple>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/common/context.h"

namespace npu::tu {

// The combining operation; carried, not interpreted here.
enum class GatContractionMode { GatAdd, GatMax, GatMin, GatMul, GatAddSat };
constexpr auto enum_names(GatContractionMode) {
  return std::array{"GatAdd", "GatMax", "GatMin", "GatMul", "GatAddSat"};
}

namespace promotion_info {
// Promoted axes take the freed contraction places in promotion order.
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// Promoted axis i lands at partitioning position destinations[i]; the contraction axes at the
// other positions stay.
struct PartialBroadcast {
  std::vector<std::uint64_t> destinations;
  bool operator==(const PartialBroadcast&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PartialBroadcast>("PartialBroadcast",
                                    field("destinations", &PartialBroadcast::destinations));
  }
};
}  // namespace promotion_info

struct PromotionInfo {
  std::variant<promotion_info::None, promotion_info::PartialBroadcast> value;

  bool operator==(const PromotionInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<PromotionInfo>(field("value", &PromotionInfo::value));
  }
};
NPU_DECLARE_FORMS(PromotionInfo)

namespace gat_valid_count {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct OriginalShape {
  ir_common::TaggedShape shape;
  bool operator==(const OriginalShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<OriginalShape>("OriginalShape", field("shape", &OriginalShape::shape));
  }
};
}  // namespace gat_valid_count

// Carried, not interpreted here.
struct GatValidCount {
  std::variant<gat_valid_count::None, gat_valid_count::OriginalShape> value;

  bool operator==(const GatValidCount&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<GatValidCount>(field("value", &GatValidCount::value));
  }
};
NPU_DECLARE_FORMS(GatValidCount)

// A partitioning axis of the output, by tag, widened by the sum of the two amounts.
using GatOutputPadding = std::tuple<ir_common::AxisTag, std::uint64_t, std::uint64_t>;

struct GlobalAdderTree {
  ir_common::BufferShape input_shape;
  // Of input and output alike.
  ir_common::ElementType element_type;
  GatContractionMode contraction_mode = GatContractionMode::GatAdd;
  // How many trailing partitioning axes are contracted.
  std::uint64_t num_contraction_axes = 0;
  // Indices into the input's in-slice axes; may repeat.
  std::vector<std::uint64_t> promoted_axes;
  std::vector<GatOutputPadding> output_padding;
  PromotionInfo promotion_info;
  GatValidCount valid_count;
  ExecutionContext context = ExecutionContext::main(false);
  ContextId context_id = ContextId::random();

  // The input with its contraction axes removed, the kept contraction axes and the promoted
  // in-slice axes appended to the partitioning in position order (promotion order when the
  // contraction spans more axes than the partitioning has), the promoted axes removed from the
  // slice, and the padding applied to the first partitioning axis of each tag. Fails for a
  // promoted index past the in-slice axes and for a padding tag no partitioning axis carries.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const GlobalAdderTree&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using G = GlobalAdderTree;
    return record<G>(
        "GlobalAdderTree", field("input_shape", &G::input_shape),
        field("element_type", &G::element_type), field("contraction_mode", &G::contraction_mode),
        field("num_contraction_axes", &G::num_contraction_axes),
        field("promoted_axes", &G::promoted_axes), field("output_padding", &G::output_padding),
        field("promotion_info", &G::promotion_info), field("valid_count", &G::valid_count),
        field("context", &G::context), field("context_id", &G::context_id));
  }
};

void debug_fmt(base::DebugFormatter& f, const GlobalAdderTree& value);
void write_json(base::JsonWriter& w, const GlobalAdderTree& value);
// "output_padding", "promotion_info", "valid_count", "context" and "context_id" may be missing
// (empty, None, None, Main without dual channel, Random); every other key is required.
base::Result<GlobalAdderTree, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<GlobalAdderTree>);

}  // namespace npu::tu
