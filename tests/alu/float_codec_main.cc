// Test hook for the Python reference checks: converts little-endian 32-bit words from stdin and
// writes the results to stdout. Usage: alu_float_codec <bf16|f16|f8_e4|f8_e5> <decode|encode>.
// decode: word = bit pattern -> word = bits of the single it converts to.
// encode: word = bits of a single -> word = bit pattern it converts to.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "alu/float_formats.h"

namespace {

template <class F, class Bits>
std::uint32_t convert(bool decode, std::uint32_t word) {
  if (decode) return std::bit_cast<std::uint32_t>(F::from_bits(static_cast<Bits>(word)).to_f32());
  return F::from_f32(std::bit_cast<float>(word)).to_bits();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view format = argv[1];
  const bool decode = std::string_view(argv[2]) == "decode";
  std::uint32_t (*fn)(bool, std::uint32_t) = nullptr;
  if (format == "bf16") fn = convert<npu::alu::bf16, std::uint16_t>;
  if (format == "f16") fn = convert<npu::alu::f16, std::uint16_t>;
  if (format == "f8_e4") fn = convert<npu::alu::f8_e4, std::uint8_t>;
  if (format == "f8_e5") fn = convert<npu::alu::f8_e5, std::uint8_t>;
  if (fn == nullptr) return 2;
  std::uint32_t word;
  while (std::fread(&word, sizeof word, 1, stdin) == 1) {
    const std::uint32_t out = fn(decode, word);
    std::fwrite(&out, sizeof out, 1, stdout);
  }
  return 0;
}
