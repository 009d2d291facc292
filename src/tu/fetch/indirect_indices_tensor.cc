// The SRAM tensor of an indirect-loop fetch's index lists: one row of index
// bytes per slice of every cluster, with or without the bytes themselves.
#include <bit>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/data.h"
#include "ir_common/tensor/tensor.h"
#include "tu/common/axis_rules.h"
#include "tu/fetch/alignment_padding.h"
#include "tu/fetch/fetch_mode.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;
using ir_common::TagSize;

// One slot per slice of every cluster, numbered cluster x num_slices + slice
// in this many binary digits (64 when the product is 0).
std::uint64_t indices_slot_digits(const config::Config &config) {
  const std::uint64_t slots = static_cast<std::uint64_t>(config.num_slices) * config.num_clusters;
  return static_cast<std::uint64_t>(std::countr_zero(slots));
}

bool digit_broadcast(std::uint64_t bitmap, std::uint64_t digits, std::uint64_t position) {
  return ((bitmap >> (digits - 1 - position)) & 1U) != 0;
}

// The lists must fill the shape: at least one, the first not empty, all of
// its length, one for each combination of the digits that are not broadcast.
base::Status check_index_lists(const IndirectIndices &indices, std::uint64_t digits) {
  const auto &lists = indices.indices_vec;
  if (lists.empty()) NPU_BAIL(message::kNoIndexLists);
  if (lists.front().empty()) NPU_BAIL(message::kEmptyFirstIndexList);
  for (std::size_t i = 1; i < lists.size(); ++i) {
    if (lists[i].size() != lists.front().size()) {
      NPU_BAIL(message::kUnequalIndexLists, i, lists[i].size(), lists.front().size());
    }
  }
  std::uint64_t free_digits = 0;
  for (std::uint64_t p = 0; p < digits; ++p) {
    if (!digit_broadcast(indices.broadcast_bitmap.inner, digits, p)) ++free_digits;
  }
  // 2^64 combinations and more match no list count.
  const bool matches = free_digits < 64 && lists.size() == (std::uint64_t{1} << free_digits);
  if (!matches) {
    const std::string expected = free_digits < 64 ? std::to_string(std::uint64_t{1} << free_digits)
                                                  : "2^" + std::to_string(free_digits);
    NPU_BAIL(message::kIndexListCount, lists.size(), expected, indices.broadcast_bitmap.inner);
  }
  return {};
}

bool has_wide_index(const IndirectIndices &indices) {
  for (const auto &list : indices.indices_vec) {
    for (std::uint16_t index : list) {
      if (index > 255) return true;
    }
  }
  return false;
}

// Every list in order, each index in one byte or two (little-endian).
std::vector<std::uint8_t> index_bytes_of(const IndirectIndices &indices, bool wide) {
  std::vector<std::uint8_t> bytes;
  for (const auto &list : indices.indices_vec) {
    for (std::uint16_t index : list) {
      bytes.push_back(static_cast<std::uint8_t>(index & 0xffU));
      if (wide) bytes.push_back(static_cast<std::uint8_t>(index >> 8));
    }
  }
  return bytes;
}

}  // namespace

base::Result<ir_common::TensorLike> IndirectIndices::to_tensor(bool with_data) const {
  const config::Config &config = config::global_config();
  const std::uint64_t digits = indices_slot_digits(config);
  NPU_TRY(check_index_lists(*this, digits));

  const bool wide = has_wide_index(*this);
  const std::uint64_t row_bytes =
      base::mul<std::uint64_t>(indices_vec.front().size(), wide ? 2 : 1);
  ir_common::BufferShape shape;
  shape.cluster_shape.inner = {TagSize{ir_common::AxisTag::none(), config.num_clusters}};
  shape.partitioning_shape.inner = {TagSize{ir_common::AxisTag::none(), config.num_slices}};
  shape.tail_shape.inner = {TagSize{ir_common::AxisTag::none(), row_bytes}};
  shape.tail_shape_alignment = config.sram_access_width;
  NPU_TRY(ir_common::verify_cluster_shape(shape));

  const ir_common::ElementType raw_bytes(ElementKind::RawInt8);
  if (!with_data) return ir_common::TensorLike::from_shape(std::move(shape), raw_bytes);

  // One axis per slot digit (1 where broadcast, 2 otherwise), then the row.
  std::vector<std::uint64_t> sizes =
      indices_broadcast_sizes(broadcast_bitmap.inner, 0, digits, row_bytes);
  ir_common::TensorLike rows = NPU_TRY(ir_common::TensorLike::from_sizes_with_buffer(
      std::move(sizes), raw_bytes, ir_common::Buffer::from_vec(index_bytes_of(*this, wide))));
  for (std::uint64_t p = 0; p < digits; ++p) {
    if (digit_broadcast(broadcast_bitmap.inner, digits, p)) {
      NPU_TRY(ir_common::repeat_along_axis(rows, base::narrow<std::uint8_t>(p), 2));
    }
  }
  NPU_TRY(pad_to_alignment(rows, base::narrow<std::uint8_t>(digits), config.sram_access_width,
                           ir_common::PadValue::zero()));
  return ir_common::TensorLike::from_shape_with_buffer(std::move(shape), raw_bytes,
                                                       std::move(rows.buffer));
}

}  // namespace npu::tu
