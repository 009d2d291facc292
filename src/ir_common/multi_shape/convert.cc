// Multi-shapes from and to the other shape kinds.

#include "ir_common/multi_shape/convert.h"

#include <algorithm>

#include "base/check.h"
#include "base/checked.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/projection.h"
#include "ir_common/shapes/buffer_rules.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;

namespace {

// An empty list has volume 1, and a product beyond 64 bits wraps instead of stopping the call.
std::uint64_t tag_size_volume(const std::vector<TagSize>& axes) {
  std::uint64_t n = 1;
  for (const TagSize& a : axes) n = base::wrapping_mul(n, a.size);
  return n;
}

// Counts padding, since a pack's valid size includes it. An empty list gives 1, which is why
// take_tail takes nothing when the tail alignment is 1.
std::uint64_t valid_volume(const AxisList& axes) {
  std::uint64_t n = 1;
  for (const MultiShapeAxis& a : axes) n = base::wrapping_mul(n, a.valid_size());
  return n;
}

// Packs and UnSlide axes are never dummy here; packs that carry no data are recognised by is_plain
// instead.
bool is_dummy_axis(const MultiShapeAxis& axis) {
  const auto* plain = as_plain(axis);
  return plain != nullptr && std::holds_alternative<axis_kind::Dummy>(plain->kind.value);
}

// Walks depth first, so leaves come out in axis order, outer to inner. An UnSlide counts as one
// leaf and its windows are not entered. The pointers refer into the given axes and hold only while
// those stay alive and unchanged.
void collect_leaves(const AxisList& axes, std::vector<const MultiShapeAxis*>& out) {
  for (const MultiShapeAxis& a : axes) {
    if (const auto* pack = as_pack(a)) {
      collect_leaves(pack->sub_shape->axes, out);
    } else {
      out.push_back(&a);
    }
  }
}

// The tail's axes with every Pack replaced, recursively, by the axes it packs.
void collect_leaf_copies(const AxisList& axes, AxisList& out) {
  for (const MultiShapeAxis& a : axes) {
    if (const auto* pack = as_pack(a)) {
      collect_leaf_copies(pack->sub_shape->axes, out);
    } else {
      out.push_back(a);
    }
  }
}

// Removes the anonymous markers (empty labels) of the axis and of every axis packed inside it.
void forget_markers(MultiShapeAxis& axis) {
  // Aliases of both sides are tested, outer or not. The recursion below follows packs only, so
  // aliases on the axes of UnSlide windows stay.
  std::erase_if(aliases_mut(axis), [](const AxisAlias& a) { return a.label().inner.empty(); });
  if (auto* pack = as_pack(axis)) {
    for (MultiShapeAxis& inner : pack->sub_shape->axes) forget_markers(inner);
  }
}

std::vector<TagSize> convert(const AxisList& axes, SizeMode mode) {
  std::vector<TagSize> out;
  out.reserve(axes.size());
  for (const MultiShapeAxis& a : axes) out.push_back(tag_size_from_axis(a, mode));
  return out;
}

// Gathers the tail from the inner end of the InSlice list until its volume is a multiple of
// the tail alignment, folding data-free axes into the padding of the tail axis outside them.
AxisList take_tail(AxisList& rest, std::uint64_t tail_alignment) {
  AxisList tail;  // innermost first
  // The emptiness test comes first, so an alignment of 0 never reaches the modulus when there are
  // no axes. If the axes run out before a multiple is reached, the whole list becomes the tail.
  while (!rest.empty() && valid_volume(tail) % tail_alignment != 0) {
    MultiShapeAxis x = std::move(rest.back());
    rest.pop_back();
    const auto* x_pack = as_pack(x);
    if ((is_dummy_axis(x) || is_plain(x)) && !tail.empty()) {
      // The back of the list is the outermost tail axis so far, the direct inner neighbour of x.
      MultiShapeAxis& y = tail.back();
      const std::uint64_t y_valid = y.valid_size();
      // Repeating y x times needs y * (x - 1) more positions. With y = 8 and x = 4, e is 24 and y
      // grows to 32, so the volume is the same as with x kept as its own axis.
      const std::uint64_t e = base::wrapping_mul(y_valid, base::wrapping_sub(x.valid_size(), std::uint64_t{1}));
      if (auto* y_pack = as_pack(y)) {
        y_pack->sub_shape->rpad = base::wrapping_add(y_pack->sub_shape->rpad, e);
      } else {
        // An axis that is not a pack has no padding to grow, so it is projected to the full
        // length, 32 in the example above, not to the added 24.
        y = new_projected(nullptr, std::move(y), 1, 0, base::wrapping_add(y_valid, e));
      }
    } else if (x_pack != nullptr && leading_pad(*x_pack->sub_shape) == 0 && right_pad(x) == 0) {
      // Aliases are dropped while the pack is still whole, because unpack consumes x.
      forget_named_aliases(x);
      forget_markers(x);
      AxisList parts = unpack(std::move(x));
      // The parts go in reversed to keep the innermost-first order. They enter together, before
      // the volume is tested again, so the tail can end up larger than the first multiple of the
      // alignment.
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) tail.push_back(std::move(*it));
    } else {
      tail.push_back(std::move(x));
    }
  }
  std::reverse(tail.begin(), tail.end());
  return tail;
}

}  // namespace

