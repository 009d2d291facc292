// Packing the part of a class between two strides into one labelled axis, and packing the run
// of axes that serves a list of tags.
//
// `pack` works in marked steps: the boundary at the base stride and the one at the limit
// stride are each either an existing cut between two axes (marked by a one-position marker
// axis) or a cut made by splitting the straddling axis (marked on the split part); the axes
// between the marks are then gathered into one Pack, which is trimmed to the strides by
// further splits where no cut was made, named, and everything else is normalised away.

#include <initializer_list>
#include <string>

#include "base/check.h"
#include "base/checked.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/class_internal.h"
#include "ir_common/multi_shape/pack.h"

namespace npu::ir_common {

using axis_core::as_pack;

namespace {

// A one-position axis that carries nothing but the marker alias.
MultiShapeAxis marker_axis(AxisAlias alias) {
  MultiShapeAxis axis = from_tag(AxisTag::none(), 1);
  aliases_mut(axis).push_back(std::move(alias));
  reset_aliases(axis);
  return axis;
}

std::optional<AxisTagLabel> marker_label(std::string_view marker) {
  return AxisTagLabel(marker);
}

// Marks the cut at the base stride. Returns whether the class had a cut point there.
base::Result<bool> mark_base(MultiShape& shape, AxisClass axis_class, std::uint64_t base_stride,
                             std::uint64_t volume) {
  const auto point = find_split_point(shape, axis_class, base_stride, /*strict=*/false);
  if (base_stride == volume) {
    NPU_TRY(push_axis(shape, axis_class, 0, marker_axis(AxisAlias::inner(kBaseInnerMarker))));
  } else if (point && point->factor == 1) {
    NPU_TRY(push_axis(shape, axis_class, point->index + 1,
                      marker_axis(AxisAlias::outer(kBaseInnerMarker))));
  } else if (point) {
    const MultiShapeAxis target = axes(shape, axis_class)[point->index];
    NPU_TRY(split_axis(shape, axis_class, target, point->factor, {}, std::nullopt,
                       marker_label(kBaseInnerMarker)));
  }
  return point.has_value();
}

// Marks the cut at the limit stride. Returns whether the class had a cut point there.
base::Result<bool> mark_limit(MultiShape& shape, AxisClass axis_class,
                              std::uint64_t limit_stride) {
  const auto point = find_split_point(shape, axis_class, limit_stride, /*strict=*/true);
  if (!point) return false;
  const MultiShapeAxis target = axes(shape, axis_class)[point->index];
  if (point->factor == target.valid_size()) {
    NPU_TRY(push_axis(shape, axis_class, point->index,
                      marker_axis(AxisAlias::inner(kLimitOuterMarker))));
  } else {
    NPU_TRY(split_axis(shape, axis_class, target, point->factor, {},
                       marker_label(kLimitOuterMarker), std::nullopt));
  }
  return true;
}

base::Status remove_markers(MultiShape& shape, AxisClass axis_class,
                            std::initializer_list<std::string_view> markers) {
  for (std::string_view marker : markers) NPU_TRY(remove_alias(shape, axis_class, marker));
  return {};
}

// No axis lies between the marks: a one-position axis carrying the name stands at the cut.
base::Status name_empty_range(MultiShape& shape, AxisClass axis_class, std::uint64_t base_stride,
                              std::size_t first, std::string_view name) {
  MultiShapeAxis boundary;
  if (auto at = alias_position(shape, AxisClass::InSlice, kBaseInnerMarker)) {
    boundary = axis_at(shape, *at);
  } else {
    const auto point = find_split_point(shape, axis_class, base_stride, /*strict=*/true);
    if (!point) base::panic(std::string(base::panic_text::kUnwrapNone));
    boundary = axes(shape, axis_class)[point->index];
  }
  AxisTag tag = is_plain(boundary)
                    ? AxisTag::none()
                    : AxisTag::label_stride(label(boundary),
                                            stride_of_tag(boundary) * boundary.valid_size());
  NPU_TRY(push_axis(shape, axis_class, first,
                    with_both_aliases(from_tag(std::move(tag), 1), AxisTagLabel(name))));
  return remove_markers(shape, axis_class, {kLimitOuterMarker, kBaseInnerMarker});
}

struct RangeRequest {
  std::uint64_t base_stride;
  std::uint64_t ratio;
  std::uint64_t volume;
  bool base_found;
  bool limit_found;
  std::string_view name;
  bool both_aliases;
};

// Gathers the axes [first, last] into one Pack, trims it to the strides and names it.
base::Status pack_range_axes(MultiShape& shape, AxisClass axis_class, std::size_t first,
                             std::size_t last, const RangeRequest& request) {
  AxisList& list = *NPU_TRY(class_list(shape, axis_class));
  const auto begin = list.begin() + static_cast<std::ptrdiff_t>(first);
  const auto end = list.begin() + static_cast<std::ptrdiff_t>(last + 1);
  AxisList range(std::make_move_iterator(begin), std::make_move_iterator(end));
  list.erase(begin, end);
  const MultiShapeAxis range_axis =
      with_both_aliases(pack_axes(std::move(range)), AxisTagLabel(kPackRangeMarker));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(first), range_axis);
  const std::uint64_t stride = NPU_TRY(axis_stride(shape, axis_class, range_axis));
  const std::vector<AxisTagLabel> forget{AxisTagLabel(kPackRangeMarker)};

