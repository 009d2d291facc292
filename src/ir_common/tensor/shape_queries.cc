#include "ir_common/tensor/shape_queries.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/messages.h"

namespace npu::ir_common {
namespace {

using base::wrapping_add;
using base::wrapping_mul;
using shape_kind::Kind;
using shape_kind::WrappedScalarShape;

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

[[noreturn]] void unimplemented_dynamic_strided() {
  base::panic("not implemented: Unimplemented for DynamicStridedShape");
}
[[noreturn]] void undetermined_sizes() { base::panic("Undetermined DynamicShape does not have sizes."); }

std::array<const AxesBase*, 4> parts_of(const ProjectionShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
std::array<const AxesBase*, 4> parts_of(const BufferStridedShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}
std::array<const TaggedShape*, 4> parts_of(const BufferShape& s) {
  return {&s.cluster_shape, &s.partitioning_shape, &s.in_slice_shape, &s.tail_shape};
}

std::uint64_t product(std::span<const std::uint64_t> sizes) {
  std::uint64_t n = 1;
  for (std::uint64_t s : sizes) n = wrapping_mul(n, s);
  return n;
}
std::uint64_t tagged_volume(const TaggedShape& part) { return volume(part); }
std::uint64_t strided_part_volume(const AxesBase& part) {
  std::uint64_t n = 1;
  for (const TagSizeStride& a : part.axes) n = wrapping_mul(n, a.size);
  return n;
}
std::uint64_t aligned_or_plain(std::uint64_t value, std::uint64_t alignment) {
  return alignment == 0 ? value : base::align_up(value, alignment);
}

BufferShape buffer_from_projection(const ProjectionShape& s) {
  auto tagged = [](const AxesBase& part) {
    TaggedShape out;
    for (const TagSizeStride& a : part.axes) out.inner.push_back(to_tag_size(a));
    return out;
  };
  return BufferShape{tagged(s.cluster_shape), tagged(s.partitioning_shape),
                     tagged(s.in_slice_shape), tagged(s.tail_shape), s.tail_shape_alignment};
}

std::uint64_t buffer_volume(const BufferShape& s) {
  std::uint64_t n = 1;
  for (const TaggedShape* part : {&s.cluster_shape, &s.partitioning_shape}) {
    for (const TagSize& a : part->inner) n = wrapping_mul(n, next_power_of_two(a.size));
  }
  n = wrapping_mul(n, tagged_volume(s.in_slice_shape));
  return wrapping_mul(n, aligned_or_plain(tagged_volume(s.tail_shape), s.tail_shape_alignment));
}

std::uint64_t buffer_strided_offset(const BufferStridedShape& s) {
  NPU_ASSERT_EQ(s.cluster_shape.base, std::int64_t{0});
  NPU_ASSERT_EQ(s.partitioning_shape.base, std::int64_t{0});
  NPU_ASSERT_EQ(s.tail_shape.base, std::int64_t{0});
  return base::narrow<std::uint64_t>(s.in_slice_shape.base);
}

std::uint64_t buffer_strided_volume(const BufferStridedShape& s) {
  std::uint64_t n = wrapping_add(std::uint64_t{1}, buffer_strided_offset(s));
  for (const AxesBase* part : parts_of(s)) {
    for (const TagSizeStride& a : part->axes) {
      n = wrapping_add(n, wrapping_mul(a.size - 1, static_cast<std::uint64_t>(a.stride)));
    }
  }
  return n;
}

// The size slot of the axis at `position` across a list of axis lists; null past the end.
template <class Axis, class Parts>
Axis* nth_axis(const Parts& parts, std::size_t position) {
  for (auto* part : parts) {
    if (position < part->size()) return &(*part)[position];
    position -= part->size();
  }
  return nullptr;
}

[[noreturn]] void position_out_of_range(std::size_t position, const TensorShape& shape) {
  base::panic_index(position, ndim(shape));
}

// The text by which a tag names an axis: its label, "" for None, "B" for Broadcast, "D" for Dummy.
std::string axis_text(const AxisTag& tag) {
  if (const AxisTagLabel* label = tag.label_ptr()) return label->inner;
  if (tag.is<axis_tag::Broadcast>()) return "B";
  if (tag.is<axis_tag::Dummy>()) return "D";
  return "";
}

template <class Axes>
std::optional<std::uint8_t> first_with_tag(const Axes& tags, const AxisTag& tag) {
  for (std::size_t i = 0; i < tags.size(); ++i) {
    if (*tags[i] == tag) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Row-major strides of the padded sizes. These differ from the memory layout's (the padded sizes
// align the last tail axis, the layout the tail volume), so a layout that passes
// check_buffer_layout may still have a padded stride beyond 64 bits: that is refused.
base::Result<std::vector<std::uint64_t>> contiguous_of_padded(const TensorShape& shape) {
  std::optional<std::vector<std::uint64_t>> strides = try_contiguous_strides(padded_sizes(shape));
  if (!strides) NPU_BAIL(fmt::runtime(tensor_message::kLayoutBeyond64Bits), shape);
  return *std::move(strides);
}

}  // namespace

std::size_t ndim(const TensorShape& shape) {
  return std::visit(
      Overloaded{
          [](const Kind<LabeledShape>& k) -> std::size_t { return k.inner.axis_size_map.size(); },
          [](const Kind<UnlabeledShape>& k) -> std::size_t { return k.inner.sizes.size(); },
          [](const Kind<DynamicShape>& k) -> std::size_t {
            if (const auto* u = std::get_if<dynamic_shape::Undetermined>(&k.inner.value)) {
              return static_cast<std::size_t>(u->ndim);
            }
            return std::get<dynamic_shape::Determined>(k.inner.value).sizes.size();
          },
          [](const Kind<ProjectionShape>& k) -> std::size_t { return four_part_sizes(parts_of(k.inner)).size(); },
          [](const Kind<BufferStridedShape>& k) -> std::size_t { return four_part_sizes(parts_of(k.inner)).size(); },
          [](const Kind<BufferShape>& k) -> std::size_t { return buffer_shape_sizes(k.inner).size(); },
          [](const Kind<TaggedShape>& k) -> std::size_t { return k.inner.inner.size(); },
          [](const Kind<StridedShape>& k) -> std::size_t { return k.inner.axes.size(); },
          [](const Kind<DynamicStridedShape>& k) -> std::size_t { return k.inner.axes.size(); },
          [](const WrappedScalarShape&) -> std::size_t { return 0; },
          [](const Kind<MultiShape>& k) -> std::size_t {
            std::size_t n = 0;
            for (const auto& [axis_class, axes] : k.inner.shape) n += axes.size();
            return n;
          },
          [](const Kind<SplitShape>& k) -> std::size_t {
            return k.inner.split.inner.size() + buffer_shape_sizes(k.inner.inner).size();
          },
      },
      shape.value);
}

std::uint64_t index(const TensorShape& shape, std::uint8_t position) {
  if (const auto* s = shape.get_if<MultiShape>()) {
    std::vector<const MultiShapeAxis*> leaves = leaf_axes(*s);
    if (position >= leaves.size()) base::panic_index(position, leaves.size());
    const auto* axis = std::get_if<multi_shape_axis::Axis>(&leaves[position]->value);
    if (axis == nullptr) base::panic("cannot get ref valid_size");
    return axis->axis.size;
  }
  if (shape.get_if<DynamicShape>()) base::panic("DynamicShape does not support index");
  if (shape.is_wrapped_scalar()) base::panic("WrappedScalarShape does not support index");
  // Every other kind reads through the same slot as index_mut.
  return index_mut(const_cast<TensorShape&>(shape), position);
}

std::uint64_t& index_mut(TensorShape& shape, std::uint8_t position) {
  return std::visit(
      Overloaded{
          [&](Kind<LabeledShape>& k) -> std::uint64_t& {
            auto& map = k.inner.axis_size_map.inner;
            if (position >= map.size()) position_out_of_range(position, shape);
            return (map.begin() + position).value();
          },
          [&](Kind<UnlabeledShape>& k) -> std::uint64_t& { return base::at(k.inner.sizes, position); },
          [](Kind<DynamicShape>&) -> std::uint64_t& { base::panic("DynamicShape does not support index_mut"); },
          [&](Kind<ProjectionShape>& k) -> std::uint64_t& {
            auto& s = k.inner;
            std::array<std::vector<TagSizeStride>*, 4> parts = {
                &s.cluster_shape.axes, &s.partitioning_shape.axes, &s.in_slice_shape.axes, &s.tail_shape.axes};
            auto* axis = nth_axis<TagSizeStride>(parts, position);
            if (axis == nullptr) position_out_of_range(position, shape);
            return axis->size;
          },
          [&](Kind<BufferStridedShape>& k) -> std::uint64_t& {
            auto& s = k.inner;
            std::array<std::vector<TagSizeStride>*, 4> parts = {
                &s.cluster_shape.axes, &s.partitioning_shape.axes, &s.in_slice_shape.axes, &s.tail_shape.axes};
            auto* axis = nth_axis<TagSizeStride>(parts, position);
            if (axis == nullptr) position_out_of_range(position, shape);
            return axis->size;
          },
          [&](Kind<BufferShape>& k) -> std::uint64_t& {
            auto& s = k.inner;
            std::array<std::vector<TagSize>*, 4> parts = {&s.cluster_shape.inner, &s.partitioning_shape.inner,
                                                          &s.in_slice_shape.inner, &s.tail_shape.inner};
            auto* axis = nth_axis<TagSize>(parts, position);
            if (axis == nullptr) position_out_of_range(position, shape);
            return axis->size;
          },
          [&](Kind<TaggedShape>& k) -> std::uint64_t& { return base::at(k.inner.inner, position).size; },
          [&](Kind<StridedShape>& k) -> std::uint64_t& { return base::at(k.inner.axes, position).size; },
          [](Kind<DynamicStridedShape>&) -> std::uint64_t& { unimplemented_dynamic_strided(); },
          [](WrappedScalarShape&) -> std::uint64_t& { base::panic("WrappedScalarShape does not support index_mut"); },
          [](Kind<MultiShape>&) -> std::uint64_t& { base::panic("MultiShape does not support index_mut"); },
          [&](Kind<SplitShape>& k) -> std::uint64_t& {
            auto& s = k.inner;
            std::array<std::vector<TagSize>*, 5> parts = {&s.split.inner, &s.inner.cluster_shape.inner,
                                                          &s.inner.partitioning_shape.inner,
                                                          &s.inner.in_slice_shape.inner, &s.inner.tail_shape.inner};
            auto* axis = nth_axis<TagSize>(parts, position);
            if (axis == nullptr) position_out_of_range(position, shape);
            return axis->size;
          },
      },
      shape.value);
}

base::Status with_sizes(TensorShape& shape, std::span<const std::uint64_t> new_sizes) {
  std::size_t n = ndim(shape);
  if (n != new_sizes.size()) {
    NPU_BAIL("invalid new sizes: self.ndim() ({}) != sizes.len() ({})", n, new_sizes.size());
  }
  for (std::size_t i = 0; i < new_sizes.size(); ++i) {
    index_mut(shape, base::narrow<std::uint8_t>(i)) = new_sizes[i];
  }
  return {};
}

base::Result<std::uint8_t> index_of_tag(const TensorShape& shape, const AxisTag& tag) {
  if (shape.get_if<LabeledShape>() || shape.get_if<StridedShape>()) {
    Axis axis = NPU_TRY(axis_from_label(axis_text(tag)));
    return axis_position(shape, axis);
  }
  if (const auto* s = shape.get_if<UnlabeledShape>()) {
    const AxisTagLabel* label = tag.label_ptr();
    std::uint64_t n = 0;
    const std::string& text = label ? label->inner : std::string();
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (label == nullptr || text.empty() || ec != std::errc() || end != text.data() + text.size()) {
      NPU_BAIL("{} should have a usize label", tag);
    }
    if (n >= s->sizes.size()) NPU_BAIL("{} out of bounds for {}", tag, base::dbg(*s));
    return static_cast<std::uint8_t>(n);
  }
  if (shape.get_if<DynamicShape>() || shape.is_wrapped_scalar()) {
    NPU_BAIL("indexing by tag not allowed for {}", shape);
  }
  if (shape.get_if<DynamicStridedShape>()) unimplemented_dynamic_strided();
  std::optional<std::uint8_t> found;
  if (const auto* s = shape.get_if<MultiShape>()) {
    std::vector<const MultiShapeAxis*> leaves = leaf_axes(*s);
    for (std::size_t i = 0; i < leaves.size() && !found; ++i) {
      const auto* axis = std::get_if<multi_shape_axis::Axis>(&leaves[i]->value);
      if (axis == nullptr) base::panic("leaf_axes are not pack");
      if (axis->axis.tag == tag) found = static_cast<std::uint8_t>(i);
    }
  } else {
    found = first_with_tag(tags(shape), tag);
  }
  if (!found) NPU_BAIL("{} does not exist in {}", tag, shape);
  return *found;
}

std::optional<std::uint64_t> size_of_tag(const TensorShape& shape, const AxisTag& tag) {
  auto position = index_of_tag(shape, tag);
  if (position.is_error()) return std::nullopt;
  return index(shape, *position);
}

base::Result<AxisSet> axis_set(const TensorShape& shape) {
  if (const auto* s = shape.get_if<LabeledShape>()) {
    AxisSet set;
    for (const auto& [axis, size] : s->axis_size_map.inner) set.insert(axis);
    return set;
  }
  if (const auto* s = shape.get_if<StridedShape>()) {
    AxisSet set;
    for (const TagSizeStride& a : s->axes) set.insert(axis_from_label(axis_text(a.tag)).value());
    return set;
  }
  if (shape.get_if<DynamicStridedShape>()) unimplemented_dynamic_strided();
  NPU_BAIL("AxisSizeMap cannot be retreived");
}

base::Result<std::uint8_t> axis_position(const TensorShape& shape, Axis axis) {
  AxisSet set = NPU_TRY(axis_set(shape));
  std::size_t position = 0;
  for (Axis a : set) {
    if (a == axis) return static_cast<std::uint8_t>(position);
    ++position;
  }
  NPU_BAIL("{} does not exist in {}.", base::dbg(axis), shape);
}

std::vector<const AxisTag*> tags(const TensorShape& shape) {
  std::vector<const AxisTag*> out;
  auto add_tagged = [&](const TaggedShape& part) {
    for (const TagSize& a : part.inner) out.push_back(&a.tag);
  };
  auto add_strided = [&](const std::vector<TagSizeStride>& axes) {
    for (const TagSizeStride& a : axes) out.push_back(&a.tag);
  };
  auto add_buffer = [&](const BufferShape& s) {
    for (const TaggedShape* part : parts_of(s)) add_tagged(*part);
  };
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    for (const AxesBase* part : parts_of(*s)) add_strided(part->axes);
  } else if (const auto* s = shape.get_if<BufferShape>()) {
    add_buffer(*s);
  } else if (const auto* s = shape.get_if<TaggedShape>()) {
    add_tagged(*s);
  } else if (const auto* s = shape.get_if<StridedShape>()) {
    add_strided(s->axes);
  } else if (const auto* s = shape.get_if<SplitShape>()) {
    add_tagged(s->split);
    add_buffer(s->inner);
  } else if (shape.get_if<DynamicStridedShape>()) {
    unimplemented_dynamic_strided();
  } else {
    base::panic("internal error: entered unreachable code");
  }
  return out;
}

base::Result<std::uint64_t> slice_major_axis_index(const TensorShape& shape) {
  std::uint64_t outer = 0;
  std::vector<std::uint64_t> inner;
  if (const auto* s = shape.get_if<BufferShape>()) {
    outer = s->cluster_shape.inner.size() + s->partitioning_shape.inner.size();
    for (const TaggedShape* part : {&s->in_slice_shape, &s->tail_shape}) {
      for (const TagSize& a : part->inner) inner.push_back(a.size);
    }
  } else if (const auto* s = shape.get_if<ProjectionShape>()) {
    outer = s->cluster_shape.axes.size() + s->partitioning_shape.axes.size();
    for (const AxesBase* part : {&s->in_slice_shape, &s->tail_shape}) {
      for (const TagSizeStride& a : part->axes) inner.push_back(a.size);
    }
  } else {
    NPU_BAIL("slice_major_axis_index is not supported for this shape: {}", shape);
  }
  std::uint64_t place = 0;
  while (place < inner.size() && inner[place] <= 1) ++place;
  return outer + place;
}

std::vector<std::uint64_t> padded_sizes(const TensorShape& shape) {
  return std::visit(
      Overloaded{
          [](const Kind<LabeledShape>& k) {
            std::vector<std::uint64_t> out;
            for (const auto& [axis, size] : k.inner.axis_size_map.inner) out.push_back(size);
            return out;
          },
          [](const Kind<UnlabeledShape>& k) { return k.inner.sizes; },
          [](const Kind<DynamicShape>& k) {
            const auto* d = std::get_if<dynamic_shape::Determined>(&k.inner.value);
            if (d == nullptr) undetermined_sizes();
            return d->sizes;
          },
          [](const Kind<ProjectionShape>& k) { return four_part_sizes(parts_of(k.inner)); },
          [](const Kind<BufferShape>& k) {
            std::vector<std::uint64_t> out = buffer_shape_sizes(k.inner);
            if (!out.empty()) out.back() = aligned_or_plain(out.back(), k.inner.tail_shape_alignment);
            return out;
          },
          [](const Kind<TaggedShape>& k) {
            std::vector<std::uint64_t> out;
            for (const TagSize& a : k.inner.inner) out.push_back(a.size);
            return out;
          },
          [](const Kind<StridedShape>& k) {
            std::vector<std::uint64_t> out;
            for (const TagSizeStride& a : k.inner.axes) out.push_back(a.size);
            return out;
          },
          [](const Kind<DynamicStridedShape>&) -> std::vector<std::uint64_t> { unimplemented_dynamic_strided(); },
          [](const WrappedScalarShape&) { return std::vector<std::uint64_t>{}; },
          [](const Kind<BufferStridedShape>&) -> std::vector<std::uint64_t> { base::panic("not implemented"); },
          [](const Kind<MultiShape>& k) { return multi_shape_valid_sizes(k.inner); },
          [](const Kind<SplitShape>&) -> std::vector<std::uint64_t> { base::panic("not implemented"); },
      },
      shape.value);
}

std::vector<std::uint64_t> sizes(const TensorShape& shape) {
  if (const auto* s = shape.get_if<BufferShape>()) return buffer_shape_sizes(*s);
  if (const auto* s = shape.get_if<BufferStridedShape>()) return four_part_sizes(parts_of(*s));
  return padded_sizes(shape);
}

base::Result<std::vector<SymExpr>> to_sym_sizes(const TensorShape& shape) {
  if (const auto* s = shape.get_if<DynamicStridedShape>()) return sym_sizes(*s);
  if (shape.is_wrapped_scalar()) return std::vector<SymExpr>{};
  NPU_BAIL("it should be DynamicStridedShape for to_sym_sizes");
}

std::uint64_t volume(const TensorShape& shape) {
  return std::visit(
      Overloaded{
          [](const Kind<LabeledShape>& k) {
            std::uint64_t n = 1;
            for (const auto& [axis, size] : k.inner.axis_size_map.inner) n = wrapping_mul(n, size);
            return n;
          },
          [](const Kind<UnlabeledShape>& k) { return volume(k.inner); },
          [](const Kind<DynamicShape>& k) {
            const auto* d = std::get_if<dynamic_shape::Determined>(&k.inner.value);
            if (d == nullptr) undetermined_sizes();
            return product(d->sizes);
          },
          [](const Kind<ProjectionShape>& k) { return buffer_volume(buffer_from_projection(k.inner)); },
          [](const Kind<BufferShape>& k) { return buffer_volume(k.inner); },
          [](const Kind<TaggedShape>& k) { return volume(k.inner); },
          [](const Kind<StridedShape>& k) { return volume(k.inner); },
          [](const Kind<DynamicStridedShape>& k) { return volume(k.inner); },
          [](const WrappedScalarShape&) { return std::uint64_t{1}; },
          [](const Kind<BufferStridedShape>& k) { return buffer_strided_volume(k.inner); },
          [](const Kind<MultiShape>& k) { return product(multi_shape_valid_sizes(k.inner)); },
          [](const Kind<SplitShape>& k) {
            return wrapping_mul(volume(k.inner.split), buffer_volume(k.inner.inner));
          },
      },
      shape.value);
}

std::uint64_t num_elements(const TensorShape& shape) {
  if (const auto* s = shape.get_if<StridedShape>()) {
    std::uint64_t n = 1;
    for (const TagSizeStride& a : s->axes) n = wrapping_mul(n, a.size);
    return n;
  }
  return volume(shape);
}

SymExpr sym_volume(const TensorShape& shape) {
  if (const auto* s = shape.get_if<DynamicStridedShape>()) return sym_volume(*s);
  return SymExpr::constant(static_cast<std::int64_t>(volume(shape)));
}

std::optional<std::uint64_t> in_slice_volume(const TensorShape& shape) {
  if (const auto* s = shape.get_if<MultiShape>()) return in_slice_volume(*s);
  if (const auto* s = shape.get_if<BufferShape>()) {
    return wrapping_mul(tagged_volume(s->in_slice_shape),
                        aligned_or_plain(tagged_volume(s->tail_shape), s->tail_shape_alignment));
  }
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    return wrapping_mul(strided_part_volume(s->in_slice_shape),
                        aligned_or_plain(strided_part_volume(s->tail_shape), s->tail_shape_alignment));
  }
  return std::nullopt;
}

std::uint64_t size_in_bytes(const TensorShape& shape, const ElementType& element_type) {
  std::uint64_t v = volume(shape);
  switch (element_type.kind()) {
    case ElementKind::RawInt4:
    case ElementKind::Int4:
      return wrapping_add(v, std::uint64_t{1}) / 2;
    default:
      return wrapping_mul(v, static_cast<std::uint64_t>(element_type.size_in_bytes()));
  }
}

std::uint64_t memory_size_in_bytes(const TensorShape& shape, const ElementType& element_type) {
  std::uint64_t v = volume(shape);
  switch (element_type.kind()) {
    case ElementKind::RawInt4:
    case ElementKind::Int4:
    case ElementKind::RawInt5:
      return wrapping_add(v, std::uint64_t{1}) / 2;
    case ElementKind::RawInt9:
      return v;
    default:
      return wrapping_mul(v, static_cast<std::uint64_t>(element_type.size_in_bytes()));
  }
}

base::Result<std::vector<std::uint64_t>> strides(const TensorShape& shape) {
  NPU_TRY(check_buffer_layout(shape));
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    return non_negative_strides(to_strided(to_projection(to_buffer_shape(*s))).axes);
  }
  if (const auto* s = shape.get_if<StridedShape>()) return non_negative_strides(s->axes);
  return contiguous_of_padded(shape);
}

base::Result<std::optional<std::uint64_t>> stride(const TensorShape& shape, std::size_t position) {
  std::vector<std::uint64_t> all = NPU_TRY(strides(shape));
  if (position >= all.size()) return std::optional<std::uint64_t>();
  return std::optional<std::uint64_t>(all[position]);
}

base::Result<SizesStrides> to_sizes_strides(const TensorShape& shape) {
  // The shape may be a record's: a layout beyond 64 bits is reported, not wrapped or stopped on.
  NPU_TRY(check_buffer_layout(shape));
  if (const auto* s = shape.get_if<ProjectionShape>()) return to_sizes_strides(*s);
  if (const auto* s = shape.get_if<BufferShape>()) return to_sizes_strides(*s);
  if (const auto* s = shape.get_if<SplitShape>()) return to_sizes_strides(*s);
  if (const auto* s = shape.get_if<MultiShape>()) return to_sizes_strides(*s, false);
  if (const auto* s = shape.get_if<StridedShape>()) return to_sizes_strides(*s);
  if (const auto* s = shape.get_if<BufferStridedShape>()) return to_sizes_strides(*s);
  // Before the braces: a report returned from inside them would leak the sizes built first.
  std::vector<std::uint64_t> padded_strides = NPU_TRY(contiguous_of_padded(shape));
  return SizesStrides{sizes(shape), std::move(padded_strides), 0};
}

base::Result<AxesBase> to_axes_base(const TensorShape& shape) {
  NPU_TRY(check_buffer_layout(shape));
  if (const auto* s = shape.get_if<LabeledShape>()) return to_strided_part(*s);
  if (const auto* s = shape.get_if<UnlabeledShape>()) {
    // A record's sizes: a stride beyond the signed range is reported, not wrapped.
    const std::optional<std::vector<std::uint64_t>> strides = try_contiguous_strides(s->sizes);
    std::vector<std::int64_t> signed_strides;
    for (std::uint64_t st : strides.value_or(std::vector<std::uint64_t>{})) {
      const std::optional<std::int64_t> signed_stride = base::try_narrow<std::int64_t>(st);
      if (!signed_stride) break;
      signed_strides.push_back(*signed_stride);
    }
    if (!strides || signed_strides.size() != s->sizes.size()) {
      NPU_BAIL(fmt::runtime(tensor_message::kLayoutBeyond64Bits), shape);
    }
    return AxesBase{untagged_strided_axes(s->sizes, signed_strides), 0};
  }
  if (const auto* s = shape.get_if<ProjectionShape>()) return to_strided_part(to_buffer_shape(*s));
  if (const auto* s = shape.get_if<BufferShape>()) return to_strided_part(*s);
  if (const auto* s = shape.get_if<TaggedShape>()) return to_strided_part(*s);
  if (const auto* s = shape.get_if<StridedShape>()) return AxesBase{s->axes, base::narrow<std::int64_t>(s->offset)};
  if (const auto* s = shape.get_if<SplitShape>()) return AxesBase{strided_axes(*s), 0};
  base::panic(fmt::format("not implemented: shape: {}", shape));
}

bool is_contiguous(const TensorShape& shape) {
  if (shape.get_if<LabeledShape>() || shape.get_if<UnlabeledShape>() || shape.get_if<BufferShape>() ||
      shape.get_if<TaggedShape>() || shape.is_wrapped_scalar() || shape.get_if<SplitShape>()) {
    return true;
  }
  if (const auto* s = shape.get_if<StridedShape>()) return is_contiguous(*s);
  base::panic(fmt::format("not implemented: {}", base::dbg(shape)));
}

base::Result<const LabeledShape*> as_labeled(const TensorShape& shape) {
  if (const auto* s = shape.get_if<LabeledShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a labeled shape.", shape);
}

base::Result<const UnlabeledShape*> as_unlabeled(const TensorShape& shape) {
  if (const auto* s = shape.get_if<UnlabeledShape>()) return s;
  if (shape.get_if<DynamicShape>()) NPU_BAIL("DynamicShape does not support as_unlabeled");
  NPU_BAIL("tensor shape({}) should be an unlabeled shape.", shape);
}

base::Result<const ProjectionShape*> as_projection(const TensorShape& shape) {
  if (const auto* s = shape.get_if<ProjectionShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a projection.", shape);
}

base::Result<const StridedShape*> as_strided(const TensorShape& shape) {
  if (const auto* s = shape.get_if<StridedShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a strided.", shape);
}

base::Result<StridedShape*> as_strided_mut(TensorShape& shape) {
  if (auto* s = shape.get_if<StridedShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a strided.", shape);
}

base::Result<const DynamicStridedShape*> as_dynamic_strided(const TensorShape& shape) {
  if (const auto* s = shape.get_if<DynamicStridedShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a dynamic strided.", shape);
}

base::Result<DynamicStridedShape*> as_dynamic_strided_mut(TensorShape& shape) {
  if (auto* s = shape.get_if<DynamicStridedShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a dynamic strided.", shape);
}

base::Result<const BufferShape*> as_buffer(const TensorShape& shape) {
  if (const auto* s = shape.get_if<BufferShape>()) return s;
  NPU_BAIL("tensor shape({}) should be a buffer shape.", shape);
}

base::Result<TaggedShape> to_tagged(const TensorShape& shape) {
  if (const auto* s = shape.get_if<LabeledShape>()) {
    TaggedShape out;
    for (const auto& [axis, size] : s->axis_size_map.inner) out.inner.push_back(labelled_axis(axis, size));
    return out;
  }
  if (const auto* s = shape.get_if<UnlabeledShape>()) {
    TaggedShape out;
    for (std::size_t i = 0; i < s->sizes.size(); ++i) {
      out.inner.push_back({AxisTag::label_stride(AxisTagLabel::from_index(i), 1), s->sizes[i]});
    }
    return out;
  }
  if (const auto* s = shape.get_if<ProjectionShape>()) {
    TaggedShape out;
    for (const AxesBase* part : parts_of(*s)) {
      for (const TagSizeStride& a : part->axes) out.inner.push_back(to_tag_size(a));
    }
    return out;
  }
  if (const auto* s = shape.get_if<BufferShape>()) {
    TaggedShape out;
    for (const TaggedShape* part : parts_of(*s)) out.inner.insert(out.inner.end(), part->inner.begin(), part->inner.end());
    return out;
  }
  if (const auto* s = shape.get_if<TaggedShape>()) return *s;
  if (const auto* s = shape.get_if<StridedShape>()) return to_tagged(*s);
  NPU_BAIL("tensor shape({}) can not be converted into tagged shape.", shape);
}

std::optional<BufferShape> to_buffer_shape(const TensorShape& shape) {
  if (const auto* s = shape.get_if<ProjectionShape>()) return to_buffer_shape(*s);
  if (const auto* s = shape.get_if<BufferShape>()) return *s;
  if (const auto* s = shape.get_if<MultiShape>()) {
    auto converted = buffer_shape_from_multi_shape(*s);
    if (converted.is_error()) return std::nullopt;
    return std::move(converted).value();
  }
  if (const auto* s = shape.get_if<SplitShape>()) return to_buffer_shape(*s, true);
  return std::nullopt;
}

std::optional<MultiShape> to_multi_shape(const TensorShape& shape) {
  if (shape.get_if<TaggedShape>() || shape.get_if<StridedShape>()) {
    return from_axes(to_tagged(shape).value().inner, false, AxisClass::InSlice);
  }
  if (const auto* s = shape.get_if<MultiShape>()) {
    MultiShape marked = *s;
    for (auto it = marked.shape.begin(); it != marked.shape.end(); ++it) {
      for (MultiShapeAxis& axis : it.value()) set_outer_marker_deep(axis, true);
    }
    return marked;
  }
  std::optional<BufferShape> buffer = to_buffer_shape(shape);
  if (!buffer) return std::nullopt;
  base::Result<MultiShape> converted = try_from_buffer_shape(*buffer, false);
  if (converted.is_error()) return std::nullopt;
  return std::move(converted).value();
}

base::Result<std::vector<TagSize>> to_original_shape(const TensorShape& shape) {
  if (const auto* s = shape.get_if<LabeledShape>()) return labelled_axes(*s);
  if (const auto* s = shape.get_if<UnlabeledShape>()) return position_labelled_axes(*s);
  if (const auto* s = shape.get_if<TaggedShape>()) return s->inner;
  if (const auto* s = shape.get_if<StridedShape>()) return to_tagged(*s).inner;
  NPU_BAIL("cannot convert into OriginalShape from {:#}", base::dbg(shape));
}

base::Result<StridedShape> to_original_strided(const TensorShape& shape) {
  if (const auto* s = shape.get_if<StridedShape>()) return *s;
  std::vector<TagSize> axes = NPU_TRY(to_original_shape(shape));
  return StridedShape{labelled_strided_part(std::move(axes)).axes, 0};
}

}  // namespace npu::ir_common
