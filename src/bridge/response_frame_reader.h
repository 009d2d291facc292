#pragma once
// ResponseFrameReader: the compiler's response frame parsed from its output as the bytes arrive.
// Non-zero bytes before the length are skipped, the first 0x00 starts the 8-byte big-endian
// length, then comes the body. The body grows with the bytes that arrived, never past its
// announced length: a length announced by the child reserves at most 256 KiB by itself, and all
// of it only once a sixteenth of it came.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "bridge/io_error.h"

namespace npu::bridge {

// Announced response lengths above this are refused with Io before any body byte is read.
inline constexpr std::uint64_t kMaxResponseLength = std::uint64_t{1} << 32;
// The most an exchange reads at once, and the least a growing body reserves ahead.
inline constexpr std::size_t kExchangeReadChunk = 64 * 1024;

class ResponseFrameReader {
 public:
  bool complete() const { return state_ == State::Done; }
  bool in_body() const { return state_ == State::Body; }

  // Consumes what it needs of `bytes`; the rest (after the body) is discarded.
  base::Result<void, IoError> feed(const std::uint8_t* bytes, std::size_t count);

  // In the body: room for the next read, at most `wanted` bytes and never past the announced
  // length. The body's size already counts it; `commit` trims what the read did not fill.
  std::span<std::uint8_t> body_space(std::size_t wanted);
  void commit(std::size_t offered, std::size_t used);

  // The body as far as it arrived, with the memory it holds.
  const std::vector<std::uint8_t>& body() const { return body_; }
  std::vector<std::uint8_t> take_body() { return std::move(body_); }

 private:
  enum class State { Scanning, Length, Body, Done };
  State state_ = State::Scanning;
  int length_bytes_ = 0;
  std::uint64_t length_ = 0;
  std::vector<std::uint8_t> body_;
};

}  // namespace npu::bridge
