// The axes at which a fetch sequencer's address sequencer keeps loop levels
// apart: those the fetch mode walks on its own, padded axes, a per-axis
// dequantisation's axis, the innermost axis when one of them (or the zero
// points' tail) runs along it, the interleave axis and the sparse axes.
#include <algorithm>
#include <optional>
#include <utility>

#include "base/check.h"
#include "base/debug.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tu/common/axis_rules.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::AxisSelector;
using ir_common::AxisTag;

// The target shape, computed once when a rule needs it.
class BarrierTargetShape {
 public:
  // Holds only a reference, so the sequencer must outlive this object.
  explicit BarrierTargetShape(const Sequencer &sequencer) : sequencer_(sequencer) {}

  // The pointer leads into this object and stays valid as long as it lives, since a stored shape
  // is never replaced. Without a call the shape is not derived, so its errors cannot fail a fetch
  // whose rules do not need it.
  base::Result<const ir_common::BufferShape *> get() {
    if (!shape_) shape_ = NPU_TRY(sequencer_.target_shape());
    return &*shape_;
  }

  // Whether the axis tagged `tag` has stride 1; "invalid axis" when the shape
  // has no such slice axis.
  base::Result<bool> has_unit_stride(const AxisTag &tag) {
    const ir_common::BufferShape *shape = NPU_TRY(get());
    const auto size_stride =
        NPU_TRY(ir_common::slice_axis_size_stride(*shape, AxisSelector::tag(tag)));
    return size_stride.second == 1;
  }

 private:
  const Sequencer &sequencer_;
  std::optional<ir_common::BufferShape> shape_;
};

// The pointers lead into `padding`, which must outlive the result. Slices with another kind of
// padding contribute nothing, so an empty result means that no slice pads its last axis.
std::vector<const slice_padding::LastAxisPad *> last_axis_pads(const FetchPadding &padding) {
  std::vector<const SlicePadding *> slices;
  if (const auto *all = std::get_if<fetch_padding::AllSlice>(&padding.value)) {
    slices.push_back(&all->inner);
  } else {
    for (const SlicePadding &slice : std::get<fetch_padding::PerSlice>(padding.value).inner) {
      slices.push_back(&slice);
    }
  }
  std::vector<const slice_padding::LastAxisPad *> pads;
  for (const SlicePadding *slice : slices) {
    if (const auto *pad = std::get_if<slice_padding::LastAxisPad>(&slice->value)) {
      pads.push_back(pad);
    }
  }
  return pads;
}

}  // namespace

// Each rule appends its own selectors, and duplicates stay: an axis that is both padded and
// dequantised is listed twice. `innermost` gathers the votes of several rules, so that the last
// axis is added once, after them.
base::Result<std::vector<AxisSelector>> FetchSequencer::merge_barriers() const {
  BarrierTargetShape target(sequencer);
  std::vector<AxisSelector> barriers;
  bool innermost = false;

  if (const auto *indirect = std::get_if<fetch_mode::IndirectLoop>(&fetch_mode.value)) {
    barriers.push_back(AxisSelector::tag(indirect->indirect_axis));
    innermost = NPU_TRY(target.has_unit_stride(indirect->indirect_axis));
  } else if (const auto *lookups =
                 std::get_if<fetch_mode::MultipleTableLookUp>(&fetch_mode.value)) {
    const auto &axes = sequencer.projection.axes;
    const auto found = std::find_if(axes.begin(), axes.end(), [&](const auto &axis) {
      return axis.tag == lookups->tiled_axis_tag;
    });
    if (found == axes.end()) {
      NPU_BAIL(message::kTiledAxisNotInProjection, lookups->tiled_axis_tag, base::dbg(axes));
    }
    // This selector is a position in the projection's axes, not a tag; the first axis with the tag
    // wins.
    barriers.push_back(AxisSelector::index(static_cast<std::uint64_t>(found - axes.begin())));
  } else if (const auto *zero_points =
                 std::get_if<fetch_mode::TensorLoopWithZeropoints>(&fetch_mode.value)) {
    const ir_common::BufferShape *shape = NPU_TRY(target.get());
    std::vector<AxisSelector> matching =
        matching_axis_positions(*shape, 0, zero_points->zero_points_shape);
    barriers.insert(barriers.end(), std::make_move_iterator(matching.begin()),
                    std::make_move_iterator(matching.end()));
    // Matching tails need no barrier at the innermost axis; tails that differ in any way do.
    innermost = zero_points->zero_points_shape.tail_shape.inner != shape->tail_shape.inner;
  }

  const std::vector<const slice_padding::LastAxisPad *> pads = last_axis_pads(padding);
  for (const slice_padding::LastAxisPad *pad : pads) {
    barriers.push_back(AxisSelector::tag(pad->last_axis));
    if (pad->valid_count_axis) barriers.push_back(AxisSelector::tag(*pad->valid_count_axis));
  }
  // A last-axis pad sets this whatever the stride of its axis, unlike the indirect and
  // dequantisation rules, which ask for stride 1.
  innermost = innermost || !pads.empty();

  if (const auto *per_axis = std::get_if<fetch_conversion::DequantizePerAxis>(&conversion.value)) {
    barriers.push_back(AxisSelector::tag(per_axis->axis));
    // Looked up before the `||`, not inside it: short-circuiting would skip the lookup when
    // `innermost` is already true, and an axis missing from the shape would go unreported.
    const bool unit_stride = NPU_TRY(target.has_unit_stride(per_axis->axis));
    innermost = innermost || unit_stride;
  }

  if (innermost) barriers.push_back(AxisSelector::last());
  if (interleave) barriers.push_back(AxisSelector::tag(AxisTag::label_stride("interleave", 1)));
  // The loop keeps the returned list alive, so its tags can be moved out.
  for (AxisTag &tag : sparse_label_tags(sequencer.projection.axes)) {
    barriers.push_back(AxisSelector::tag(std::move(tag)));
  }
  return barriers;
}

}  // namespace npu::tu
