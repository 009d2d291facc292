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

// The same encoding as runs to write in turn: the fields encoded into an owned buffer, and each
// large byte field (a model) referenced where the request holds it, so no model byte is copied
// on its way to the pipe. The runs refer to `request`, which must outlive them.
class EncodedRequest {
 public:
  EncodedRequest() = default;
  // Moving keeps the owned buffer where it is; a copy would leave its runs pointing at the
  // original's buffer.
  EncodedRequest(EncodedRequest&&) = default;
  EncodedRequest& operator=(EncodedRequest&&) = default;
  EncodedRequest(const EncodedRequest&) = delete;
  EncodedRequest& operator=(const EncodedRequest&) = delete;

  std::size_t size() const { return size_; }
  const std::vector<std::span<const std::uint8_t>>& runs() const { return runs_; }

 private:
  friend EncodedRequest encode_request_runs(const protocol::Request& request);
  std::vector<std::uint8_t> owned_;
  std::vector<std::span<const std::uint8_t>> runs_;
  std::size_t size_ = 0;
};
EncodedRequest encode_request_runs(const protocol::Request& request);

base::Result<protocol::GetVersionResponse, DecodeError> decode_get_version_response(
    std::span<const std::uint8_t> body);
base::Result<protocol::CompileResponse, DecodeError> decode_compile_response(
    std::span<const std::uint8_t> body);
// The same, with the output made of the body's own buffer rather than a copy.
base::Result<protocol::CompileResponse, DecodeError> decode_compile_response(
    std::vector<std::uint8_t>&& body);

}  // namespace npu::bridge
