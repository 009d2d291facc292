#pragma once
// The wire codec of the bridge messages, over byte spans. Requests are written byte-exact:
// ascending field numbers, absent optionals left out. Responses come from another program and
// are decoded strictly: every length is checked against the bytes left before anything is read
// or allocated, a known field with the wrong wire type, bad UTF-8 in a string, a zero field
// number, a bad or truncated varint and nesting deeper than 100 groups or messages all fail.
// Unknown fields are skipped whatever their wire type.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/protocol.h"

namespace npu::bridge {

// The decoder's description of a failure. It travels inside BridgeError::Decode and is never
// part of a display text.
struct DecodeError {
  std::string reason;

  std::string to_string() const { return reason; }
  bool operator==(const DecodeError&) const = default;
};

// The encoding of `request`; the vector's capacity is its length.
std::vector<std::uint8_t> encode_request(const protocol::Request& request);

base::Result<protocol::GetVersionResponse, DecodeError> decode_get_version_response(
    std::span<const std::uint8_t> body);
base::Result<protocol::CompileResponse, DecodeError> decode_compile_response(
    std::span<const std::uint8_t> body);

}  // namespace npu::bridge
