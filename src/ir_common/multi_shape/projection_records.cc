// Access lists of the two sides of a projection and the steps that match them.

#include "ir_common/multi_shape/projection_records.h"

#include <algorithm>
#include <string>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "ir_common/multi_shape/axis_core.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/class_ops.h"

namespace npu::ir_common {

using axis_core::as_pack;
using axis_core::as_plain;
using base::wrapping_add;
using base::wrapping_mul;
using base::wrapping_sub;

namespace {

bool share_label(const AccessInfo& a, const AccessInfo& b) { return a.orig_axis == b.orig_axis; }

// Same label (both present and equal) and same stride.
bool same_axis(const AccessInfo& a, const AccessInfo& b) {
  return a.orig_axis.has_value() && a.orig_axis == b.orig_axis && a.stride == b.stride;
}

std::uint64_t ceil_div(std::uint64_t a, std::uint64_t b) {
  return base::div(a, b) + (base::rem(a, b) != 0 ? 1 : 0);
}

std::uint64_t extent(const AccessInfo& r) { return wrapping_add(wrapping_add(r.lpad, r.valid_size), r.rpad); }

std::optional<SparseAxis> sparse_of(const AxisTag& tag) {
  if (const auto* sparse = std::get_if<axis_tag::SparseLabelStride>(&tag.value)) {
    return sparse->inner->sparse_axis;
  }
  return std::nullopt;
}

AccessInfo base_record(const AccessContext& c) {
  AccessInfo r;
  r.axis_class_stride = c.axis_class_stride;
  r.axis_class = c.axis_class;
  return r;
}

// The label-stride view of a plain axis; other tags break the caller's precondition.
TaggedAxis strided_view(const MultiShapeAxis& axis) {
  TaggedAxis view = label_stride_tag(axis);
  NPU_ASSERT_TEXT(view.tag.is_strided(), "tag.has_label_stride()");
  return view;
}

// How far a pack alias starts into the axis it was packed from.
std::uint64_t pack_alias_offset(const MultiShapeAxis& axis, const TaggedAxis& view,
                                const Packing* packing) {
  if (packing == nullptr) return 0;
  std::optional<AxisTag> key = pack_alias_key(axis);
  if (!key) return 0;
  auto it = packing->map.find(*key);
  if (it == packing->map.end()) return 0;
  const MultiShapeAxis& packed = it->second;
  const std::uint64_t t = view.tag.stride();
  const std::uint64_t n = size(axis);
  const std::uint64_t x = wrapping_mul(stride_of_tag(packed), size(packed));
  if (t < x && x <= wrapping_mul(t, n)) {
    return base::div(wrapping_mul(tagged_offset(packed), stride_of_tag(packed)), t);
  }
  return 0;
}

base::Status append_plain(AccessList& list, const MultiShapeAxis& axis,
                          const multi_shape_axis::Axis& plain, const AccessContext& c) {
  const TaggedAxis view = strided_view(axis);
  AccessInfo r = base_record(c);
  r.stride = wrapping_mul(c.scale, view.tag.stride());
  r.offset = view.offset;
  r.lpad = c.lpad;
  const AxisTagLabel label = view.tag.label();
  if (axis_core::is_dummy_kind(plain.kind)) {
    r.named_dummy_axis = label;
    r.valid_size = size(axis);
    r.rpad = wrapping_add(right_pad(axis), c.rpad);
  } else if (std::holds_alternative<axis_kind::PackAlias>(plain.kind.value) &&
             label.inner.size() > 4 && is_dummy_label(label.inner)) {
    r.named_dummy_axis = label;
    r.valid_size = plain.axis.size;
    r.rpad = c.rpad;
  } else {
    if (std::holds_alternative<axis_kind::PackAlias>(plain.kind.value)) {
      r.offset = wrapping_add(r.offset, pack_alias_offset(axis, view, c.packing));
    }
    r.orig_axis = label;
    r.valid_size = size(axis);
    r.rpad = c.rpad;
    r.sparse_axis = sparse_of(view.tag);
  }
  list.records.push_back(std::move(r));
  return {};
}

base::Status append_pack(AccessList& list, const MultiShapeAxis& axis,
                         const multi_shape_axis::Pack& pack, const AccessContext& c) {
  const PaddedAxes& sub = *pack.sub_shape;
  list.base_offset = wrapping_add(list.base_offset, wrapping_mul(sub.lpad, c.axis_class_stride));
  const std::uint64_t lpad = wrapping_add(c.lpad, sub.lpad);
  const std::uint64_t rpad = wrapping_add(c.rpad, sub.rpad);
  const bool carries_data =
      std::any_of(sub.axes.begin(), sub.axes.end(), [](const MultiShapeAxis& a) { return !pack_state(a); });
  if (!carries_data) {
    const TaggedAxis view = strided_view(axis);
    AccessInfo r = base_record(c);
    r.stride = wrapping_mul(c.scale, view.tag.stride());
    r.offset = view.offset;
    r.lpad = lpad;
    r.valid_size = size(axis);
    r.rpad = rpad;
    list.records.push_back(std::move(r));
    return {};
  }
  if (sub.axes.size() == 1) {
    AccessContext inner = c;
    inner.lpad = lpad;
    inner.rpad = rpad;
    return append_access_infos(list, sub.axes.front(), inner);
  }
  if (!c.is_stream) {
    std::uint64_t running = c.axis_class_stride;
    for (auto it = sub.axes.rbegin(); it != sub.axes.rend(); ++it) {
      AccessContext inner = c;
      inner.lpad = 0;
      inner.rpad = 0;
      inner.axis_class_stride = running;
      NPU_TRY(append_access_infos(list, *it, inner));
      running = wrapping_mul(running, it->valid_size());
    }
  }
  AccessInfo r = base_record(c);
  r.orig_axis = combined_tag(sub.axes).label();
  r.stride = c.scale;
  r.offset = 0;
  r.lpad = lpad;
  r.valid_size = wrapping_add(block_volume(sub.axes), lpad);
  r.rpad = rpad;
  list.records.push_back(std::move(r));
  return {};
}

}  // namespace

base::Status append_access_infos(AccessList& list, const MultiShapeAxis& axis,
                                 const AccessContext& context) {
  if (const auto* plain = as_plain(axis)) return append_plain(list, axis, *plain, context);
  if (const auto* pack = as_pack(axis)) return append_pack(list, axis, *pack, context);
  const auto& unslide = std::get<multi_shape_axis::UnSlide>(axis.value);
  const bool is_stream = context.is_stream;
  NPU_ENSURE_EQ(is_stream, false);
  for (const UnSlideWindow& window : *unslide.windows) {
    AccessContext inner = context;
    const auto* window_pack = as_pack(window.axis);
    inner.lpad = window_pack != nullptr ? window_pack->sub_shape->lpad : 0;
    inner.axis_class_stride = wrapping_mul(window.stride, context.axis_class_stride);
    NPU_TRY(append_access_infos(list, window.axis, inner));
  }
  return {};
}

base::Result<AccessList> collect_access_infos(
    const MultiShape& shape, std::span<const AxisClass> classes,
    std::optional<std::span<const std::uint64_t>> class_strides, bool skip_tile_axes,
    bool is_stream) {
  std::vector<std::uint64_t> strides;
  if (class_strides) {
    strides.assign(class_strides->begin(), class_strides->end());
  } else {
    strides.assign(classes.size(), 1);
    std::uint64_t running = 1;
    for (std::size_t i = classes.size(); i-- > 0;) {
      strides[i] = running;
      running = wrapping_mul(running, class_volume(shape, classes[i]));
    }
  }
  NPU_ASSERT_TEXT(strides.size() >= classes.size(), "every class has a stride");
  AccessList list;
  for (std::size_t i = classes.size(); i-- > 0;) {
    AccessContext context;
    context.packing = &shape.packing;
    context.axis_class = classes[i];
    context.is_stream = is_stream;
    std::uint64_t running = strides[i];
    const AxisList& class_axes = axes(shape, classes[i]);
    for (auto it = class_axes.rbegin(); it != class_axes.rend(); ++it) {
      if (skip_tile_axes) {
        const auto* plain = as_plain(*it);
        if (plain != nullptr && std::holds_alternative<axis_kind::Tile>(plain->kind.value)) continue;
      }
      context.axis_class_stride = running;
      NPU_TRY(append_access_infos(list, *it, context));
      running = wrapping_mul(running, it->valid_size());
    }
  }
  std::reverse(list.records.begin(), list.records.end());
  return list;
}

std::optional<std::pair<std::size_t, AccessInfo>> find_covering_access(
    std::span<const AccessInfo> records, const AccessInfo& target, bool skip) {
  if (skip) return std::nullopt;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const AccessInfo& r = records[i];
    if (!share_label(r, target) || r.stride == 0) continue;
    const std::uint64_t reach =
        wrapping_mul(r.stride, wrapping_add(wrapping_add(r.offset, r.lpad), r.valid_size));
    if (target.stride % r.stride == 0 && target.stride < reach) return std::pair{i, r};
  }
  return std::nullopt;
}