  if (!request.base_found && request.base_stride != request.volume) {
    // The range reaches inside the base stride: cut it there, keeping the outer part.
    NPU_ASSERT_TEXT(stride != 0 && request.base_stride % stride == 0,
                    "base_stride % stride == 0");
    NPU_TRY(split_axis(shape, axis_class, range_axis, request.base_stride / stride, forget,
                       marker_label(kPackRangeMarker), std::nullopt));
  }
  if (!request.limit_found) {
    // The range reaches beyond the limit stride: keep only `ratio` steps of the base stride.
    const AxisAt at = NPU_TRY(find_axis(shape, axis_class, kPackRangeMarker));
    const MultiShapeAxis target = axis_at(shape, at);
    NPU_TRY(split_axis(shape, axis_class, target, request.ratio, forget, std::nullopt,
                       marker_label(kPackRangeMarker)));
  }
  NPU_TRY(remove_markers(shape, axis_class, {kLimitOuterMarker, kBaseInnerMarker}));

  const AxisAt at = NPU_TRY(find_axis_recursive(shape, axis_class, kPackRangeMarker));
  MultiShapeAxis& packed = axis_at(shape, at);
  const AxisTagLabel name(request.name);
  if (request.both_aliases) {
    packed = with_both_aliases(std::move(packed), name);
  } else if (auto* pack = as_pack(packed);
             pack != nullptr && unpadded_size(packed) == packed.valid_size() &&
             !pack->sub_shape->axes.empty()) {
    // An unpadded Pack dissolves in normalisation: its outermost axis carries the name.
    MultiShapeAxis& receiver = pack->sub_shape->axes.front();
    receiver = with_outer_alias(std::move(receiver), name);
  } else {
    packed = with_outer_alias(std::move(packed), name);
  }
  return remove_markers(shape, axis_class, {kPackRangeMarker, kDummyMarker});
}

base::Result<AxisAt> pack_in_place(MultiShape& shape, AxisClass axis_class,
                                   std::uint64_t base_stride, std::uint64_t limit_stride,
                                   std::string_view name, bool both_aliases) {
  NPU_TRY(get_class(shape, axis_class));
  const std::uint64_t remainder = base::rem(limit_stride, base_stride);
  if (remainder != 0) {
    NPU_BAIL("limit_stride % base_stride ({}) != 0 ({})", remainder, 0);
  }
  const std::uint64_t ratio = limit_stride / base_stride;
  const std::uint64_t volume = class_volume(shape, axis_class);

  const bool base_found = NPU_TRY(mark_base(shape, axis_class, base_stride, volume));
  const bool limit_found = NPU_TRY(mark_limit(shape, axis_class, limit_stride));

  const auto dividing = find_dividing_axis(shape, axis_class, base_stride);
  const auto multiple = find_multiple_point(shape, axis_class, limit_stride);
  if (!multiple) {
    NPU_BAIL("not_supported yet: align_up_required ({}) != false ({})", true, false);
  }
  auto before = [](std::size_t index) { return index == 0 ? 0 : index - 1; };
  std::size_t last = axes(shape, axis_class).size() - 1;
  if (auto at = alias_position(shape, axis_class, kBaseInnerMarker)) {
    last = before(at->index);
  } else if (dividing) {
    last = before(dividing->index);
  }
  std::size_t first = multiple->index;
  if (auto at = alias_position(shape, axis_class, kLimitOuterMarker)) first = at->index + 1;

  if (first > last) {
    NPU_TRY(name_empty_range(shape, axis_class, base_stride, first, name));
  } else {
    NPU_TRY(pack_range_axes(
        shape, axis_class, first, last,
        RangeRequest{base_stride, ratio, volume, base_found, limit_found, name, both_aliases}));
  }
  NPU_TRY(unpack_at(shape, axis_class, first));
  return find_axis(shape, axis_class, name);
}

const MultiShapeAxis& pair_axis(const MultiShape& shape, AxisClass axis_class,
                                const AxisFactor& pair) {
  return base::at(list_at_path(axes(shape, axis_class), pair.path), pair.at.index);
}

// Names the axis equal to `wanted`, searching every class in order.
base::Result<AxisAt> name_axis(MultiShape& shape, const MultiShapeAxis& wanted,
                               std::string_view name) {
  for (auto it = shape.shape.begin(); it != shape.shape.end(); ++it) {
    AxisList& list = it.value();
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] == wanted) {
        list[i] = with_both_aliases(std::move(list[i]), AxisTagLabel(name));
        return AxisAt{it->first, i};
      }
    }
  }
  NPU_BAIL("cannot find {}", wanted);
}

