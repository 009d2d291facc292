// The lowering rules: the projection stride rule, the label rules shared by multi-shape
// lowering and split-shape unlowering, and the five routines over them.
#include "ir/verify/lowering_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/verify/messages.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/shapes/four_parts.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/shapes/strided_layout.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

using ir_common::AxisTag;
using ir_common::MultiShape;
using ir_common::ProjectionShape;
using ir_common::SplitShape;
using ir_common::StridedShape;
using ir_common::TagSizeStride;
using ir_common::TensorIndex;
using ir_common::TensorLookup;
using ir_common::TensorShape;
namespace msg = verify_messages;

// The text is a run-time format string, so the compiler does not match its {} against the
// arguments. Whoever changes a text in messages.h must also change the calls that pass its values,
// in the same order.
template <class... Args>
base::ErrorReport lowering_error(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

template <class T>
std::string lowering_display(const T& value) {
  std::string out;
  ir_common::display(out, value);
  return out;
}

// The four parts one after another.
std::vector<TagSizeStride> flatten_projection(const ProjectionShape& projection) {
  // Axes keep the order of the parts and, within a part, their own order. Both sides of the stride
  // comparison are flattened here, so the lists can be compared position by position.
  std::vector<TagSizeStride> axes;
  for (const ir_common::AxesBase* part : ir_common::four_parts(projection)) {
    axes.insert(axes.end(), part->axes.begin(), part->axes.end());
  }
  return axes;
}

// Drops axes of size 0 or 1 and merges contiguous runs, without a size limit, so that two
// layouts placing the same elements at the same offsets give the same list.
std::vector<TagSizeStride> normalised_axes(const ProjectionShape& projection) {
  std::vector<TagSizeStride> axes = flatten_projection(projection);
  // The largest 64-bit value stands for "no size limit": a smaller one could leave a run split on
  // one side and merged on the other, and equal layouts would then compare as different.
  ir_common::merge_axes(axes, true, std::nullopt, std::numeric_limits<std::uint64_t>::max());
  return axes;
}

// A flattened list starts at offset 0.
std::string offset_and_axes(const std::vector<TagSizeStride>& axes) {
  return "0: " + base::debug_string(axes);
}

// ---- Label rules ----

// One lowered piece of an original axis: the step between its positions, in elements of the
// original axis, and its number of positions.
struct LabelPiece {
  // For example, a label of 12 positions cut into 3 blocks of 4 gives the pieces {tag_stride 1,
  // size 4} and {tag_stride 4, size 3}.
  std::uint64_t tag_stride = 0;
  std::uint64_t size = 0;
};
// Walked in label order, so that the label reported among several failing ones is fixed.
using LabelGroups = std::map<std::string, std::vector<LabelPiece>>;

// Selects only the text of a broken stride chain; the rule itself is the same for both values.
enum class ChainWording { Lowering, Unlowering };

// Every axis of a lowered multi-shape, class by class, must be a plain Orig axis (looking
// through one-axis packs) carrying a label-stride tag.
base::Result<LabelGroups> multi_shape_label_groups(const MultiShape& shape) {
  LabelGroups groups;
  for (const auto& [axis_class, axes] : shape.shape) {
    for (const ir_common::MultiShapeAxis& axis : axes) {
      // The kind and tag come from the parts found by looking through the packs, while the size
      // recorded further down is that of the whole axis.
      const auto parts = ir_common::plain_parts(axis);
      if (!parts || !std::holds_alternative<ir_common::axis_kind::Orig>(parts->kind->value)) {
        return lowering_error(msg::kLoweringNotOrig);
      }
      const AxisTag& tag = parts->axis->tag;
      // The tag's kind is settled before its label and stride are read below.
      if (!tag.is<ir_common::axis_tag::LabelStride>()) {
        return lowering_error(msg::kOrigWithoutLabelStride, base::debug_string(axis));
      }
      // Pieces of one label may come from different axis classes; they gather in one group, and
      // chained_extent puts them in stride order later.
      groups[tag.label().inner].push_back({tag.stride(), ir_common::size(axis)});
    }
  }
  return groups;
}

// The split part, then the inner buffer's four parts; Broadcast and Dummy axes need no
// counterpart.
base::Result<LabelGroups> split_shape_label_groups(const SplitShape& shape) {
  LabelGroups groups;
  // The list holds pointers into the shape, which must outlive the walk. The split part comes
  // first, so its bad axis is reported before one of the inner buffer.
  std::vector<const ir_common::TaggedShape*> parts = {&shape.split};
  for (const ir_common::TaggedShape* part : ir_common::four_parts(shape.inner)) {
    parts.push_back(part);
  }
  for (const ir_common::TaggedShape* part : parts) {
    for (const ir_common::TagSize& axis : part->inner) {
      // This test must precede the label-stride test, which would otherwise refuse these axes.
      // Skipped axes add nothing to any label's extent.
      if (axis.tag.is<ir_common::axis_tag::Broadcast>() ||
          axis.tag.is<ir_common::axis_tag::Dummy>()) {
        continue;
      }
      if (!axis.tag.is<ir_common::axis_tag::LabelStride>()) {
        return lowering_error(msg::kSplitAxisNotLabelStride);
      }
      groups[axis.tag.label().inner].push_back({axis.tag.stride(), axis.size});
    }
  }
  return groups;
}

// The lowered extent of one label: its pieces, sorted by tag stride (stably), must each step by
// the product of the sizes below.
base::Result<std::uint64_t> chained_extent(const std::string& label,
                                           std::vector<LabelPiece> pieces,
                                           ChainWording wording) {
  // The pieces are a copy, so sorting leaves the caller's groups untouched. Stability matters when
  // strides are equal, since the collected order then decides the result: sizes 1 then 4, both at
  // stride 1, chain to 4, while 4 then 1 stops at the second piece with 4 against 1.
  std::stable_sort(pieces.begin(), pieces.end(), [](const LabelPiece& a, const LabelPiece& b) {
    return a.tag_stride < b.tag_stride;
  });
  // Starting at 1 makes the innermost piece step by single elements. Pieces {1, 4} and {4, 3} take
  // this from 1 to 4 to 12, the extent; with {8, 3} as the second piece, 4 differs from 8 and the
  // chain is refused as having a gap.
  std::uint64_t current = 1;
  for (const LabelPiece& piece : pieces) {
    if (current != piece.tag_stride) {
      return lowering_error(wording == ChainWording::Lowering ? msg::kLowerStrideChain
                                                              : msg::kUnlowerStrideChain,
                            current, piece.tag_stride);
    }
    // The product is checked because a wrapped one could happen to equal the next stride, or give
    // a false extent to compare with the original size.
    const auto next = base::try_mul(current, piece.size);
    if (!next) return lowering_error(msg::kStrideChainOverflow, label, current, piece.size);
    current = *next;
  }
  return current;
}

// The unlowered tensor's original axes must all be unsplit label-stride axes, and the groups
// must cover each label at least once over, and nothing else.
base::Status check_label_groups(const TensorLookup& tensors, TensorIndex unlowered,
                                const LabelGroups& groups, ChainWording wording) {
  const ir_common::TensorLike* tensor = NPU_TRY(tensors.try_get(unlowered));
  const StridedShape original = NPU_TRY(ir_common::to_original_strided(tensor->shape));
  std::map<std::string, std::uint64_t> original_sizes;
  for (const TagSizeStride& axis : original.axes) {
    // All axes are tested before any label is read, so the next loop can take each label without a
    // further check. A stride other than 1 would mean that the original axis is itself a piece of
    // a larger one.
    if (!axis.tag.is<ir_common::axis_tag::LabelStride>() || axis.tag.stride() != 1) {
      return lowering_error(msg::kOriginalStrideOne, lowering_display(tensor->shape),
                            lowering_display(original));
    }
  }
  // A label held twice keeps the later axis's size.
  for (const TagSizeStride& axis : original.axes) {
    original_sizes[axis.tag.label().inner] = axis.size;
  }
  // Each label occurs once as a key, so erasing its entry below cannot make a later group fail.
  // The walk removes the labels it has matched and leaves behind those without pieces.
  for (const auto& [label, pieces] : groups) {
    const std::uint64_t extent = NPU_TRY(chained_extent(label, pieces, wording));
    const auto found = original_sizes.find(label);
    if (found == original_sizes.end()) return lowering_error(msg::kLabelNotInInput, label);
    const std::uint64_t original_size = found->second;
    original_sizes.erase(found);
    // The extent may exceed the original size, which leaves room for padding: an original size of
    // 10 fits pieces that chain to 12, but 13 does not.
    if (original_size > extent) return lowering_error(msg::kLoweredTooSmall);
  }
  // What remains are original labels that no piece mentioned. An original axis needs a piece
  // whatever its size, and this is seen only after every group has passed.
  if (!original_sizes.empty()) return lowering_error(msg::kAxesNotLowered);
  return {};
}

// Each adjacent pair of tail axes: the earlier stride is the later size times the later stride.
base::Status check_tail_continuity(const ProjectionShape& projection) {
  const std::vector<TagSizeStride>& tail = projection.tail_shape.axes;
  // Starting at 1 lets a tail of no axes or one axis pass. With a later axis of size 32 and stride
  // 2, the earlier stride must be 64; the last axis's own stride is not constrained here.
  for (std::size_t i = 1; i < tail.size(); ++i) {
    // Strides are signed and sizes unsigned, so the size is narrowed before multiplying. A size
    // that does not fit, or a product that overflows, is reported as a tail that is not
    // continuous.
    const auto size = base::try_narrow<std::int64_t>(tail[i].size);
    const auto extent = size ? base::try_mul(*size, tail[i].stride) : std::nullopt;
    if (!extent || *extent != tail[i - 1].stride) return lowering_error(msg::kTailNotContinuous);
  }
  return {};
}

// Applied only to projections of the two low-level kinds; verify_lower and verify_unlower do not
// ask for it.
base::Status check_sequencer_strides(const ProjectionShape& projection) {
  if (ir_common::any_stride_exceeds_i32(projection)) return lowering_error(msg::kSequencerStride);
  return {};
}

}  // namespace