void refine_access_infos(std::vector<AccessInfo>& target, std::span<const AccessInfo> other) {
  for (const AccessInfo& p : other) {
    const bool present = std::any_of(target.begin(), target.end(), [&](const AccessInfo& q) {
      return share_label(q, p) && q.stride == p.stride;
    });
    auto found = find_covering_access(target, p, present);
    if (!found) continue;
    auto [position, q] = std::move(*found);
    const std::uint64_t k = base::div(p.stride, q.stride);
    AccessInfo outer = q;
    outer.stride = wrapping_mul(q.stride, k);
    outer.offset = base::div(q.offset, k);
    outer.lpad = 0;
    outer.valid_size = ceil_div(q.valid_size, k);
    outer.rpad = wrapping_sub(ceil_div(extent(q), k), outer.valid_size);
    outer.axis_class_stride = wrapping_mul(q.axis_class_stride, k);
    AccessInfo& inner = target[position];
    const std::uint64_t start = base::rem(q.offset, k);
    inner.offset = start;
    inner.lpad = 0;
    inner.rpad = 0;
    inner.valid_size = k - start;
    target.insert(target.begin() + static_cast<std::ptrdiff_t>(position), std::move(outer));
  }
}

base::Status check_stream_within_ram(std::span<const AccessInfo> ram,
                                     std::span<const AccessInfo> stream, bool write_projection) {
  for (const AccessInfo& p : stream) {
    if (!p.orig_axis) continue;
    auto q = std::find_if(ram.begin(), ram.end(), [&](const AccessInfo& r) { return same_axis(r, p); });
    if (q == ram.end()) continue;
    const std::uint64_t z = write_projection ? extent(*q) : q->valid_size;
    if (!(q->offset <= p.offset &&
          wrapping_add(p.offset, p.valid_size) <= wrapping_add(q->offset, z))) {
      NPU_BAIL(
          "info: {},\nother_info: {}\ninfo.offset({}) <= other_info.offset({}) && "
          "other_info.offset({}) + other_info.valid_size({}) <= info.offset({}) + info_size({})",
          base::dbg(*q), base::dbg(p), q->offset, p.offset, p.offset, p.valid_size, q->offset, z);
    }
  }
  return {};
}

