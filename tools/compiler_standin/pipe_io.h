#pragma once
// The stand-in's ends of the pipes: whole writes, the frame layout (8-byte big-endian length,
// then the body) and reading the one request frame from standard input.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace npu::standin {

// Writes every byte, retrying interrupted and partial writes; false when the pipe fails.
bool write_all(int fd, std::string_view bytes);

// The 8 length bytes, most significant first.
std::string length_bytes(std::uint64_t length);
std::string frame_of(std::string_view body);
// Writes the frame of `body` without building it in memory first.
bool write_frame(int fd, std::string_view body);

struct RequestFrame {
  std::string length;  // the 8 length bytes as received
  std::string body;

  // The bytes as received: length and body.
  std::string frame() const { return length + body; }
};

// Requests above this size are refused rather than allocated.
inline constexpr std::uint64_t kMaxRequestBody = std::uint64_t{1} << 30;

// Reads the request frame; nothing, with `error` set, when the input ends early or the length
// exceeds kMaxRequestBody.
std::optional<RequestFrame> read_request_frame(int fd, std::string& error);

// Reads the whole input, then writes it to the output: a client that writes its request whole
// before reading is never blocked. False when a pipe fails or the input exceeds a frame of
// kMaxRequestBody.
bool copy_input_to_output(int in, int out);

}  // namespace npu::standin
