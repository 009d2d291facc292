// Construction of multi-shape axes: plain, padding-only, pack-alias and packed axes, projected
// (sliced, strided and collapsed) axes, padding, and the conversion of tagged axes.

#include <bit>
#include <limits>
#include <string>

#include "base/assert.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"

namespace npu::ir_common {

using axis_core::as_pack;

namespace {

// The smallest power of two not below `value`; 1 for 0 and 1.
std::uint64_t next_power_of_two(std::uint64_t value) {
  // The limit is 2^63, the largest power of two that fits: 2^63 itself passes and 2^63 + 1 panics.
  // Without this check std::bit_ceil would have undefined behaviour.
  if (value > (std::numeric_limits<std::uint64_t>::max() >> 1) + 1)
    base::panic(std::string(base::panic_text::kAddOverflow));
  return value <= 1 ? 1 : std::bit_ceil(value);
}

// The position in the text keeps unnamed axes of one conversion apart. The tag is strided, with
// stride 1, because new_axis accepts no other kind.
AxisTag anonymous_tag(AnonymousAxisReason reason, std::uint64_t position) {
  return AxisTag::label_stride(
      AxisTagLabel(fmt::format("anonym{}({})", reason_word(reason), position)), 1);
}

}  // namespace

MultiShapeAxis new_axis(AxisKind kind, AxisTag tag, std::uint64_t offset, std::uint64_t size) {
  // This check comes first because stride() may only be called on a strided tag.
  NPU_ASSERT_TEXT(tag.is_strided(), "tag.has_label_stride()");
  NPU_ASSERT_NE(tag.stride(), std::uint64_t{0});
  return MultiShapeAxis::plain(std::move(kind), std::move(tag), offset, size);
}

MultiShapeAxis from_tag(AxisTag tag, std::uint64_t size) {
  // With no label to carry, an empty pack is sliced to `size` positions. Other tags become a plain
  // Dummy-kind axis and, unlike in new_axis, need not be strided.
  if (tag.is<axis_tag::None>()) return new_projected(nullptr, pack_axes({}), 1, 0, size);
  return MultiShapeAxis::plain({axis_kind::Dummy{}}, std::move(tag), 0, size);
}

MultiShapeAxis new_pack_alias(AxisTag tag, std::uint64_t factor, std::uint64_t offset,
                              std::uint64_t size) {
  NPU_ASSERT_TEXT(tag.is_strided(), "tag.has_label_stride()");
  std::uint64_t stride = tag.stride();
  // The kind remembers the original stride while the tag gets the multiplied one: C_2 with factor
  // 4 gives PackAlias{2} and the tag C_8. Offset and size are passed on unscaled, and a sparse tag
  // loses its sparse axis.
  return MultiShapeAxis::plain({axis_kind::PackAlias{stride}},
                               AxisTag::label_stride(tag.label(), factor * stride), offset, size);
}

MultiShapeAxis pack_axes(AxisList axes) {
  return MultiShapeAxis::pack(PaddedAxes{0, std::move(axes), 0});
}

MultiShapeAxis new_projected(Packing* packing, MultiShapeAxis axis, std::uint64_t stride,
                             std::uint64_t start, std::uint64_t count) {
  AxisList axes;
  axes.push_back(std::move(axis));
  return new_projected(packing, std::move(axes), stride, start, count);
}

// `start` and `count` are in strided positions, while the slice works in unstrided ones, so both
// are multiplied first. With stride 4, start 2 and count 3, the slice takes 12 positions from
// offset 8, and striding by 4 leaves 3. Slicing after striding would need different numbers.
MultiShapeAxis new_projected(Packing* packing, AxisList axes, std::uint64_t stride,
                             std::uint64_t start, std::uint64_t count) {
  MultiShapeAxis projected = pack_axes(std::move(axes));
  // The callers ask only for cuts that exist; a failure here is a broken invariant.
  axis_core::slice(projected, packing, stride * start, stride * count).value();
  (void)axis_core::stride(projected, packing, stride).value();
  // Collapsing comes last, once the slice and the stride have settled what the pack contains.
  collapse(projected);
  return projected;
}

// Padding is stored only on a pack, so any other axis is first wrapped in one. Amounts add to
// padding already there: lpad 1 and rpad 0 padded by 2 and 3 become 3 and 3. Zero on both sides
// returns early and avoids a needless wrapper.
void pad(MultiShapeAxis& axis, std::uint64_t left, std::uint64_t right) {
  if (left == 0 && right == 0) return;
  if (as_pack(axis) == nullptr) {
    AxisList inner;
    inner.push_back(std::move(axis));
    axis = pack_axes(std::move(inner));
  }
  PaddedAxes& sub_shape = *as_pack(axis)->sub_shape;
  sub_shape.lpad += left;
  sub_shape.rpad += right;
}

// Unlike pad, this collapses an existing pack after adding to it, even when n is 0. An axis that
// is not a pack goes through pad and is left uncollapsed.
void pad_left(MultiShapeAxis& axis, std::uint64_t n) {
  if (auto* pack = as_pack(axis)) {
    pack->sub_shape->lpad += n;
    collapse(axis);
  } else {
    pad(axis, n, 0);
  }
}

// Gives each tag an axis kind. None becomes an Orig axis with an anonymous label here, whereas
// from_tag turns it into padding. `position` is used only in anonymous labels.
MultiShapeAxis from_tagged_axis(AnonymousAxisReason reason, std::uint64_t position,
                                const TagSize& tag_size) {
  const AxisTag& tag = tag_size.tag;
  const std::uint64_t size = tag_size.size;
  if (tag.is<axis_tag::None>())
    return new_axis({axis_kind::Orig{}}, anonymous_tag(reason, position), 0, size);
  // A bare label gets stride 1, since new_axis requires a strided tag.
  if (const auto* label = std::get_if<axis_tag::Label>(&tag.value))
    return new_axis({axis_kind::Orig{}}, AxisTag::label_stride(label->inner, 1), 0, size);
  if (const auto* strided = std::get_if<axis_tag::LabelStride>(&tag.value)) {
    if (is_dummy_label(strided->label.inner))
      return MultiShapeAxis::plain({axis_kind::Dummy{}}, tag, 0, size);
    return new_axis({axis_kind::Orig{}}, tag, 0, size);
  }
  if (tag.is<axis_tag::SparseLabelStride>()) return new_axis({axis_kind::Orig{}}, tag, 0, size);
  // A broadcast tag has no label, so the Tile axis needs an anonymous one.
  if (tag.is<axis_tag::Broadcast>())
    return new_axis({axis_kind::Tile{true}}, anonymous_tag(reason, position), 0, size);
  // Only the Dummy tag is left at this point; it is built the way from_tag builds None, without a
  // label.
  return from_tag(AxisTag::none(), size);
}

// `start` shifts the positions used in anonymous labels: with start 2, the second axis gets
// position 3, so lists converted separately can keep their labels distinct.
AxisList convert_tagged_axes(std::vector<TagSize> axes, AnonymousAxisReason reason,
                             std::uint64_t start, bool power_of_two) {
  AxisList converted;
  converted.reserve(axes.size());
  for (std::size_t i = 0; i < axes.size(); ++i) {
    MultiShapeAxis axis = from_tagged_axis(reason, start + i, axes[i]);
    if (power_of_two) {
      const std::uint64_t valid = axis.valid_size();
      if (valid == 0) {
        // An empty axis has no position to slice from; it is padded to its one position.
        pad(axis, 0, 1);
      } else {
        // A valid size of 5 asks for 8 positions; a size of 8 stays 8 but still passes through the
        // projection.
        axis = new_projected(nullptr, std::move(axis), 1, 0, next_power_of_two(valid));
      }
    }
    converted.push_back(std::move(axis));
  }
  return converted;
}

}  // namespace npu::ir_common
