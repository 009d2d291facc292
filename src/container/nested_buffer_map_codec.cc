/*
 * Encodes a NestedBufferMap to bytes and decodes it again through four recursive walks: sizing,
 * writing, reading and skipping. All four follow the same layout, so a change to one must be made
 * in the others. The public functions start at depth 1 and each child level adds one, checked on
 * entry before that level is processed. The first error ends the walk, so a failed write can leave
 * part of the encoding in the sink.
 */
#include "container/nested_buffer_map_codec.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <vector>
#include <span>
#include <utility>

#include "base/checked.h"

namespace npu::container {
namespace {

using ir_common::Buffer;
using ir_common::NestedBufferMap;

base::ErrorReport too_deep() {
  return base::make_error(fmt::format("nested buffer map deeper than {} levels", kMaxBufferMapDepth));
}

// The entries of a table in ascending key order.
template <class Table>
std::vector<const typename Table::value_type*> sorted_entries(const Table& table) {
  // Pointers instead of copies, so sorting moves no buffer or child map; they hold only while the
  // table stays unchanged.
  std::vector<const typename Table::value_type*> entries;
  entries.reserve(table.size());
  for (const auto& entry : table) entries.push_back(&entry);
  std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  return entries;
}

base::Status write_u64(ByteSink& out, std::uint64_t n) {
  std::uint8_t bytes[8];
  // Shifting puts the lowest byte first whatever the host's byte order: 258 becomes 2, 1 and six
  // zeros.
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(n >> (8 * i));
  return out.write(bytes);
}

base::Result<std::size_t> size_at(const NestedBufferMap& map, std::size_t depth) {
  if (depth > kMaxBufferMapDepth) return too_deep();
  // Starts with the two counts, 8 bytes each. One buffer of 5 bytes and one empty child give 16 +
  // (16 + 5) + (8 + 16) = 61. A sum that overflows empties the optional, which then stays empty
  // through both loops.
  std::optional<std::size_t> size = 16;
  for (const auto& [index, buffer] : map.buffers) {
    size = size ? base::try_add<std::size_t>(*size, 16) : size;
    size = size ? base::try_add(*size, buffer.size()) : size;
  }
  for (const auto& [key, child] : map.children) {
    std::size_t child_size = NPU_TRY(size_at(child, depth + 1));
    size = size ? base::try_add<std::size_t>(*size, 8) : size;
    size = size ? base::try_add(*size, child_size) : size;
  }
  if (!size) return base::make_error("nested buffer map larger than memory");
  return *size;
}

base::Status write_at(ByteSink& out, const NestedBufferMap& map, std::size_t depth) {
  if (depth > kMaxBufferMapDepth) return too_deep();
  NPU_TRY(write_u64(out, map.buffers.size()));
  for (const auto* entry : sorted_entries(map.buffers)) {
    std::span<const std::byte> data = entry->second.as_bytes();
    NPU_TRY(write_u64(out, entry->first));
    NPU_TRY(write_u64(out, data.size()));
    // The one copy of the tensor's data, straight from its buffer.
    NPU_TRY(out.write({reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}));
  }
  NPU_TRY(write_u64(out, map.children.size()));
  for (const auto* entry : sorted_entries(map.children)) {
    NPU_TRY(write_u64(out, entry->first));
    NPU_TRY(write_at(out, entry->second, depth + 1));
  }
  return {};
}

// How much of a data block is copied before the input behind it is given back.
constexpr std::size_t kReleaseStep = std::size_t{16} << 20;

// The block's own copy of its data; with `release`, made in steps behind which the input goes.
std::vector<std::uint8_t> copy_data(std::span<const std::uint8_t> data, PageRelease* release) {
  if (release == nullptr) return std::vector<std::uint8_t>(data.begin(), data.end());
  std::vector<std::uint8_t> copy;
  // Full capacity up front keeps the inserts from reallocating, which would hold two copies of the
  // data for a moment.
  copy.reserve(data.size());
  // A block of 40 MiB goes in steps of 16, 16 and 8 MiB; an empty block skips the loop.
  for (std::size_t at = 0; at < data.size(); at += kReleaseStep) {
    const auto step = data.subspan(at, std::min(kReleaseStep, data.size() - at));
    copy.insert(copy.end(), step.begin(), step.end());
    // Must follow the insert, since pages given back read as zeros.
    release->read_before(step.data() + step.size());
  }
  return copy;
}

base::Result<NestedBufferMap> read_at(ByteReader& reader, std::size_t depth, PageRelease* release) {
  if (depth > kMaxBufferMapDepth) return too_deep();
  NestedBufferMap map;
  std::uint64_t buffer_count = NPU_TRY(reader.read_u64());
  // The count is unchecked input, so it reserves no more than the cap; a larger table grows as its
  // entries are read.
  map.buffers.reserve(static_cast<std::size_t>(std::min(buffer_count, kMaxReservedBufferEntries)));
  for (std::uint64_t i = 0; i < buffer_count; ++i) {
    std::uint64_t index = NPU_TRY(reader.read_u64());
    std::uint64_t length = NPU_TRY(reader.read_u64());
    // Checks the length against the input before copy_data allocates that much.
    std::span<const std::uint8_t> data = NPU_TRY(reader.read_bytes(length));
    // One block per buffer, handed over without a further copy.
    map.buffers.insert_or_assign(index, Buffer::from_vec(copy_data(data, release)));
  }
  std::uint64_t child_count = NPU_TRY(reader.read_u64());
  map.children.reserve(static_cast<std::size_t>(std::min(child_count, kMaxReservedChildEntries)));
  for (std::uint64_t i = 0; i < child_count; ++i) {
    std::uint64_t key = NPU_TRY(reader.read_u64());
    NestedBufferMap child = NPU_TRY(read_at(reader, depth + 1, release));
    map.children.insert_or_assign(key, std::move(child));
  }
  return map;
}

base::Status skip_at(ByteReader& reader, std::size_t depth) {
  if (depth > kMaxBufferMapDepth) return too_deep();
  const std::uint64_t buffer_count = NPU_TRY(reader.read_u64());
  for (std::uint64_t i = 0; i < buffer_count; ++i) {
    NPU_TRY(reader.read_u64());
    const std::uint64_t length = NPU_TRY(reader.read_u64());
    // The returned span is dropped; the call is needed for its bounds check and to move the reader
    // past the data.
    NPU_TRY(reader.read_bytes(length));
  }
  const std::uint64_t child_count = NPU_TRY(reader.read_u64());
  for (std::uint64_t i = 0; i < child_count; ++i) {
    NPU_TRY(reader.read_u64());
    NPU_TRY(skip_at(reader, depth + 1));
  }
  return {};
}

}  // namespace

base::Result<std::size_t> encoded_size(const NestedBufferMap& map) { return size_at(map, 1); }

base::Status write_nested_buffer_map(ByteSink& out, const NestedBufferMap& map) {
  return write_at(out, map, 1);
}

base::Result<NestedBufferMap> read_nested_buffer_map(ByteReader& reader, PageRelease* release) {
  return read_at(reader, 1, release);
}

// Stops right behind the map and does not check whether more input follows.
base::Status skip_nested_buffer_map(ByteReader& reader) { return skip_at(reader, 1); }

}  // namespace npu::container
