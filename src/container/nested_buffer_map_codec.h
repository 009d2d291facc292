#pragma once
// The byte encoding of a NestedBufferMap, recursive, every integer unsigned 64-bit
// little-endian:
//   buffer count B, then B times: tensor index, byte count L, L data bytes;
//   child count C, then C times: key, the child map in this same encoding.
// An empty map is 16 zero bytes. Both tables are written in ascending key order, so one map
// always gives the same bytes; the reader accepts any order and keeps the later of a repeated
// key.

#include <cstddef>
#include <cstdint>

#include "base/json_value.h"
#include "base/result.h"
#include "container/byte_reader.h"
#include "container/byte_sink.h"
#include "container/page_release.h"
#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::container {

// Nesting is bounded on both sides by the JSON parser's depth limit, beyond anything the JSON
// text of a valid container can describe, so neither the reader nor the release of what it read
// can exhaust the stack.
inline constexpr std::size_t kMaxBufferMapDepth = base::kMaxJsonDepth;

// What a count read from the input may reserve ahead of the entries actually read: 1 MiB over
// the size of one stored entry (24 bytes a buffer entry, 72 a child entry).
inline constexpr std::uint64_t kMaxReservedBufferEntries = 43690;
inline constexpr std::uint64_t kMaxReservedChildEntries = 14563;

// The exact number of bytes the map encodes to; fails for a map nested deeper than
// kMaxBufferMapDepth.
base::Result<std::size_t> encoded_size(const ir_common::NestedBufferMap& map);
// Writes the encoding, exactly encoded_size bytes, each buffer's data as one piece; fails for a
// map nested too deep or when the sink fails.
base::Status write_nested_buffer_map(ByteSink& out, const ir_common::NestedBufferMap& map);

// Reads one map at the reader's position. Fails with "io error: unexpected end of file" when a
// count, length or data block runs past the input, and with a depth error past
// kMaxBufferMapDepth levels; whatever was read is released. With `release`, each data block is
// copied out in steps, the input behind each step handed to it.
base::Result<ir_common::NestedBufferMap> read_nested_buffer_map(ByteReader& reader,
                                                                PageRelease* release = nullptr);
// Walks one map at the reader's position as read_nested_buffer_map reads it, and fails as it
// does, but copies and keeps nothing: for bytes handed on whole to another reader.
base::Status skip_nested_buffer_map(ByteReader& reader);

}  // namespace npu::container
