/*
 * Sizes, writes and splits containers. The encoder asks container_size for the length, reserves it
 * and runs write_container over a vector sink, so the size computation and the writer must agree
 * byte for byte. Both readers go through read_parts_of and differ only in whether input memory is
 * given back during the copy.
 */
#include "container/framing.h"

#include <optional>
#include <utility>

#include "base/assert.h"
#include "base/checked.h"
#include "container/byte_reader.h"
#include "container/nested_buffer_map_codec.h"

namespace npu::container {

base::Result<std::size_t> container_size(std::string_view json_text,
                                         const ir_common::NestedBufferMap& root) {
  std::size_t map_size = NPU_TRY(encoded_size(root));
  auto size = base::try_add<std::size_t>(8, json_text.size());
  // An overflow in the first sum leaves size empty, which skips this one and ends in the same
  // error.
  if (size) size = base::try_add(*size, map_size);
  if (!size) return base::make_error("container larger than memory");
  return *size;
}

// Pieces go out in order, so a failure part way leaves the earlier ones in the sink.
base::Status write_container(ByteSink& out, std::string_view json_text,
                             const ir_common::NestedBufferMap& root) {
  std::uint8_t length[8];
  // Lowest byte first whatever the host's byte order: a text of 300 bytes gives 0x2C, 0x01, then
  // six zeros.
  for (std::size_t i = 0; i < 8; ++i) length[i] = static_cast<std::uint8_t>(json_text.size() >> (8 * i));
  NPU_TRY(out.write(length));
  NPU_TRY(out.write({reinterpret_cast<const std::uint8_t*>(json_text.data()), json_text.size()}));
  return write_nested_buffer_map(out, root);
}

base::Result<std::vector<std::uint8_t>> encode_container(std::string_view json_text,
                                                         const ir_common::NestedBufferMap& root) {
  const std::size_t size = NPU_TRY(container_size(json_text, root));
  std::vector<std::uint8_t> out;
  out.reserve(size);
  VectorSink sink(out);
  NPU_TRY(write_container(sink, json_text, root));
  NPU_ASSERT_EQ_MSG("container size", out.size(), size);
  return out;
}

namespace {

base::Result<ContainerParts> read_parts_of(std::span<const std::uint8_t> bytes, bool releasing) {
  ByteReader reader(bytes);
  std::uint64_t length = NPU_TRY(reader.read_u64());
  std::span<const std::uint8_t> text = NPU_TRY(reader.read_bytes(length));
  ContainerParts parts;
  parts.json_text = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
  std::optional<PageRelease> release;
  // Release starts right behind the text, because json_text still points into these bytes after
  // the return.
  if (releasing) release.emplace(text.data() + text.size());
  parts.buffers = NPU_TRY(read_nested_buffer_map(reader, release ? &*release : nullptr));
  return parts;
}

}  // namespace

base::Result<ContainerParts> read_container_parts(std::span<const std::uint8_t> bytes) {
  return read_parts_of(bytes, false);
}

base::Result<ContainerParts> read_container_parts_releasing(std::span<const std::uint8_t> bytes) {
  return read_parts_of(bytes, true);
}

}  // namespace npu::container
