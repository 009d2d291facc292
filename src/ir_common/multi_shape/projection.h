#pragma once
// Projection of a stream multi-shape onto a memory ("ram") multi-shape over the same tensor:
// for every stream axis, the memory distance of one step along it, and the memory offset at
// which the stream starts. The answer is a StridedShape with one axis per stream axis.
//
// Both shapes become flat access lists (projection_records.h); each list is refined until every
// stride of one side also exists on the other, the stream is checked to stay inside the
// memory, and each stream axis reads its memory stride off the matching memory record. Stream
// axes without a counterpart are placed into the padding of a memory axis (a dummy), or get
// stride 0 (a broadcast) when reading.

#include <cstdint>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

struct ProjectionOptions {
  // The memory classes to use, outermost first, with the memory distance of one step of the
  // class's innermost axis.
  std::vector<std::pair<AxisClass, std::uint64_t>> ram_class_strides;
  // The stream classes to use, outermost first.
  std::vector<AxisClass> stream_classes;
  // Unmatched stream axes with a class stride below it go into memory padding below it.
  std::uint64_t stride_boundary = 1;
  bool write_projection = false;
  // An unmatched stream axis may only use memory padding of its own class.
  bool match_class = false;
  // Plain Tile axes get no access record.
  bool skip_tile_axes = false;
  // Projected sizes leave out the right padding.
  bool exclude_rpad = false;
  // The stream classes of both shapes are normalised first.
  bool unpack_first = false;

  // Every class of each shape in its order; memory class strides from the class volumes
  // (divided by the Tile volume with `skip_tile_axes`).
  static ProjectionOptions from_shapes(const MultiShape& ram, const MultiShape& stream,
                                       bool write_projection, std::uint64_t stride_boundary,
                                       bool exclude_rpad, bool skip_tile_axes);
};

// The ram shape is taken by value: the projection packs and normalises it as it works.
base::Result<StridedShape> project(MultiShape ram, const MultiShape& stream,
                                   const ProjectionOptions& options);
// One class of the stream onto the same class of the memory, class stride 1.
base::Result<StridedShape> project_class(MultiShape ram, const MultiShape& stream,
                                         AxisClass axis_class, std::uint64_t stride_boundary);
base::Result<StridedShape> project_class_for_write(MultiShape ram, const MultiShape& stream,
                                                   AxisClass axis_class,
                                                   std::uint64_t stride_boundary);
base::Result<StridedShape> project_classes(
    MultiShape ram, const MultiShape& stream,
    std::vector<std::pair<AxisClass, std::uint64_t>> ram_class_strides,
    std::vector<AxisClass> stream_classes, bool write_projection, std::uint64_t stride_boundary,
    bool match_class);

}  // namespace npu::ir_common
