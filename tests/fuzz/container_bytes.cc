// Fuzz target of the IR container: the bytes are a container of any level. Its framing (text and
// nested buffer map) must encode to bytes that split into the same parts and encode again to the
// same bytes; a container whose value reads must write, and that container must read back to an
// equal value that writes the same bytes again. Then the value goes where a read IR value goes:
// verification, the printers and the graphviz writer (record_uses.h).

#include <span>
#include <string>
#include <vector>

#include "container/framing.h"
#include "container/velmora_ir.h"
#include "tests/fuzz/entries.h"
#include "tests/fuzz/record_uses.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "container_bytes";

std::string message_of(const base::Result<std::vector<std::uint8_t>>& result) {
  return result ? std::string() : result.error().message();
}

// The framing alone: the text is not parsed, the map's bytes are compared in their encoding,
// which writes every table in ascending key order.
void framing_round_trip(std::span<const std::uint8_t> bytes) {
  auto parts = container::read_container_parts(bytes);
  if (!parts) return;
  auto encoded = container::encode_container(parts->json_text, parts->buffers);
  check(bool(encoded), kTarget, "read framing does not encode: " + message_of(encoded));
  auto again = container::read_container_parts(*encoded);
  check(bool(again), kTarget, "encoded framing does not read back");
  check(again->json_text == parts->json_text, kTarget, "the text changed over the framing");
  auto reencoded = container::encode_container(again->json_text, again->buffers);
  check(reencoded && *reencoded == *encoded, kTarget, "the framing's second encoding differs");
}

}  // namespace

void container_bytes(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  framing_round_trip(bytes);
  auto read = container::VelmoraIR::from_bytes(bytes);
  if (!read) return;
  auto written = read->to_bytes();
  check(bool(written), kTarget, "a value read from a container does not write: " + message_of(written));
  auto again = container::VelmoraIR::from_bytes(*written);
  check(bool(again), kTarget,
        "a written container does not read back: " + (again ? std::string() : again.error().message()));
  check(*again == *read, kTarget, "a value changed over a round trip");
  auto rewritten = again->to_bytes();
  check(rewritten && *rewritten == *written, kTarget, "the second write differs");
  use_ir_value(kTarget, *read);
}

}  // namespace npu::fuzz
