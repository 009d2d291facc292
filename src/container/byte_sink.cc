#include "container/byte_sink.h"

#include <cstring>
#include <string>

#include "base/panic.h"

namespace npu::container {

base::Status SpanSink::write(std::span<const std::uint8_t> bytes) {
  NPU_ASSERT_TEXT(bytes.size() <= rest_.size(), "bytes.len() <= self.rest.len()");
  if (!bytes.empty()) std::memcpy(rest_.data(), bytes.data(), bytes.size());
  rest_ = rest_.subspan(bytes.size());
  return {};
}

}  // namespace npu::container
