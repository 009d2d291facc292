// Measures, tagged views and predicates of multi-shape axes. Sizes are products and sums of
// 64-bit values that wrap, as everywhere in shape arithmetic.

#include <optional>
#include <string>

#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/messages.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;
using axis_core::as_unslide;

namespace {

// Sum over k of w_k x pad_of(a_k) with w_k the volume of the axes inner to a_k, plus `start`;
// also the block volume.
template <class PadOf>
std::pair<std::uint64_t, std::uint64_t> weighted_pads(const AxisList& axes, std::uint64_t start,
                                                      PadOf pad_of) {
  std::uint64_t weight = 1;
  std::uint64_t pad_sum = start;
  for (auto it = axes.rbegin(); it != axes.rend(); ++it) {
    pad_sum += weight * pad_of(*it);
    weight *= it->valid_size();
  }
  return {pad_sum, weight};
}

std::uint64_t left_pad_of(const MultiShapeAxis& axis) {
  const auto* pack = as_pack(axis);
  return pack != nullptr ? leading_pad(*pack->sub_shape) : 0;
}

AxisTag merged_window_tag(const multi_shape_axis::UnSlide& unslide) {
  const auto& windows = *unslide.windows;
  NPU_ASSERT_TEXT(!windows.empty(), "!windows.is_empty()");
  AxisTag merged = tag(windows.front().axis);
  for (const UnSlideWindow& window : windows) {
    auto next = AxisTag::merge(merged, tag(window.axis));
    if (!next) base::panic(std::string(base::panic_text::kUnwrapNone));
    merged = std::move(*next);
  }
  return merged;
}

// Appends the component tags of `axis` and returns its size; `depth` counts the packing
// entries followed so far.
std::uint64_t collect_components(const MultiShapeAxis& axis, const Packing* packing,
                                 std::size_t depth, std::vector<AxisTag>& tags) {
  if (const auto* pack = as_pack(axis)) {
    for (const MultiShapeAxis& inner : pack->sub_shape->axes)
      collect_components(inner, packing, depth, tags);
    return size(*pack->sub_shape);
  }
  if (packing != nullptr && as_plain(axis) != nullptr) {
    if (auto key = pack_alias_key(axis)) {
      auto it = packing->map.find(*key);
      if (it != packing->map.end()) {
        // Entries read from a file could refer to each other in a loop.
        if (depth >= packing->map.size()) base::panic("packing entries refer to each other");
        return collect_components(it->second, packing, depth + 1, tags);
      }
    }
  }
  tags.push_back(tag(axis));
  return size(axis);
}

}  // namespace

std::uint64_t block_volume(const AxisList& axes) {
  std::uint64_t volume = 1;
  for (const MultiShapeAxis& axis : axes) volume *= axis.valid_size();
  return volume;
}

base::Result<std::uint64_t> try_block_volume(const AxisList& axes) {
  std::uint64_t volume = 1;
  for (const MultiShapeAxis& axis : axes) {
    const std::optional<std::uint64_t> next = base::try_mul(volume, NPU_TRY(axis.try_valid_size()));
    if (!next) return base::make_error(std::string(multi_shape_messages::kBlockVolumeOverflow));
    volume = *next;
  }
  return volume;
}

std::pair<std::uint64_t, std::uint64_t> leading_pad_and_volume(const AxisList& axes,
                                                               std::uint64_t lpad) {
  return weighted_pads(axes, lpad, left_pad_of);
}

std::uint64_t leading_pad(const PaddedAxes& sub_shape) {
  return leading_pad_and_volume(sub_shape.axes, sub_shape.lpad).first;
}

std::uint64_t trailing_pad(const PaddedAxes& sub_shape) {
  return weighted_pads(sub_shape.axes, sub_shape.rpad, right_pad).first;
}

std::uint64_t right_pad(const MultiShapeAxis& axis) {
  if (const auto* pack = as_pack(axis)) return trailing_pad(*pack->sub_shape);
  if (const auto* plain = as_plain(axis); plain != nullptr && axis_core::is_dummy_kind(plain->kind))
    return plain->axis.size == 0 ? 0 : plain->axis.size - 1;
  return 0;
}

std::uint64_t size(const PaddedAxes& sub_shape) {
  auto [lead, volume] = leading_pad_and_volume(sub_shape.axes, sub_shape.lpad);
  return sub_shape.lpad + sub_shape.rpad + volume - lead - trailing_pad(sub_shape);
}

std::uint64_t size(const MultiShapeAxis& axis) {
  if (const auto* plain = as_plain(axis))
    return axis_core::is_dummy_kind(plain->kind) ? 1 : plain->axis.size;
  if (const auto* pack = as_pack(axis)) return size(*pack->sub_shape);
  return axis.valid_size();
}

std::uint64_t unpadded_size(const MultiShapeAxis& axis) {
  if (const auto* pack = as_pack(axis)) return block_volume(pack->sub_shape->axes);
  return size(axis);
}

bool has_padding(const MultiShapeAxis& axis) {
  const auto* pack = as_pack(axis);
  return (pack != nullptr && leading_pad(*pack->sub_shape) != 0) || right_pad(axis) != 0;
}

