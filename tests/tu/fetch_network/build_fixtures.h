#pragma once
// Buffer shapes and builds shared by the fetch network construction tests, on
// the configuration of fetch_network_fixtures.h (eight slices, 32-byte SRAM
// words, a fetch network of two words: 16 Float32 elements a channel).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ir_common/shapes/kinds.h"
#include "ir_common/types/display.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu::fn_fixtures {

using LabelledSizes = std::vector<std::pair<const char *, std::uint64_t>>;

inline ir_common::TaggedShape fn_tagged(const LabelledSizes &axes) {
  ir_common::TaggedShape shape;
  for (const auto &[label, size] : axes) {
    shape.inner.push_back({ir_common::AxisTag::labelled(ir_common::AxisTagLabel(label)), size});
  }
  return shape;
}

inline ir_common::BufferShape fn_buffer(const LabelledSizes &partitioning,
                                        const LabelledSizes &in_slice, const LabelledSizes &tail,
                                        std::uint64_t tail_alignment) {
  ir_common::BufferShape buffer;
  buffer.partitioning_shape = fn_tagged(partitioning);
  buffer.in_slice_shape = fn_tagged(in_slice);
  buffer.tail_shape = fn_tagged(tail);
  buffer.tail_shape_alignment = tail_alignment;
  return buffer;
}

// Eight slices, in-slice C of `in_slice` and a packet of eight elements.
inline ir_common::BufferShape fn_small_buffer(std::uint64_t in_slice = 4) {
  if (in_slice == 0) return fn_buffer({{"P", 8}}, {}, {{"X", 8}}, 8);
  return fn_buffer({{"P", 8}}, {{"C", in_slice}}, {{"X", 8}}, 8);
}

// A merging Float32 build of one channel.
inline base::Result<FetchNetwork> fn_build(BroadcastKind kind,
                                           ir_common::BufferShape buffer = fn_small_buffer(),
                                           bool auto_merge = true) {
  return FetchNetwork::build(std::move(buffer),
                             ir_common::ElementType(ir_common::ElementKind::Float32),
                             std::move(kind), 1, auto_merge);
}

inline std::string fn_build_error(BroadcastKind kind,
                                  ir_common::BufferShape buffer = fn_small_buffer()) {
  base::Result<FetchNetwork> network = fn_build(std::move(kind), std::move(buffer));
  return network.has_value() ? "<built>" : network.error().message();
}

// A tile axis (the broadcast a custom kind adds) of label T.
inline ir_common::MultiShapeAxis fn_tile_axis(std::uint64_t size) {
  return ir_common::MultiShapeAxis::plain({ir_common::axis_kind::Tile{false}},
                                          ir_common::AxisTag::label_stride("T", 1), 0, size);
}

}  // namespace npu::tu::fn_fixtures
