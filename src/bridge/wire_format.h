#pragma once
// The wire types of the Protocol Buffers encoding, shared by the request writer and the
// response reader.

#include <cstdint>

namespace npu::bridge::wire {

enum class WireType : std::uint8_t {
  Varint = 0,
  Fixed64 = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5,
};

}  // namespace npu::bridge::wire
