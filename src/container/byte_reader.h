#pragma once
// The container's byte reader: little-endian unsigned 64-bit numbers and byte runs taken from the
// front of an input held in memory. Running out of input is the one failure.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace npu::container {

inline constexpr std::string_view kUnexpectedEndOfFile = "io error: unexpected end of file";

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> input) : rest_(input) {}

  base::Result<std::uint64_t> read_u64();
  // The next n bytes, viewed in place (valid as long as the input).
  base::Result<std::span<const std::uint8_t>> read_bytes(std::uint64_t n);

  std::size_t remaining() const { return rest_.size(); }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace npu::container
