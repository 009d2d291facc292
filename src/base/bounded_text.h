#pragma once
// Texts from outside (node names, argument forms, keyword names) as a message quotes them: whole
// when short, else their first characters followed by their length, so no message grows with the
// size of what it names. Characters are code points; a byte that is not valid UTF-8 counts as one.

#include <cstddef>
#include <string>
#include <string_view>

namespace npu::base {

// How many characters a message shows of one quoted text.
inline constexpr std::size_t kShownTextLength = 200;

// `text` when it has at most `shown` characters, else its first `shown` characters and
// "... (N characters)", N the whole text's count.
std::string bounded_text(std::string_view text, std::size_t shown = kShownTextLength);

// The characters of `text`: the bytes that are not UTF-8 continuation bytes.
std::size_t character_count(std::string_view text);

// The bytes of the first `characters` characters of `text` (all of it when it has fewer).
std::size_t character_prefix(std::string_view text, std::size_t characters);

// The largest offset at most `offset` that does not fall inside a UTF-8 sequence of `text`.
std::size_t character_floor(std::string_view text, std::size_t offset);

// "... (N characters)".
std::string shown_length_note(std::size_t characters);

}  // namespace npu::base
