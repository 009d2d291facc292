// Reading and writing the stand-in's pipes.
#include "tools/compiler_standin/pipe_io.h"

#include <unistd.h>

#include <array>
#include <cerrno>

namespace npu::standin {
namespace {

// Reads up to `size` bytes into `out`, retrying interrupted reads; the count read (short only
// at the end of input), or nothing when a read fails.
std::optional<std::size_t> read_up_to(int fd, char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out + done, size - done);
    // The count is left as it was, so the next pass asks again for the same remaining bytes at the
    // same offset.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    // A read of zero means the end of input. The count so far is returned as a success, so callers
    // compare it with the size they asked for to notice a short read.
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too: removing nothing from `bytes` would repeat the same write
    // without progress.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string length_bytes(std::uint64_t length) {
  std::string out(8, '\0');
  // For length 258 (0x0102), i = 0 puts 0x02 in out[7], i = 1 puts 0x01 in out[6], and the other
  // bytes stay zero.
  for (std::size_t i = 0; i < 8; ++i) out[7 - i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  return out;
}

std::string frame_of(std::string_view body) { return length_bytes(body.size()) + std::string(body); }

bool write_frame(int fd, std::string_view body) {
  return write_all(fd, length_bytes(body.size())) && write_all(fd, body);
}

std::optional<RequestFrame> read_request_frame(int fd, std::string& error) {
  RequestFrame request;
  request.length.resize(8);
  auto got = read_up_to(fd, request.length.data(), 8);
  if (!got || *got != 8) {
    error = "the request frame's length is incomplete";
    return std::nullopt;
  }
  std::uint64_t length = 0;
  // The cast matters where char is signed: a byte such as 0xFF would otherwise widen to a negative
  // value and set all the higher bits of `length`.
  for (char byte : request.length) length = (length << 8) | static_cast<unsigned char>(byte);
  // This must come before the resize, which would otherwise allocate whatever size the sender
  // announced. A length of exactly kMaxRequestBody is still accepted.
  if (length > kMaxRequestBody) {
    error = "the request frame announces " + std::to_string(length) + " bytes, more than this stand-in reads";
    return std::nullopt;
  }
  request.body.resize(static_cast<std::size_t>(length));
  got = read_up_to(fd, request.body.data(), request.body.size());
  if (!got || *got != request.body.size()) {
    error = "the request body ends before its announced length";
    return std::nullopt;
  }
  return request;
}

bool copy_input_to_output(int in, int out) {
  std::string input;
  std::array<char, 65536> buffer;
  for (;;) {
    auto got = read_up_to(in, buffer.data(), buffer.size());
    if (!got) return false;
    input.append(buffer.data(), *got);
    if (input.size() > kMaxRequestBody + 8) return false;
    // A chunk is short only at the end of input. Input that exactly fills the last buffer takes
    // one more pass, which reads zero bytes and stops here.
    if (*got < buffer.size()) break;
  }
  return write_all(out, input);
}

}  // namespace npu::standin