// Markers are set before the lists move into the map, and each class is unpacked only once all
// lists are in. A class that occurs twice in the entries keeps its last list. The tail alignment
// is left at 1 for the caller to replace.
MultiShape from_class_lists(std::vector<std::pair<AxisClass, AxisList>> entries, bool bare) {
  MultiShape shape;
  shape.tail_alignment = 1;
  for (auto& [axis_class, class_axes] : entries) {
    if (!bare) {
      for (MultiShapeAxis& a : class_axes) set_outer_marker_deep(a, true);
    }
    shape.shape.insert_or_assign(axis_class, std::move(class_axes));
  }
  for (AxisClass axis_class : classes(shape)) unpack_class(shape, axis_class).value();
  return shape;
}

MultiShape from_buffer_shape(const BufferShape& buffer, bool bare) {
  const std::uint32_t num_clusters = config::global_config().num_clusters;
  std::vector<std::pair<AxisClass, AxisList>> entries;
  if (num_clusters > 1) {
    entries.emplace_back(AxisClass::Cluster,
                         convert_tagged_axes(buffer.cluster_shape.inner, AnonymousAxisReason::C, 0, true));
  }
  entries.emplace_back(AxisClass::Partitioning,
                       convert_tagged_axes(buffer.partitioning_shape.inner, AnonymousAxisReason::P, 0, true));
  AxisList in_slice = convert_tagged_axes(buffer.in_slice_shape.inner, AnonymousAxisReason::H, 0, false);
  const std::uint64_t tail_volume = tag_size_volume(buffer.tail_shape.inner);
  const std::uint64_t alignment = buffer.tail_shape_alignment;
  // A tail of 3 x 5 with alignment 8 has volume 15 and length 16, which leaves one position of
  // padding. Alignment 0 means no rounding.
  const std::uint64_t tail_length = alignment == 0 ? tail_volume : base::align_up(tail_volume, alignment);
  // The tail goes in last because buffer_shape_from_multi_shape looks for it from the inner end of
  // InSlice.
  in_slice.push_back(new_projected(
      nullptr, convert_tagged_axes(buffer.tail_shape.inner, AnonymousAxisReason::T, 0, false), 1, 0,
      tail_length));
  entries.emplace_back(AxisClass::InSlice, std::move(in_slice));
  MultiShape shape = from_class_lists(std::move(entries), bare);
  // Must follow from_class_lists, which sets the alignment to 1.
  shape.tail_alignment = alignment;
  return shape;
}

base::Result<MultiShape> try_from_buffer_shape(const BufferShape& buffer, bool bare) {
  // Tested before any conversion, since from_buffer_shape has no way to report the overflow to its
  // caller.
  if (!try_aligned_tail_volume(buffer)) {
    NPU_BAIL("the aligned tail of the buffer shape {} overflows 64 bits", buffer);
  }
  return from_buffer_shape(buffer, bare);
}

MultiShape from_axes(std::vector<TagSize> axes, bool bare, AxisClass axis_class) {
  AxisList converted = convert_tagged_axes(std::move(axes), AnonymousAxisReason::FromTaggedShape, 0, false);
  std::vector<std::pair<AxisClass, AxisList>> entries;
  entries.emplace_back(axis_class, std::move(converted));
  return from_class_lists(std::move(entries), bare);
}

MultiShapeAxis from_tag_size(const TagSize& tag_size) {
  const AxisTag& tag = tag_size.tag;
  NPU_ASSERT_TEXT(tag.is_labelled(), "tag has a label");
  // A tag without a stride counts as stride 1.
  AxisTag label_stride = AxisTag::label_stride(tag.label(), tag.stride_opt().value_or(1));
  return new_axis(AxisKind{axis_kind::Orig{}}, std::move(label_stride), 0, tag_size.size);
}

