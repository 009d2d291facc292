#include "tu/compute/global_adder_tree.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/compute/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(PromotionInfo)
NPU_DEFINE_FORMS(GatValidCount)

namespace {

using ir_common::TagSize;
namespace msg = compute_message;

// A partitioning axis of the output with the position that orders it.
struct GatPlacedAxis {
  // Signed: with more contraction axes than partitioning axes the promotion positions start
  // below 0.
  std::int64_t position = 0;
  TagSize axis;
};

base::Result<TagSize> gat_promoted_axis(const std::vector<TagSize>& in_slice, std::uint64_t index) {
  if (index >= in_slice.size()) {
    NPU_BAIL(fmt::runtime(msg::kPromotedAxisPastSlice), index, base::dbg(in_slice));
  }
  return in_slice[index];
}

// Steps 3 and 4: the kept contraction axes and the promoted axes, each with its position.
base::Result<std::vector<GatPlacedAxis>> gat_placed_axes(const GlobalAdderTree& tree) {
  const std::vector<TagSize>& partitioning = tree.input_shape.partitioning_shape.inner;
  const std::vector<TagSize>& in_slice = tree.input_shape.in_slice_shape.inner;
  const auto p = static_cast<std::int64_t>(partitioning.size());
  // Saturated: a count beyond the signed range contracts more axes than any shape has.
  const auto n =
      static_cast<std::int64_t>(std::min<std::uint64_t>(tree.num_contraction_axes, INT64_MAX / 2));
  const std::int64_t s = p - n;
  const auto* partial = std::get_if<promotion_info::PartialBroadcast>(&tree.promotion_info.value);

  std::vector<GatPlacedAxis> placed;
  const bool promotes_or_pads = !tree.promoted_axes.empty() || !tree.output_padding.empty();
  // With more contraction axes than partitioning axes none is removed, so none is kept either.
  for (std::int64_t k = s < 0 ? p : s; k < p; ++k) {
    const bool kept = !promotes_or_pads ||
                      (partial != nullptr &&
                       std::find(partial->destinations.begin(), partial->destinations.end(),
                                 static_cast<std::uint64_t>(k)) == partial->destinations.end());
    if (kept) placed.push_back({k, partitioning[static_cast<std::size_t>(k)]});
  }
  if (partial == nullptr) {
    for (std::size_t i = 0; i < tree.promoted_axes.size(); ++i) {
      placed.push_back({s + static_cast<std::int64_t>(i),
                        NPU_TRY(gat_promoted_axis(in_slice, tree.promoted_axes[i]))});
    }
  } else {
    const std::size_t count = std::min(partial->destinations.size(), tree.promoted_axes.size());
    for (std::size_t i = 0; i < count; ++i) {
      // Destinations past the signed range order behind every real position.
      const auto position =
          static_cast<std::int64_t>(std::min<std::uint64_t>(partial->destinations[i], INT64_MAX));
      placed.push_back({position, NPU_TRY(gat_promoted_axis(in_slice, tree.promoted_axes[i]))});
    }
  }
  // Stable: equal positions and equal axes keep their order, which is then immaterial.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const GatPlacedAxis& a, const GatPlacedAxis& b) {
                     if (a.position != b.position) return a.position < b.position;
                     return a.axis < b.axis;
                   });
  return placed;
}

// Step 7: removes every promoted index, the highest first, so that each names the axis it names
// in the list left by the removals before it.
base::Status gat_remove_promoted(std::vector<TagSize>& in_slice,
                                 std::vector<std::uint64_t> promoted) {
  std::sort(promoted.begin(), promoted.end(), std::greater<>());
  for (std::uint64_t index : promoted) {
    if (index >= in_slice.size()) {
      NPU_BAIL(fmt::runtime(msg::kPromotedAxisPastSlice), index, base::dbg(in_slice));
    }
    in_slice.erase(in_slice.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return {};
}

}  // namespace

base::Result<ir_common::BufferShape> GlobalAdderTree::output_shape() const {
  ir_common::BufferShape out = input_shape;
  std::vector<TagSize>& partitioning = out.partitioning_shape.inner;
  if (num_contraction_axes <= partitioning.size()) {
    partitioning.resize(partitioning.size() - num_contraction_axes);
  }
  for (GatPlacedAxis& placed : NPU_TRY(gat_placed_axes(*this))) {
    partitioning.push_back(std::move(placed.axis));
  }
  NPU_TRY(gat_remove_promoted(out.in_slice_shape.inner, promoted_axes));
  for (const auto& [tag, before, after] : output_padding) {
    auto target = std::find_if(partitioning.begin(), partitioning.end(),
                               [&](const TagSize& axis) { return axis.tag == tag; });
    if (target == partitioning.end()) {
      NPU_BAIL(fmt::runtime(msg::kNoPaddingTarget), tag, out.partitioning_shape);
    }
    std::optional<std::uint64_t> size = base::try_add(target->size, before);
    if (size) size = base::try_add(*size, after);
    if (!size) NPU_BAIL(fmt::runtime(msg::kPaddingOverflow), base::dbg(*target), before, after);
    target->size = *size;
  }
  return out;
}

void debug_fmt(base::DebugFormatter& f, const GlobalAdderTree& value) {
  base::debug_detail::write_described(f, value);
}

void write_json(base::JsonWriter& w, const GlobalAdderTree& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<GlobalAdderTree, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<GlobalAdderTree>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  GlobalAdderTree record;
  ir_common::JsonRecordFields fields(value);
  fields.read("input_shape", record.input_shape);
  fields.read("element_type", record.element_type);
  fields.read("contraction_mode", record.contraction_mode);
  fields.read("num_contraction_axes", record.num_contraction_axes);
  fields.read("promoted_axes", record.promoted_axes);
  fields.read_optional("output_padding", record.output_padding);
  fields.read_optional("promotion_info", record.promotion_info);
  fields.read_optional("valid_count", record.valid_count);
  fields.read_optional("context", record.context);
  fields.read_optional("context_id", record.context_id);
  return fields.finish(std::move(record));
}

}  // namespace npu::tu
