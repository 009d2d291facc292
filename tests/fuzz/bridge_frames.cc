// Fuzz target of the compiler's replies: after a first byte that picks the response kind and the
// size of the reads, the bytes are the child's output. They go through the response frame reader
// as the exchange reads them (in chunks before the body, straight into the body's free space
// after), whose memory must stay bounded by the bytes that arrived whatever length the frame
// announces; a complete body goes to the decoder of its kind. A compile response decodes the same
// from a span and from an owned body; a version text that parses prints back to itself.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bridge/codec.h"
#include "bridge/required_versions.h"
#include "bridge/response_frame_reader.h"
#include "bridge/semver.h"
#include "tests/fuzz/entries.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "bridge_frames";

// The reader grows the body at most fourfold over what it holds plus one read chunk ahead,
// whatever length the frame announced.
void check_bounded(const bridge::ResponseFrameReader& reader) {
  const std::vector<std::uint8_t>& body = reader.body();
  check(body.capacity() <= 4 * (body.size() + bridge::kExchangeReadChunk), kTarget,
        "the body reserved " + std::to_string(body.capacity()) + " bytes holding " +
            std::to_string(body.size()));
}

// Feeds the output in reads of `read_size` bytes the way the exchange does; the body, or none
// when the output ends before it is complete or the frame is refused.
std::optional<std::vector<std::uint8_t>> read_frame(const std::uint8_t* data, std::size_t size,
                                                    std::size_t read_size) {
  bridge::ResponseFrameReader reader;
  std::size_t at = 0;
  while (at < size && !reader.complete()) {
    const std::size_t count = std::min(read_size, size - at);
    if (reader.in_body()) {
      std::span<std::uint8_t> space = reader.body_space(bridge::kExchangeReadChunk);
      const std::size_t used = std::min(count, space.size());
      std::memcpy(space.data(), data + at, used);
      reader.commit(space.size(), used);
      at += used;
    } else {
      if (!reader.feed(data + at, count)) return std::nullopt;
      at += count;
    }
    check_bounded(reader);
  }
  if (!reader.complete()) return std::nullopt;
  return reader.take_body();
}

void decode_version(const std::vector<std::uint8_t>& body) {
  auto response = bridge::decode_get_version_response(body);
  if (!response) return;
  (void)bridge::check_compiler_version(*response, bridge::required_versions());
  auto version = bridge::parse_version(response->version);
  if (!version) return;
  check(version->to_string() == response->version, kTarget,
        "a version prints otherwise than read: " + response->version);
}

void decode_compile(std::vector<std::uint8_t> body) {
  auto from_span = bridge::decode_compile_response(std::span<const std::uint8_t>(body));
  auto from_owned = bridge::decode_compile_response(std::move(body));
  check(from_span.has_value() == from_owned.has_value(), kTarget,
        "the two decoders disagree on success");
  if (!from_span) {
    check(from_span.error() == from_owned.error(), kTarget, "the two decoders fail differently");
    return;
  }
  check(*from_span == *from_owned, kTarget, "the two decoders read different responses");
  if (!from_span->result) return;
  if (auto* error = std::get_if<bridge::protocol::CompileErrorValue>(&*from_span->result)) {
    (void)bridge::BridgeError::from_compile_error(*error).to_string();
  }
}

}  // namespace

void bridge_frames(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t pick = data[0];
  // Reads of 1 to 64 bytes, or whole chunks.
  const std::size_t read_size = (pick >> 1) % 65 == 64 ? bridge::kExchangeReadChunk : (pick >> 1) % 65 + 1;
  auto body = read_frame(data + 1, size - 1, read_size);
  if (!body) return;
  if (pick % 2 == 0) return decode_version(*body);
  decode_compile(std::move(*body));
}

}  // namespace npu::fuzz