std::vector<const MultiShapeAxis*> leaf_axes(const MultiShape& shape,
                                             std::span<const AxisClass> requested) {
  std::vector<const MultiShapeAxis*> out;
  for (const ClassView& view : select_classes(shape, requested)) collect_leaves(view.axes(shape), out);
  return out;
}

std::vector<const MultiShapeAxis*> leaf_axes(const MultiShape& shape) {
  std::vector<const MultiShapeAxis*> out;
  for (const auto& [axis_class, class_axes] : shape.shape) collect_leaves(class_axes, out);
  return out;
}

const MultiShapeAxis& leaf_axis(const MultiShape& shape, std::size_t position) {
  const std::vector<const MultiShapeAxis*> leaves = leaf_axes(shape);
  // The reference points into the shape, not into the local list of pointers, so it outlives this
  // call but not the shape.
  return *base::at(leaves, position);
}

base::Result<SizesStrides> to_sizes_strides(const MultiShape& shape, bool exclude_rpad) {
  ProjectionOptions options = ProjectionOptions::from_shapes(shape, shape, false, 1, exclude_rpad, false);
  StridedShape projected = NPU_TRY(project(shape, shape, options));
  SizesStrides out;
  for (const TagSizeStride& a : projected.axes) {
    out.sizes.push_back(a.size);
    // Sizes and strides are filled in step: entry i of both describes the same projected axis.
    out.strides.push_back(base::narrow<std::uint64_t>(a.stride));
  }
  out.offset = projected.offset;
  return out;
}

TagSize tag_size_from_axis(const MultiShapeAxis& axis, SizeMode mode) {
  TagSize out;
  const auto* plain = as_plain(axis);
  if (plain != nullptr && std::holds_alternative<axis_kind::Tile>(plain->kind.value) &&
      std::get<axis_kind::Tile>(plain->kind.value).non_target) {
    // Broadcast is decided first; a Tile axis that is a target falls through to its label-stride
    // tag.
    out.tag = AxisTag::broadcast();
  } else if (is_plain(axis)) {
    out.tag = AxisTag::dummy();
  } else {
    out.tag = label_stride_tag(axis).tag;
  }
  // Only Mixed depends on this. A dummy axis or a pack without data would lose its extent if
  // measured by data size, so its valid size is taken.
  const bool data_free = is_dummy_axis(axis) || is_plain(axis);
  const bool valid = mode == SizeMode::Valid || (mode == SizeMode::Mixed && data_free);
  out.size = valid ? axis.valid_size() : size(axis);
  return out;
}

