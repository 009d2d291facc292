#pragma once
// The IR container's byte framing: the JSON text's length J (unsigned 64-bit little-endian), the
// J bytes of text, then the root NestedBufferMap (nested_buffer_map_codec.h). No magic number,
// version, padding or checksum; bytes after the root map are ignored by the reader.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "container/byte_sink.h"
#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::container {

// The exact size of the container of a JSON text and its tensor data; fails for a map nested too
// deep or a size no memory can hold.
base::Result<std::size_t> container_size(std::string_view json_text,
                                         const ir_common::NestedBufferMap& root);
// Writes that container: J, the text, then the map, each buffer's data as one piece. Fails as
// container_size does, or when the sink fails.
base::Status write_container(ByteSink& out, std::string_view json_text,
                             const ir_common::NestedBufferMap& root);
// The container in memory. The size is computed first and the output allocated once at that
// size; nothing is returned on failure.
base::Result<std::vector<std::uint8_t>> encode_container(std::string_view json_text,
                                                         const ir_common::NestedBufferMap& root);

struct ContainerParts {
  // The JSON text's bytes, viewed in the input (valid as long as the input); not yet parsed.
  std::string_view json_text;
  ir_common::NestedBufferMap buffers;
};

// Splits a container into its text and its tensor data. Fails with "io error: unexpected end of
// file" when the input ends inside a count, length, text or data block.
base::Result<ContainerParts> read_container_parts(std::span<const std::uint8_t> bytes);
// The same for bytes the caller gives up: the memory of the data behind each step of its copy
// goes back to the system (page_release.h), so the bytes and the data they become take it about
// once. Only the text may be read afterwards.
base::Result<ContainerParts> read_container_parts_releasing(std::span<const std::uint8_t> bytes);

}  // namespace npu::container
