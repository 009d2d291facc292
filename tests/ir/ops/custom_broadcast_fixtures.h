#pragma once
// Buffer shapes for the custom-broadcast tests, on a configuration of eight slices in one
// cluster, 32-byte SRAM words and a fetch network two words wide: a Float32 packet of eight
// elements fills one word, and a flit holds sixteen.

#include <cstdint>
#include <utility>
#include <vector>

#include "config/config.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir::custom_broadcast_testing {

inline config::Config eight_slice_config() {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 8;
  config.sram_access_width = 32;
  config.fetch_network_width = 64;
  return config;
}

// An axis of the label with its stride, as lowered shapes tag them.
inline ir_common::TagSize cb_axis(const char* label, std::uint64_t stride, std::uint64_t size) {
  return {ir_common::AxisTag::label_stride(ir_common::AxisTagLabel(label), stride), size};
}

inline ir_common::TagSize cb_broadcast_axis(std::uint64_t size) {
  return {ir_common::AxisTag::broadcast(), size};
}

inline ir_common::BufferShape cb_buffer(std::vector<ir_common::TagSize> partitioning,
                                        std::vector<ir_common::TagSize> in_slice,
                                        std::vector<ir_common::TagSize> tail,
                                        std::uint64_t tail_alignment) {
  ir_common::BufferShape shape;
  shape.partitioning_shape.inner = std::move(partitioning);
  shape.in_slice_shape.inner = std::move(in_slice);
  shape.tail_shape.inner = std::move(tail);
  shape.tail_shape_alignment = tail_alignment;
  return shape;
}

// P of eight slices, C of four rows a slice, packets of X = 8 elements.
inline ir_common::BufferShape cb_input() {
  return cb_buffer({cb_axis("P", 1, 8)}, {cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 8);
}

// The outer half of P copied into every slice, the slices holding P's inner quarter twice.
inline ir_common::BufferShape cb_broadcast_output() {
  return cb_buffer({cb_broadcast_axis(2), cb_axis("P", 1, 4)},
                   {cb_axis("P", 4, 2), cb_axis("C", 1, 4)}, {cb_axis("X", 1, 8)}, 8);
}

}  // namespace npu::ir::custom_broadcast_testing
