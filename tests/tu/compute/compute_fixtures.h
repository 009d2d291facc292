#pragma once
// A configuration and shape builders shared by the feed buffer and dot-product engine tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "config/global_config.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/compute/dot_product_engine.h"
#include "tu/compute/feed_buffer.h"

namespace npu::tu::compute_fixtures {

// One cluster of two slices; 8-bit MAC rows and feed buffer rows of 32 elements, a fetch
// network of two 32-byte SRAM words.
inline config::Config compute_config() {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 2;
  config.mac_width = 32;
  config.mac_height = 8;
  config.shift_register_width = 32;
  config.gat_data_width = 32;
  config.sram_access_width = 32;
  config.fetch_network_width = 64;
  return config;
}

inline ir_common::ElementType ty(ir_common::ElementKind kind) {
  return ir_common::ElementType(kind);
}
inline ir_common::TagSize ax(const char *label, std::uint64_t size) {
  return {ir_common::AxisTag::labelled(label), size};
}
inline ir_common::TagSizeStride axs(const char *label, std::uint64_t size, std::int64_t stride) {
  return {ir_common::AxisTag::labelled(label), size, stride};
}
inline ir_common::TagSizeStride untagged(std::uint64_t size, std::int64_t stride) {
  return {ir_common::AxisTag::none(), size, stride};
}

// The two configured slices as partitioning, then the given slice and tail.
inline ir_common::BufferShape sliced_shape(std::vector<ir_common::TagSize> in_slice,
                                           std::vector<ir_common::TagSize> tail,
                                           std::uint64_t alignment) {
  ir_common::BufferShape shape;
  shape.partitioning_shape.inner = {ax("P", 2)};
  shape.in_slice_shape.inner = std::move(in_slice);
  shape.tail_shape.inner = std::move(tail);
  shape.tail_shape_alignment = alignment;
  return shape;
}

inline FeedBufferOperation zero_pad_left(std::uint64_t amount) {
  return {feed_buffer_operation::ZeroPadLeft{amount}};
}
inline FeedBufferOperation slice_at(std::uint64_t offset) {
  return {feed_buffer_operation::Slice{offset}};
}

// The worked row: slice [(H, 4)], tail T of 30 Int8 elements, ZeroPadLeft 2, a window of 3
// stepping 1 over frames [2, 15].
inline FeedBuffer worked_feed_buffer() {
  FeedBuffer feed;
  feed.input_shape = sliced_shape({ax("H", 4)}, {ax("T", 30)}, 1);
  feed.element_type = ty(ir_common::ElementKind::Int8);
  feed.operations = {zero_pad_left(2)};
  feed.sliding = Sliding{3, {2, 15}, 1};
  return feed;
}

// The worked engine: slice [(H, 4)], tail [(W, 8), (C, 16)] aligned 16, MAC rows [(Co, 8)],
// head ContractionByAdd [0], tail ContractionByAdd 1, Int8, row-major.
inline DotProductEngine worked_engine() {
  DotProductEngine engine;
  engine.input_shape = sliced_shape({ax("H", 4)}, {ax("W", 8), ax("C", 16)}, 16);
  engine.input_element_type = ty(ir_common::ElementKind::Int8);
  engine.filter_element_type = ty(ir_common::ElementKind::Int8);
  engine.head_contraction_mode = {dpe_contraction::ContractionByAdd{{0}}};
  engine.tail_contraction_mode = {dpe_tail_contraction::ContractionByAdd{1}};
  engine.mac_rows_axes = {ax("Co", 8)};
  return engine;
}

}  // namespace npu::tu::compute_fixtures
