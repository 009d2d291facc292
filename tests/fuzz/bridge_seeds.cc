// Seeds of the compiler's response frames: bytes before the frame, the 0x00 that starts it, the
// body's length and the body, behind the selector byte of bridge_frames (even: a version
// response, odd: a compile response; the rest of the byte sets the size of the reads).

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fuzz/seed_writer.h"

namespace npu::fuzz {
namespace {

void varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

// A length-delimited field.
std::string bytes_field(std::uint32_t field, std::string_view bytes) {
  std::string out;
  varint(out, field << 3 | 2);
  varint(out, bytes.size());
  out += bytes;
  return out;
}

std::string varint_field(std::uint32_t field, std::uint64_t value) {
  std::string out;
  varint(out, field << 3);
  varint(out, value);
  return out;
}

std::string frame(std::string_view before, std::string_view body) {
  std::string out(before);
  out += '\0';
  for (int shift = 56; shift >= 0; shift -= 8) {
    out += static_cast<char>(static_cast<std::uint64_t>(body.size()) >> shift);
  }
  out += body;
  return out;
}

}  // namespace

void write_bridge_seeds(SeedWriter& seeds) {
  const std::string version = bytes_field(1, "2024.2.1-rc.1+build.5") +
                              bytes_field(2, "0123abc") + bytes_field(3, "2024-06-01T00:00:00Z");
  const std::string packed = std::string("\x01\x02\x80\x01", 4);
  const std::string output = bytes_field(1, std::string(16, '\0')) + varint_field(2, 1) +
                             bytes_field(3, packed) + varint_field(4, 3) + varint_field(4, 4) +
                             bytes_field(5, "summary");
  const std::string bodies[] = {
      version,
      bytes_field(3, output),
      varint_field(2, 3),
      // An unknown field of every wire type before the output, a group among them.
      varint_field(9, 5) + std::string("\x4b\x08\x01\x4c", 4) + bytes_field(3, output),
  };
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    const char selector = static_cast<char>(i == 0 ? 0x10 : 0x11 + 2 * i);
    seeds.write("bridge_frames", std::string(1, selector) + frame("warning: x\n", bodies[i]));
    seeds.write("bridge_frames", std::string(1, static_cast<char>(selector | 0x80)) + frame("", bodies[i]));
  }
}

}  // namespace npu::fuzz
