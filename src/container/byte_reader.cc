#include "container/byte_reader.h"

#include <string>

namespace npu::container {

base::Result<std::uint64_t> ByteReader::read_u64() {
  if (rest_.size() < 8) return base::make_error(std::string(kUnexpectedEndOfFile));
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(rest_[i]) << (8 * i);
  rest_ = rest_.subspan(8);
  return n;
}

base::Result<std::span<const std::uint8_t>> ByteReader::read_bytes(std::uint64_t n) {
  // The input is in memory: a length beyond it fails before anything is allocated for it.
  if (n > rest_.size()) return base::make_error(std::string(kUnexpectedEndOfFile));
  auto bytes = rest_.first(static_cast<std::size_t>(n));
  rest_ = rest_.subspan(static_cast<std::size_t>(n));
  return bytes;
}

}  // namespace npu::container
