#include "base/bounded_text.h"

namespace npu::base {

namespace {

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char byte : text) count += is_continuation(byte) ? 0 : 1;
  return count;
}

std::size_t character_prefix(std::string_view text, std::size_t characters) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (seen == characters) return i;
    ++seen;
  }
  return text.size();
}

std::size_t character_floor(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  // A UTF-8 sequence has at most three continuation bytes; a longer run is not UTF-8 and is cut
  // where asked.
  for (std::size_t back = 0; back < 4 && back <= offset; ++back) {
    if (!is_continuation(text[offset - back])) return offset - back;
  }
  return offset;
}

std::string shown_length_note(std::size_t characters) {
  return "... (" + std::to_string(characters) + " characters)";
}

std::string bounded_text(std::string_view text, std::size_t shown) {
  // A text has at least as many bytes as characters: only a longer one needs counting.
  if (text.size() <= shown) return std::string(text);
  const std::size_t characters = character_count(text);
  if (characters <= shown) return std::string(text);
  return std::string(text.substr(0, character_prefix(text, shown))) +
         shown_length_note(characters);
}

}  // namespace npu::base
