// The projection of a stream multi-shape onto a memory multi-shape.

#include "ir_common/multi_shape/projection.h"

#include <algorithm>

#include "base/check.h"
#include "base/checked.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/pack.h"
#include "ir_common/multi_shape/projection_records.h"
#include "ir_common/shapes/strided_layout.h"

namespace npu::ir_common {

// Works out how a stream walks through memory, as a list of tagged sizes and strides plus a start
// offset. The memory shape is first packed to resemble the stream's packed axes, then both shapes
// are flattened into access records, which are refined against each other, checked, aligned and
// stripped of one-position axes before the stream records become the result. Options carry the
// class strides and switches through these steps; they come either from whole shapes, as here, or
// from the class wrappers, which funnel into the same projection. The memory shape is taken by
// value, so its repacking stays local.
ProjectionOptions ProjectionOptions::from_shapes(const MultiShape& ram, const MultiShape& stream,
                                                 bool write_projection,
                                                 std::uint64_t stride_boundary, bool exclude_rpad,
                                                 bool skip_tile_axes) {
  ProjectionOptions options;
  options.stream_classes = classes(stream);
  const std::vector<AxisClass> ram_classes = classes(ram);
  options.ram_class_strides.resize(ram_classes.size());
  std::uint64_t running = 1;
  // Goes from the last class, the innermost, outwards, so each class's stride is the product of
  // the volumes after it. Without tile skipping, volumes 4, 8 and 2 give strides 16, 2 and 1.
  for (std::size_t i = ram_classes.size(); i-- > 0;) {
    options.ram_class_strides[i] = {ram_classes[i], running};
    std::uint64_t volume = class_volume(ram, ram_classes[i]);
    // Tile positions take no room in the strides: a class of volume 12 with tile volume 3 counts
    // as 4.
    if (skip_tile_axes) volume = base::div(volume, tile_volume(ram, ram_classes[i]));
    running = base::wrapping_mul(running, volume);
  }
  options.stride_boundary = stride_boundary;
  options.write_projection = write_projection;
  options.exclude_rpad = exclude_rpad;
  options.skip_tile_axes = skip_tile_axes;
  return options;
}

namespace {

// Lays the memory classes out like the stream's packed axes, so that a packed stream axis finds
// one memory axis of the same extent (and padding) to walk.
base::Status pack_ram_like_stream(MultiShape& ram, const MultiShape& stream,
                                  const ProjectionOptions& options) {
  // These pointers reach into the stream, which stays unchanged while only the memory shape is
  // edited.
  std::vector<const MultiShapeAxis*> packed;
  for (const auto& entry : stream.packing.map) packed.push_back(&entry.second);
  for (const auto& [axis_class, class_axes] : stream.shape) {
    for (const MultiShapeAxis& axis : class_axes) {
      const auto* pack = std::get_if<multi_shape_axis::Pack>(&axis.value);
      // A class-level Pack of fewer than two axes is not matched, whereas every entry of the
      // packing register is.
      if (pack != nullptr && pack->sub_shape->axes.size() >= 2) packed.push_back(&axis);
    }
  }
  for (const MultiShapeAxis* axis : packed) {
    const std::string name = fmt::format("sream_pack({})", combined_tag(*axis));
    const std::uint64_t valid = axis->valid_size();
    for (AxisClass axis_class : options.stream_classes) {
      PackComponents parts = pack_components(*axis, &stream.packing);
      if (parts.tags.empty()) continue;
      // The first attempt spans only the valid positions and is kept if its right padding equals
      // the stream axis's. Otherwise the second attempt uses the size reported by the components.
      auto first = pack_like(ram, axis_class, parts.tags, name, valid);
      if (!first.is_error() && right_pad(axis_at(ram, *first)) == right_pad(*axis)) continue;
      // The rejected layout gives up its name so that the second attempt can use the same one.
      if (!first.is_error()) NPU_TRY(remove_alias(ram, axis_class, name));
      // A failure only means the memory class cannot be laid out like this axis.
      (void)pack_like(ram, axis_class, parts.tags, name, parts.size);
    }
  }
  return {};
}

}  // namespace

base::Result<StridedShape> project(MultiShape ram, const MultiShape& stream_in,
                                   const ProjectionOptions& options) {
  MultiShape unpacked_stream;
  const MultiShape* stream = &stream_in;
  if (options.unpack_first) {
    unpacked_stream = stream_in;
    for (AxisClass axis_class : options.stream_classes) {
      // Both sides are unpacked over the same classes, the stream in a private copy because the
      // caller's shape is const.
      NPU_TRY(unpack_class(ram, axis_class));
      NPU_TRY(unpack_class(unpacked_stream, axis_class));
    }
    stream = &unpacked_stream;
  }
  NPU_TRY(pack_ram_like_stream(ram, *stream, options));

  std::vector<AxisClass> ram_classes;
  std::vector<std::uint64_t> ram_strides;
  // The two lists stay parallel: entry i of the strides belongs to entry i of the classes.
  for (const auto& [axis_class, stride] : options.ram_class_strides) {
    ram_classes.push_back(axis_class);
    ram_strides.push_back(stride);
  }
  const std::uint64_t ram_volume = class_volume(ram, ram_classes);

  AccessList ram_list = NPU_TRY(collect_access_infos(ram, ram_classes, std::span<const std::uint64_t>(ram_strides),
                                                     options.skip_tile_axes, false));
  AccessList stream_list = NPU_TRY(collect_access_infos(*stream, options.stream_classes, std::nullopt,
                                                        options.skip_tile_axes, true));
  // The order matters: the stream records are refined against memory records that have already
  // been refined.
  refine_access_infos(ram_list.records, stream_list.records);
  refine_access_infos(stream_list.records, ram_list.records);
  NPU_TRY(check_stream_within_ram(ram_list.records, stream_list.records, options.write_projection));
  NPU_TRY(align_ram_offsets(ram_list, stream_list.records));

  // Axes of one position neither move nor need memory of their own.
  auto single_position = [](const AccessInfo& r) {
    // Padding counts towards the extent, so one valid position with one pad position sums to 2 and
    // the record stays.
    return base::wrapping_add(base::wrapping_add(r.lpad, r.valid_size), r.rpad) == 1;
  };
  std::erase_if(stream_list.records, single_position);
  std::erase_if(ram_list.records, single_position);

  // The offsets are unsigned, so this check keeps the subtraction below from wrapping. A memory
  // base of 6 and a stream base of 2 give offset 4.
  if (stream_list.base_offset > ram_list.base_offset) {
    NPU_BAIL("stream base offset ({}) exceeds ram base offset ({})\nram: {}\nstream: {}",
             stream_list.base_offset, ram_list.base_offset, ram, *stream);
  }
  const std::uint64_t offset = ram_list.base_offset - stream_list.base_offset;

  // Collects the stream's original axes that no memory record carries. This runs after the
  // one-position records are dropped, so a memory axis of a single position counts as missing
  // here.
  std::vector<AxisTagLabel> missing;
  for (const AccessInfo& q : stream_list.records) {
    if (!q.orig_axis) continue;
    const bool in_ram = std::any_of(ram_list.records.begin(), ram_list.records.end(),
                                    [&](const AccessInfo& r) { return r.orig_axis == q.orig_axis; });
    if (!in_ram) missing.push_back(*q.orig_axis);
  }
  // The projection gets both the full memory records and this separate list, restricted to records
  // with an original axis, which it takes over by move.
  std::vector<AccessInfo> remaining = ram_records_with_orig_axis(ram_list.records);
  std::vector<TagSizeStride> axes = NPU_TRY(project_stream_records(
      stream_list.records, ram_list.records, std::move(remaining), missing, options));

  // Only writes are held to the memory volume; an extent equal to it is accepted.
  if (options.write_projection) {
    const std::uint64_t projection_volume = strided_extent(axes);
    if (ram_volume < projection_volume) {
      NPU_BAIL(
          "projection cannot exceed ram_shape for write_projection. ram_volume({}) >= "
          "projection_volume({})\nram: {}\nstream: {}\n",
          ram_volume, projection_volume, ram, *stream);
    }
  }
  return StridedShape{std::move(axes), offset};
}

// The single class gets stride 1, so the resulting strides count positions within that class,
// whatever other classes the memory shape has.
base::Result<StridedShape> project_class(MultiShape ram, const MultiShape& stream,
                                         AxisClass axis_class, std::uint64_t stride_boundary) {
  return project_classes(std::move(ram), stream, {{axis_class, 1}}, {axis_class}, false,
                         stride_boundary, false);
}

base::Result<StridedShape> project_class_for_write(MultiShape ram, const MultiShape& stream,
                                                   AxisClass axis_class,
                                                   std::uint64_t stride_boundary) {
  return project_classes(std::move(ram), stream, {{axis_class, 1}}, {axis_class}, true,
                         stride_boundary, false);
}

// Options without a parameter here, such as unpacking first or skipping tile axes, keep their
// default values.
base::Result<StridedShape> project_classes(
    MultiShape ram, const MultiShape& stream,
    std::vector<std::pair<AxisClass, std::uint64_t>> ram_class_strides,
    std::vector<AxisClass> stream_classes, bool write_projection, std::uint64_t stride_boundary,
    bool match_class) {
  ProjectionOptions options;
  options.ram_class_strides = std::move(ram_class_strides);
  options.stream_classes = std::move(stream_classes);
  options.write_projection = write_projection;
  options.stride_boundary = stride_boundary;
  options.match_class = match_class;
  return project(std::move(ram), stream, options);
}

}  // namespace npu::ir_common
