#include "container/framing.h"

#include <utility>

#include "base/assert.h"
#include "base/checked.h"
#include "container/byte_reader.h"
#include "container/nested_buffer_map_codec.h"

namespace npu::container {

base::Result<std::vector<std::uint8_t>> encode_container(std::string_view json_text,
                                                         const ir_common::NestedBufferMap& root) {
  std::size_t map_size = NPU_TRY(encoded_size(root));
  auto size = base::try_add<std::size_t>(8, json_text.size());
  if (size) size = base::try_add(*size, map_size);
  if (!size) return base::make_error("container larger than memory");
  std::vector<std::uint8_t> out;
  out.reserve(*size);
  std::uint64_t length = json_text.size();
  for (std::size_t i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(length >> (8 * i)));
  out.insert(out.end(), json_text.begin(), json_text.end());
  NPU_TRY(append_nested_buffer_map(out, root));
  NPU_ASSERT_EQ_MSG("container size", out.size(), *size);
  return out;
}

base::Result<ContainerParts> read_container_parts(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  std::uint64_t length = NPU_TRY(reader.read_u64());
  std::span<const std::uint8_t> text = NPU_TRY(reader.read_bytes(length));
  ContainerParts parts;
  parts.json_text = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
  parts.buffers = NPU_TRY(read_nested_buffer_map(reader));
  return parts;
}

}  // namespace npu::container