base::Status align_ram_offsets(AccessList& ram, std::span<const AccessInfo> stream) {
  for (AccessInfo& p : ram.records) {
    if (!p.orig_axis) continue;
    auto q = std::find_if(stream.begin(), stream.end(), [&](const AccessInfo& s) { return same_axis(s, p); });
    if (q == stream.end()) continue;
    if (q->offset < p.offset) NPU_BAIL("info.offset({}) <= other_info.offset({})", p.offset, q->offset);
    const std::uint64_t d = q->offset - p.offset;
    ram.base_offset = wrapping_add(ram.base_offset, wrapping_mul(d, p.axis_class_stride));
    p.valid_size = wrapping_sub(p.valid_size, d);
    p.offset = q->offset;
  }
  return {};
}

base::Result<std::uint64_t> find_dummy_room(std::vector<AccessInfo>& ram, std::uint64_t extent,
                                            std::uint64_t class_stride,
                                            std::uint64_t stride_boundary,
                                            std::optional<AxisClass> axis_class,
                                            const std::optional<AxisTagLabel>& name) {
  const bool below = class_stride < stride_boundary;
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < ram.size(); ++i) {
    const AccessInfo& o = ram[i];
    const std::uint64_t data = wrapping_add(o.lpad, o.valid_size);
    if ((wrapping_mul(data, o.axis_class_stride) < stride_boundary) != below) continue;
    if (ir_common::extent(o) < wrapping_mul(data, extent)) continue;
    if (axis_class && o.axis_class != *axis_class) continue;
    candidates.push_back(i);
  }
  if (candidates.empty()) NPU_BAIL("failed to find dummy({})", extent);
  std::stable_partition(candidates.begin(), candidates.end(), [&](std::size_t i) {
    return name.has_value() && ram[i].named_dummy_axis == name;
  });
  std::size_t chosen = candidates.front();
  if (class_stride != 1) {
    NPU_ASSERT_TEXT(extent != 0, "extent != 0");
    std::uint64_t best = 0;
    bool have = false;
    for (std::size_t i : candidates) {
      const AccessInfo& o = ram[i];
      const std::uint64_t repeats = base::div(o.rpad, wrapping_add(o.lpad, o.valid_size));
      const std::uint64_t distance = repeats > extent - 1 ? repeats - (extent - 1) : (extent - 1) - repeats;
      if (!have || distance < best) {
        best = distance;
        chosen = i;
        have = true;
      }
    }
  }
  AccessInfo& o = ram[chosen];
  const std::uint64_t b = wrapping_add(o.lpad, o.valid_size);
  std::uint64_t w = wrapping_mul(o.axis_class_stride, b);
  const std::uint64_t count = base::div(base::div(o.rpad, b) + 1, extent);
  o.rpad = base::rem(o.rpad, b);
  if (count > 1) {
    AccessInfo room;
    room.named_dummy_axis = o.named_dummy_axis;
    room.stride = 1;
    room.valid_size = 1;
    room.rpad = count - 1;
    room.axis_class_stride = class_stride == 1 ? wrapping_mul(w, extent) : w;
    room.axis_class = o.axis_class;
    if (class_stride != 1) w = wrapping_mul(w, count);
    ram.insert(ram.begin() + static_cast<std::ptrdiff_t>(chosen), std::move(room));
  }
  return w;
}