base::Status verify_projection_strides(const ProjectionShape& projection,
                                       const StridedShape& original) {
  // Restriding changes its argument, so it works on a copy: the untouched projection is still
  // needed for the comparison and the report. If restriding itself fails, that report is returned
  // and nothing is compared.
  ProjectionShape restrided = projection;
  NPU_TRY(ir_common::project_axis(restrided, original.axes));
  const std::vector<TagSizeStride> original_axes = normalised_axes(projection);
  const std::vector<TagSizeStride> restrided_axes = normalised_axes(restrided);
  // The normalised lists are compared, not the raw shapes, so projections that differ only in unit
  // axes or in how a contiguous run is cut still agree.
  if (original_axes == restrided_axes) return {};
  return lowering_error(msg::kProjectionStrides, lowering_display(projection),
                        lowering_display(restrided), offset_and_axes(original_axes),
                        offset_and_axes(restrided_axes));
}

base::Status verify_lowering_strides(const TensorLookup& tensors, TensorIndex input,
                                     TensorIndex output) {
  const ir_common::TensorLike* unlowered = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(output));
  // A lowered tensor that is not a projection fails here, before the unlowered shape is converted.
  // Callers that have already tested the kind never meet this failure.
  const ProjectionShape* projection = NPU_TRY(ir_common::as_projection(lowered->shape));
  const StridedShape original = NPU_TRY(ir_common::to_original_strided(unlowered->shape));
  return verify_projection_strides(*projection, original);
}

