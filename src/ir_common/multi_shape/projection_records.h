#pragma once
// The steps of a projection (projection.h) over flat access lists: one AccessInfo record per
// axis (several for a packed or unslid memory axis), outermost first, with a base offset.
//
// Two records share a label when both lack `orig_axis` or both carry the same label text.
// Record arithmetic is unsigned 64-bit and wraps, as the sizes of the shapes themselves do;
// divisions by a zero stride or extent stop the call (the shapes never produce them).

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/access_info.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/multi_shape/projection.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

struct AccessList {
  std::vector<AccessInfo> records;
  std::uint64_t base_offset = 0;
};

// The context in which one axis is turned into records: the step scale, the padding the
// enclosing axes put around it and its class stride.
struct AccessContext {
  std::uint64_t scale = 1;
  std::uint64_t lpad = 0;
  std::uint64_t rpad = 0;
  std::uint64_t axis_class_stride = 1;
  const Packing* packing = nullptr;
  AxisClass axis_class = AxisClass::InSlice;
  bool is_stream = false;
};

// Appends the records of one axis (inner records first; collect_access_infos reverses the
// list). An UnSlide on the stream side fails.
base::Status append_access_infos(AccessList& list, const MultiShapeAxis& axis,
                                 const AccessContext& context);

// The records of the given classes, outermost first. Without `class_strides` (the stream side)
// the class strides follow from the class volumes, the last class having stride 1.
base::Result<AccessList> collect_access_infos(
    const MultiShape& shape, std::span<const AxisClass> classes,
    std::optional<std::span<const std::uint64_t>> class_strides, bool skip_tile_axes,
    bool is_stream);

// The first record sharing the target's label whose stride divides the target's and which
// reaches beyond it; none with `skip` (the list already holds the target's stride). Records of
// stride 0 never qualify.
std::optional<std::pair<std::size_t, AccessInfo>> find_covering_access(
    std::span<const AccessInfo> records, const AccessInfo& target, bool skip);

// Splits target records so that every stride of `other` also exists in `target`.
void refine_access_infos(std::vector<AccessInfo>& target, std::span<const AccessInfo> other);

// Every labelled stream record lies inside its memory record (inside the valid part when
// reading, inside valid part and padding when writing).
base::Status check_stream_within_ram(std::span<const AccessInfo> ram,
                                     std::span<const AccessInfo> stream, bool write_projection);

// Moves every labelled memory record's start to its stream record's start, adding the
// difference to the memory base offset.
base::Status align_ram_offsets(AccessList& ram, std::span<const AccessInfo> stream);

// Places an unmatched stream axis of extent `extent` and class stride `class_stride` into the
// padding of a memory record (which keeps what its valid part needs, the rest becoming a new
// record before it) and returns the memory stride of the axis.
base::Result<std::uint64_t> find_dummy_room(std::vector<AccessInfo>& ram, std::uint64_t extent,
                                            std::uint64_t class_stride,
                                            std::uint64_t stride_boundary,
                                            std::optional<AxisClass> axis_class,
                                            const std::optional<AxisTagLabel>& name);

// Copies of the memory records that carry an `orig_axis`, in order.
std::vector<AccessInfo> ram_records_with_orig_axis(std::span<const AccessInfo> ram);

// One strided axis per stream record. A record matches the first remaining memory record of
// its label and stride (which then serves no other); labels in `missing` get stride 0; the
// others find room in `ram` (find_dummy_room), or get stride 0 when reading.
base::Result<std::vector<TagSizeStride>> project_stream_records(
    std::span<const AccessInfo> stream, std::vector<AccessInfo>& ram,
    std::vector<AccessInfo> remaining, std::span<const AxisTagLabel> missing,
    const ProjectionOptions& options);

}  // namespace npu::ir_common