std::vector<AccessInfo> ram_records_with_orig_axis(std::span<const AccessInfo> ram) {
  std::vector<AccessInfo> out;
  for (const AccessInfo& r : ram) {
    if (r.orig_axis) out.push_back(r);
  }
  return out;
}

base::Result<std::vector<TagSizeStride>> project_stream_records(
    std::span<const AccessInfo> stream, std::vector<AccessInfo>& ram,
    std::vector<AccessInfo> remaining, std::span<const AxisTagLabel> missing,
    const ProjectionOptions& options) {
  std::vector<TagSizeStride> axes;
  axes.reserve(stream.size());
  for (const AccessInfo& q : stream) {
    std::uint64_t size = wrapping_add(q.lpad, q.valid_size);
    if (!options.exclude_rpad) size = wrapping_add(size, q.rpad);
    AxisTagLabel label;
    std::optional<std::uint64_t> stride;
    if (q.orig_axis) {
      label = *q.orig_axis;
      if (std::find(missing.begin(), missing.end(), label) != missing.end()) {
        stride = 0;
      } else {
        auto match = std::find_if(remaining.begin(), remaining.end(),
                                  [&](const AccessInfo& r) { return same_axis(r, q); });
        if (match != remaining.end()) {
          stride = match->axis_class_stride;
          remaining.erase(match);
        }
      }
    } else {
      label = AxisTagLabel(fmt::format("dummy-{}-{}", q.axis_class, q.axis_class_stride));
    }
    if (!stride) {
      auto room = find_dummy_room(ram, extent(q), q.axis_class_stride, options.stride_boundary,
                                  options.match_class ? std::optional(q.axis_class) : std::nullopt,
                                  q.named_dummy_axis);
      if (room.is_error()) {
        if (options.write_projection) return std::move(room).error();
        stride = 0;
      } else {
        stride = *room;
      }
    }
    AxisTag tag = q.sparse_axis ? AxisTag::sparse_label_stride(*q.sparse_axis, std::move(label), q.stride)
                                : AxisTag::label_stride(std::move(label), q.stride);
    axes.push_back(TagSizeStride{std::move(tag), size, base::narrow<std::int64_t>(*stride)});
  }
  return axes;
}

}  // namespace npu::ir_common