// The mirror of verify_lowering_strides: the input now supplies the projection and the output the
// original layout. The comparison is the same, with only the order of lookups and conversions
// changed.
base::Status verify_unlowering_strides(const TensorLookup& tensors, TensorIndex input,
                                       TensorIndex output) {
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(input));
  const ProjectionShape* projection = NPU_TRY(ir_common::as_projection(lowered->shape));
  const ir_common::TensorLike* unlowered = NPU_TRY(tensors.try_get(output));
  const StridedShape original = NPU_TRY(ir_common::to_original_strided(unlowered->shape));
  return verify_projection_strides(*projection, original);
}

base::Status verify_lower(const TensorLookup& tensors, TensorIndex input, TensorIndex output) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(output));
  // A projection is judged by where its elements land and a multi-shape by its labels and tag
  // strides, so each kind takes just one of the two paths.
  if (lowered->shape.get_if<ProjectionShape>() != nullptr) {
    return verify_lowering_strides(tensors, input, output);
  }
  const auto* multi = lowered->shape.get_if<MultiShape>();
  if (multi == nullptr) {
    return lowering_error(msg::kInvalidOutputShape, lowering_display(lowered->shape));
  }
  const LabelGroups groups = NPU_TRY(multi_shape_label_groups(*multi));
  return check_label_groups(tensors, input, groups, ChainWording::Lowering);
}