// Splits the classes, cuts the tail off the inner end of InSlice and then picks how to write that
// tail so that the alignment can restore its padding. TrfMacRows axes have no field of their own
// in a buffer shape and become the outermost in-slice axes.
base::Result<BufferShape> buffer_shape_from_multi_shape(MultiShape m) {
  NPU_TRY(prune_aliases(m));
  // Only an absent class is nothing to split; any other failure would lose axes.
  for (AxisClass axis_class : {AxisClass::Cluster, AxisClass::Partitioning, AxisClass::TrfMacRows}) {
    if (m.shape.find(axis_class) != m.shape.end()) NPU_TRY(split_class_axes(m, axis_class));
  }
  std::vector<TagSize> cluster = convert(axes(m, AxisClass::Cluster), SizeMode::Mixed);
  std::vector<TagSize> partitioning = convert(axes(m, AxisClass::Partitioning), SizeMode::Mixed);
  std::vector<TagSize> in_slice = convert(axes(m, AxisClass::TrfMacRows), SizeMode::Mixed);

  AxisList rest = axes(m, AxisClass::InSlice);
  if (!rest.empty() && m.tail_alignment == 0) {
    NPU_BAIL("tail_alignment of {} must not be 0 to find its tail", m);
  }
  // take_tail removes what it takes, so rest holds just the axes outside the tail from here on.
  AxisList tail = take_tail(rest, m.tail_alignment);

  // True when padding is smaller than one alignment step. A lone pack with valid size 16, data
  // size 15 and alignment 8 qualifies, since rounding 15 up gives 16 again.
  const bool single = tail.size() == 1 && as_pack(tail.front()) != nullptr &&
                      base::wrapping_sub(tail.front().valid_size(), size(tail.front())) < m.tail_alignment;
  bool clean = true;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const auto* pack = as_pack(tail[i]);
    // Right padding is accepted on the outermost tail axis alone, where it ends the whole tail; on
    // an inner axis it would lie between data. Leading padding is refused on each pack.
    if ((i > 0 && right_pad(tail[i]) != 0) || (pack != nullptr && leading_pad(*pack->sub_shape) != 0)) {
      clean = false;
    }
  }

  std::vector<TagSize> rest_converted = convert(rest, SizeMode::Valid);
  in_slice.insert(in_slice.end(), rest_converted.begin(), rest_converted.end());

  std::vector<TagSize> tail_part;
  if (single && clean) {
    tail_part = convert(as_pack(tail.front())->sub_shape->axes, SizeMode::Valid);
  } else {
    const std::uint64_t o = valid_volume(tail);
    AxisList leaf_list;
    collect_leaf_copies(tail, leaf_list);
    std::vector<TagSize> leaves = convert(leaf_list, SizeMode::Data);
    // With an empty InSlice the earlier test is skipped, so alignment 0 is refused here, before
    // align_up.
    if (m.tail_alignment == 0) NPU_BAIL("tail_alignment of {} must not be 0 to align its tail", m);
    const std::uint64_t a = base::align_up(tag_size_volume(leaves), m.tail_alignment);
    // Undoes the folding of take_tail. Data volume 8 at alignment 8 with valid volume 32 gives a =
    // 8 and a dummy in-slice axis of 4. A leaf of size 0 makes a zero, so that test must precede
    // the modulus.
    if (a != 0 && o % a == 0 && o / a > 1) {
      tail_part = std::move(leaves);
      in_slice.push_back(TagSize{AxisTag::dummy(), o / a});
    } else if (o > a) {
      // The padding exceeds the alignment without being a whole repeat, as with o = 24 and a = 16,
      // so the tail axes are kept unopened.
      tail_part = convert(tail, SizeMode::Data);
    } else {
      tail_part = std::move(leaves);
    }
  }

  BufferShape result{TaggedShape{std::move(cluster)}, TaggedShape{std::move(partitioning)},
                     TaggedShape{std::move(in_slice)}, TaggedShape{std::move(tail_part)},
                     m.tail_alignment};
  NPU_TRY(verify_cluster_shape(result));
  if (!clean) flatten_tail(result);
  return result;
}

base::Result<TaggedShape> tagged_shape_from_multi_shape(MultiShape shape) {
  // A shape without classes is refused too, so begin() below has an entry to point at.
  if (shape.shape.size() != 1) {
    NPU_BAIL("value.shape.keys().len() ({}) != 1 ({})", shape.shape.size(), 1);
  }
  return TaggedShape{convert(shape.shape.begin()->second, SizeMode::Valid)};
}

base::Result<StridedShape> strided_shape_from_multi_shape_pair(const MultiShape& stream,
                                                               const MultiShape& memory) {
  // The stream is the first parameter of this function but comes after the memory in both calls.
  ProjectionOptions options = ProjectionOptions::from_shapes(memory, stream, false, 1, false, false);
  return project(memory, stream, options);
}

std::vector<std::uint64_t> multi_shape_valid_sizes(const MultiShape& shape) {
  std::vector<std::uint64_t> sizes;
  for (const auto& [axis_class, axes] : shape.shape) {
    // A pack contributes one entry, its padded size; use leaf_axes to see the axes inside.
    for (const MultiShapeAxis& a : axes) sizes.push_back(a.valid_size());
  }
  return sizes;
}

TagSize to_tag_size(const MultiShapeAxis& axis, TagSizeSource source) {
  const auto* plain = std::get_if<multi_shape_axis::Axis>(&axis.value);
  auto kind_is = [&](auto kind) {
    return plain != nullptr && std::holds_alternative<decltype(kind)>(plain->kind.value);
  };
  // The kind test guards the rest: plain is null for packs and UnSlide axes, and std::get would
  // throw on another kind.
  bool non_target_tile = kind_is(axis_kind::Tile{}) && std::get<axis_kind::Tile>(plain->kind.value).non_target;
  bool empty_pack = std::holds_alternative<multi_shape_axis::Pack>(axis.value) && is_plain(axis);
  AxisTag tag = non_target_tile ? AxisTag::broadcast()
                : empty_pack    ? AxisTag::dummy()
                                : label_stride_tag(axis).tag;
  std::uint64_t n = 0;
  switch (source) {
    case TagSizeSource::ValidSize:
      n = axis.valid_size();
      break;
    case TagSizeSource::Size:
      n = size(axis);
      break;
    case TagSizeSource::Mixed:
      n = (kind_is(axis_kind::Dummy{}) || empty_pack) ? axis.valid_size() : size(axis);
      break;
  }
  return {std::move(tag), n};
}

}  // namespace npu::ir_common