base::Result<AxisAt> pack_like_in_place(MultiShape& shape, AxisClass axis_class,
                                        std::span<const AxisTag> tags, std::string_view name,
                                        std::uint64_t custom_size) {
  if (tags.empty()) base::panic(std::string(base::panic_text::kUnwrapNone));
  std::vector<TagAxes> chains = NPU_TRY(find_tag_chains(shape, axis_class, tags));
  const std::vector<AxisFactor> pairs = flatten_tag_chains(std::move(chains));
  const std::vector<std::uint64_t> strides = packed_axis_strides(pairs, shape, axis_class);

  // Each tag's run must lie directly outside the next one's.
  for (std::size_t k = 0; k + 1 < pairs.size(); ++k) {
    const MultiShapeAxis& x = pair_axis(shape, axis_class, pairs[k]);
    const MultiShapeAxis& y = pair_axis(shape, axis_class, pairs[k + 1]);
    if (x == y) continue;
    if (pairs[k].factor != 1) {
      NPU_BAIL("*inner_size ({}) != 1 ({})", pairs[k].factor, 1);
    }
    const std::uint64_t y_span = y.valid_size() * strides[k + 1];
    if (strides[k] != y_span) {
      NPU_BAIL("*x_stride ({}) != y.size() * *y_stride ({})", strides[k], y_span);
    }
  }
  const std::uint64_t base_stride = pairs.back().factor * strides.back();
  const std::uint64_t span = pair_axis(shape, axis_class, pairs.front()).valid_size() * strides.front();
  const std::uint64_t limit_stride = custom_size * base_stride;
  if (limit_stride == 0 || span % limit_stride != 0) {
    NPU_BAIL("invalid custom size Some({})", custom_size);
  }
  if (pairs.size() == 1 && limit_stride == base_stride) {
    const MultiShapeAxis wanted = pair_axis(shape, axis_class, pairs.front());
    return name_axis(shape, wanted, name);
  }
  return pack_in_place(shape, axis_class, base_stride, limit_stride, name, /*both_aliases=*/true);
}

}  // namespace

base::Result<AxisAt> pack(MultiShape& shape, AxisClass axis_class, std::uint64_t base_stride,
                          std::uint64_t limit_stride, std::string_view label, bool both_aliases) {
  MultiShape work = shape;
  const AxisAt at =
      NPU_TRY(pack_in_place(work, axis_class, base_stride, limit_stride, label, both_aliases));
  shape = std::move(work);
  return at;
}

base::Result<AxisAt> pack_like(MultiShape& shape, AxisClass axis_class,
                               std::span<const AxisTag> tags, std::string_view name,
                               std::uint64_t custom_size) {
  MultiShape work = shape;
  const AxisAt at = NPU_TRY(pack_like_in_place(work, axis_class, tags, name, custom_size));
  shape = std::move(work);
  return at;
}

base::Result<std::vector<TagAxes>> find_tag_chains(const MultiShape& shape, AxisClass axis_class,
                                                   std::span<const AxisTag> tags) {
  std::vector<TagAxes> chains;
  for (const AxisTag& tag : tags) {
    auto chain = find_tag_axes(shape, axis_class, tag, std::nullopt, /*top_level_only=*/true);
    if (!chain) NPU_BAIL("cannot find tag {}", tag);
    chains.push_back(std::move(*chain));
  }
  return chains;
}

std::vector<AxisFactor> flatten_tag_chains(std::vector<TagAxes> chains) {
  std::vector<AxisFactor> pairs;
  for (TagAxes& chain : chains) {
    if (chain.axes.empty()) base::panic(std::string(base::panic_text::kUnwrapNone));
    for (std::size_t i = 0; i < chain.axes.size(); ++i) {
      const bool innermost = i + 1 == chain.axes.size();
      pairs.push_back(AxisFactor{chain.path, chain.axes[i], innermost ? chain.factor : 1});
    }
  }
  return pairs;
}

std::vector<std::uint64_t> packed_axis_strides(std::span<const AxisFactor> pairs,
                                               const MultiShape& shape, AxisClass axis_class) {
  std::vector<std::uint64_t> strides;
  for (const AxisFactor& pair : pairs) {
    strides.push_back(axis_stride(shape, axis_class, pair_axis(shape, axis_class, pair)).value());
  }
  return strides;
}

}  // namespace npu::ir_common