std::uint64_t& valid_size_ref(MultiShapeAxis& axis) {
  MultiShapeAxis* current = &axis;
  while (auto* pack = as_pack(*current)) {
    if (pack->sub_shape->axes.size() != 1) base::panic("cannot get ref valid_size");
    current = &pack->sub_shape->axes.front();
  }
  if (auto* plain = as_plain(*current)) return plain->axis.size;
  base::panic("cannot get mutable valid_size");
}

TaggedAxis label_stride_tag(const MultiShapeAxis& axis) {
  if (const auto* plain = as_plain(axis)) {
    TaggedAxis view = plain->axis;
    if (axis_core::is_dummy_kind(plain->kind)) view.size = 1;
    return view;
  }
  AxisTag merged;
  if (const auto* pack = as_pack(axis)) {
    if (pack->sub_shape->axes.size() == 1) return label_stride_tag(pack->sub_shape->axes.front());
    merged = combined_tag(pack->sub_shape->axes);
  } else {
    merged = merged_window_tag(*as_unslide(axis));
  }
  NPU_ASSERT_TEXT(merged.is_strided(), "tag.has_label_stride()");
  return TaggedAxis{std::move(merged), 0, axis.valid_size()};
}

AxisTag tag(const MultiShapeAxis& axis) { return label_stride_tag(axis).tag; }

AxisTagLabel label(const MultiShapeAxis& axis) { return tag(axis).label(); }

std::uint64_t stride_of_tag(const MultiShapeAxis& axis) { return tag(axis).stride(); }

// The offset of the tagged view, without building the tag: only plain axes have offsets.
std::uint64_t tagged_offset(const MultiShapeAxis& axis) {
  if (const auto* plain = as_plain(axis)) return plain->axis.offset;
  if (const auto* pack = as_pack(axis); pack != nullptr && pack->sub_shape->axes.size() == 1)
    return tagged_offset(pack->sub_shape->axes.front());
  return 0;
}

AxisTag combined_tag(const MultiShapeAxis& axis) {
  if (const auto* plain = as_plain(axis)) return plain->axis.tag;
  if (const auto* pack = as_pack(axis)) {
    if (pack->sub_shape->axes.size() == 1) return combined_tag(pack->sub_shape->axes.front());
    return combined_tag(pack->sub_shape->axes);
  }
  return merged_window_tag(*as_unslide(axis));
}

AxisTag combined_tag(const AxisList& axes) {
  std::string text = "[";
  bool any = false;
  for (const MultiShapeAxis& axis : axes) {
    if (pack_state(axis)) continue;
    if (any) text += ',';
    any = true;
    display(text, combined_tag(axis));
  }
  if (!any) return AxisTag::label_stride("dummy", 1);
  text += ']';
  return AxisTag::label_stride(AxisTagLabel(std::move(text)), 1);
}

PackComponents pack_components(const MultiShapeAxis& axis, const Packing* packing) {
  PackComponents components;
  components.size = collect_components(axis, packing, 0, components.tags);
  return components;
}

std::optional<PlainParts> plain_parts(MultiShapeAxis& axis) {
  MultiShapeAxis* current = &axis;
  while (auto* pack = as_pack(*current)) {
    if (pack->sub_shape->axes.size() != 1) return std::nullopt;
    current = &pack->sub_shape->axes.front();
  }
  auto* plain = as_plain(*current);
  if (plain == nullptr) return std::nullopt;
  return PlainParts{&plain->kind, &plain->axis};
}

std::optional<ConstPlainParts> plain_parts(const MultiShapeAxis& axis) {
  auto parts = plain_parts(const_cast<MultiShapeAxis&>(axis));
  if (!parts) return std::nullopt;
  return ConstPlainParts{parts->kind, parts->axis};
}

TaggedAxis* plain_tagged_axis(MultiShapeAxis& axis) {
  auto parts = plain_parts(axis);
  return parts ? parts->axis : nullptr;
}

const TaggedAxis* plain_tagged_axis(const MultiShapeAxis& axis) {
  auto parts = plain_parts(axis);
  return parts ? parts->axis : nullptr;
}

std::optional<AxisKind> sparse_info(const MultiShapeAxis& axis) {
  auto parts = plain_parts(axis);
  if (!parts) return std::nullopt;
  return *parts->kind;
}

bool is_plain(const MultiShapeAxis& axis) {
  const auto* pack = as_pack(axis);
  if (pack == nullptr) return false;
  for (const MultiShapeAxis& inner : pack->sub_shape->axes) {
    if (as_pack(inner) == nullptr || !is_plain(inner)) return false;
  }
  return true;
}

bool pack_state(const MultiShapeAxis& axis) {
  if (const auto* plain = as_plain(axis)) return axis_core::is_dummy_kind(plain->kind);
  return is_plain(axis);
}

bool has_alias(const std::vector<AxisAlias>& aliases, std::string_view label) {
  for (const AxisAlias& alias : aliases) {
    if (alias.label().inner == label) return true;
  }
  return false;
}

bool has_alias(const MultiShapeAxis& axis, std::string_view label, bool recursive) {
  if (has_alias(axis.aliases(), label)) return true;
  if (!recursive) return false;
  const auto* pack = as_pack(axis);
  if (pack == nullptr) return false;
  for (const MultiShapeAxis& inner : pack->sub_shape->axes) {
    if (has_alias(inner, label, true)) return true;
  }
  return false;
}

}  // namespace npu::ir_common