base::Status verify_unlower(const TensorLookup& tensors, TensorIndex input, TensorIndex output) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(input));
  if (lowered->shape.get_if<ProjectionShape>() != nullptr) {
    return verify_unlowering_strides(tensors, input, output);
  }
  // The non-projection form accepted here is a split shape; verify_low_level_unlower takes a
  // multi-shape instead, and each refuses the other's form.
  const auto* split = lowered->shape.get_if<SplitShape>();
  if (split == nullptr) {
    return lowering_error(msg::kInvalidInputShape, lowering_display(lowered->shape));
  }
  const LabelGroups groups = NPU_TRY(split_shape_label_groups(*split));
  // The output is the unlowered side here, so it is the tensor whose original axes the pieces must
  // cover.
  return check_label_groups(tensors, output, groups, ChainWording::Unlowering);
}

base::Status verify_low_level_lower(const TensorLookup& tensors, TensorIndex input,
                                    TensorIndex output) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* unlowered = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(output));
  // Placed after the element type check, so equal shapes with different element types still fail.
  // Equal shapes skip all the rules below, including the tail and sequencer checks.
  if (unlowered->shape == lowered->shape) return {};
  if (const auto* projection = lowered->shape.get_if<ProjectionShape>()) {
    // Placement is checked first, so a projection that breaks several rules is reported for its
    // element positions, then for its tail, then for its stride range.
    NPU_TRY(verify_lowering_strides(tensors, input, output));
    NPU_TRY(check_tail_continuity(*projection));
    return check_sequencer_strides(*projection);
  }
  const auto* multi = lowered->shape.get_if<MultiShape>();
  if (multi == nullptr) {
    return lowering_error(msg::kInvalidOutputShape, lowering_display(lowered->shape));
  }
  const LabelGroups groups = NPU_TRY(multi_shape_label_groups(*multi));
  return check_label_groups(tensors, input, groups, ChainWording::Lowering);
}

base::Status verify_low_level_unlower(const TensorLookup& tensors, TensorIndex input,
                                      TensorIndex output, const kind::LabelLimitList& limits) {
  NPU_TRY(verify_same_element_type(tensors, input, output));
  const ir_common::TensorLike* unlowered = NPU_TRY(tensors.try_get(output));
  const StridedShape original = NPU_TRY(ir_common::to_original_strided(unlowered->shape));
  if (!limits.empty()) {
    // The set holds views rather than copies of the labels, so the original form must stay alive
    // and unchanged while it is in use. Axes without a label add nothing, and axes sharing a base
    // label add one entry.
    std::set<std::string_view> base_labels;
    for (const TagSizeStride& axis : original.axes) {
      if (const auto* label = axis.tag.label_ptr()) base_labels.insert(label->base());
    }
    for (const auto& [label, value] : limits) {
      // Limits are matched by base label, whereas check_label_groups matches full labels. Only the
      // name is tested; the limit's value plays no part in this rule.
      if (!base_labels.contains(label.inner)) {
        return lowering_error(msg::kInvalidLimits, base::debug_string(limits),
                              lowering_display(original));
      }
    }
  }
  const ir_common::TensorLike* lowered = NPU_TRY(tensors.try_get(input));
  if (const auto* projection = lowered->shape.get_if<ProjectionShape>()) {
    NPU_TRY(verify_unlowering_strides(tensors, input, output));
    // Unlike verify_low_level_lower, this direction does not require a contiguous tail.
    return check_sequencer_strides(*projection);
  }
  const auto* multi = lowered->shape.get_if<MultiShape>();
  if (multi == nullptr) {
    return lowering_error(msg::kInvalidInputShape, lowering_display(lowered->shape));
  }
  const LabelGroups groups = NPU_TRY(multi_shape_label_groups(*multi));
  // The groups come from a multi-shape, as in lowering, so a broken chain is reported in the
  // lowering wording although the tensor is being unlowered.
  return check_label_groups(tensors, output, groups, ChainWording::Lowering);
}

}  // namespace npu::ir
