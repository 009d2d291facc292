#pragma once
// UTF-8 decoding for texts from outside (environment values, file contents, target names).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace npu::base {

// Calls f(code_point, encoded_bytes) for each code point of `text`; false when `text` is not
// valid UTF-8 (bad sequences, overlong forms, surrogates, values above U+10FFFF).
template <class F>
bool for_each_code_point(std::string_view text, F&& f) {
  for (std::size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80            ? 1
                         : (byte >> 5) == 0x6   ? 2
                         : (byte >> 4) == 0xE   ? 3
                         : (byte >> 3) == 0x1E  ? 4
                                                : 0;
    if (length == 0 || length > text.size() - i) return false;
    std::uint32_t code = length == 1 ? byte : byte & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    f(code, text.substr(i, length));
    i += length;
  }
  return true;
}

inline bool is_valid_utf8(std::string_view text) {
  return for_each_code_point(text, [](std::uint32_t, std::string_view) {});
}

// The length of the longest prefix of `text` that is valid UTF-8 ending on a whole code point:
// the offset of the first byte that breaks the encoding, or the text's size when none does.
inline std::size_t valid_utf8_prefix(std::string_view text) {
  std::size_t valid = 0;
  for_each_code_point(text, [&](std::uint32_t, std::string_view bytes) { valid += bytes.size(); });
  return valid;
}

// `text` with every invalid sequence replaced by U+FFFD. A sequence that starts validly and
// breaks off counts as one replacement; a byte that can start no sequence is one on its own.
inline std::string decode_utf8_lossy(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  while (!text.empty()) {
    std::size_t consumed = 0;
    const bool valid = for_each_code_point(text, [&](std::uint32_t, std::string_view bytes) {
      decoded.append(bytes);
      consumed += bytes.size();
    });
    if (valid) break;
    text.remove_prefix(consumed);
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t broken = 1;
    if (lead >= 0xC2 && lead <= 0xF4) {
      while (broken < text.size() && broken < 4 &&
             (static_cast<unsigned char>(text[broken]) & 0xC0) == 0x80) {
        ++broken;
      }
    }
    decoded.append("\xEF\xBF\xBD");
    text.remove_prefix(broken);
  }
  return decoded;
}

}  // namespace npu::base
