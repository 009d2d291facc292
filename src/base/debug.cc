/*
 * Renders values as text, in a compact form or an indented alternate one, by appending to a string
 * the caller owns. The builders write names, separators and brackets, and their header templates
 * call debug_write between each begin and its matching end. Nested builders point at the same
 * formatter, so they share its depth, line-start flag and limits, and it must outlive them.
 * Closing brackets are written by the finish methods, so finish comes last; for lists and maps it
 * also reports the total once the entry limit is passed.
 */
#include "base/debug.h"

#include <array>
#include <charconv>
#include <cstring>

#include "base/bounded_text.h"
#include "base/float_format.h"
#include "base/panic.h"
#include "base/unicode/unicode_tables.h"

namespace npu::base {
namespace {

constexpr std::string_view kIndent = "    ";

// One UTF-8 sequence decoded at the front of a text; length 0 when the first byte does not
// begin a valid sequence (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF, or a sequence cut short).
struct Decoded {
  char32_t code_point;
  std::size_t length;
};

// The text must not be empty, since the first byte is read unchecked. Each continuation byte adds
// six bits: E2 82 AC starts as 0x2, becomes 0x82, then U+20AC.
Decoded decode_utf8(std::string_view text) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length;
  char32_t c;
  char32_t min;
  // C0 and C1 are left out because they could begin only overlong forms.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, min = 0x10000;
  } else {
    return {0, 0};
  }
  if (text.size() < length) return {0, 0};
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return {0, 0};
    c = (c << 6) | (byte(i) & 0x3F);
  }
  // Lead bytes alone do not settle validity: E0 80 80 passes the loop but gives 0, below the
  // three-byte minimum 0x800, and F4 90 80 80 gives 0x110000.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
  return {c, length};
}

struct EscapeRules {
  bool single_quote;
  bool double_quote;
};

// The longest escape is \u{10ffff}.
using EscapeText = std::array<char, 12>;

// Writes the escape of c into text and returns its length, or 0 when c is written as it is.
std::size_t escape(char32_t c, EscapeRules rules, EscapeText& text) {
  auto two = [&](char second) {
    text[0] = '\\';
    text[1] = second;
    return std::size_t{2};
  };
  switch (c) {
    case U'\0': return two('0');
    case U'\t': return two('t');
    case U'\r': return two('r');
    case U'\n': return two('n');
    case U'\\': return two('\\');
    case U'"': return rules.double_quote ? two('"') : 0;
    case U'\'': return rules.single_quote ? two('\'') : 0;
    default: break;
  }
  // Grapheme extenders are escaped even if printable, because they would visually merge with the
  // character or quote before them.
  if (!unicode::is_grapheme_extend(c) && unicode::is_printable(c)) return 0;
  std::memcpy(text.data(), "\\u{", 3);
  // The last byte is held back for the closing brace. Eight hex digits, the most a char32_t needs,
  // fill the array exactly: 3 + 8 + 1 = 12.
  auto [end, ec] = std::to_chars(text.data() + 3, text.data() + text.size() - 1,
                                 static_cast<std::uint32_t>(c), 16);
  if (ec != std::errc()) end = text.data() + 3;  // cannot happen: any char32_t fits
  *end++ = '}';
  return static_cast<std::size_t>(end - text.data());
}

// Copies the runs of characters that need no escape in one piece each. Bytes outside valid
// UTF-8 sequences become \xFF (only file paths may hold them; a string that does is shown the
// same way rather than rejected).
void append_quoted(std::string& out, std::string_view text, EscapeRules rules) {
  out += '"';
  std::size_t run_start = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    auto b = static_cast<unsigned char>(text[i]);
    // Printable ASCII other than the quotes and the backslash never needs an escape.
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\' && b != '\'') {
      ++i;
      continue;
    }
    EscapeText escaped;
    std::size_t escaped_length;
    Decoded d = decode_utf8(text.substr(i));
    if (d.length == 0) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      escaped = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
      escaped_length = 4;
      // Only the offending byte is consumed, so decoding resumes at the next one: E2 82 followed
      // by 'a' becomes \xE2\x82a.
      d.length = 1;
    } else {
      escaped_length = escape(d.code_point, rules, escaped);
    }
    // Flushes the pending run before the escape, then restarts it after the consumed bytes. For a,
    // line feed, b at indices 0 to 2, "a" is copied, \n is written and the run restarts at 2.
    if (escaped_length != 0) {
      out.append(text.data() + run_start, i - run_start);
      out.append(escaped.data(), escaped_length);
      run_start = i + d.length;
    }
    i += d.length;
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out += '"';
}

}  // namespace

void DebugFormatter::write(std::string_view text) {
  // The line-start flag is not tracked at depth 0; indent() sets it when a level opens.
  if (depth_ == 0) {
    out_->append(text);
    return;
  }
  while (!text.empty()) {
    const void* newline = std::memchr(text.data(), '\n', text.size());
    std::size_t piece = newline == nullptr
                            ? text.size()
                            : static_cast<std::size_t>(static_cast<const char*>(newline) -
                                                       text.data()) + 1;
    if (at_line_start_) {
      for (unsigned level = 0; level < depth_; ++level) out_->append(kIndent);
    }
    out_->append(text.substr(0, piece));
    // A piece ending in a line feed leaves the indentation pending, so it is written at the depth
    // in force when the next text arrives, which may be lower after a dedent.
    at_line_start_ = newline != nullptr;
    text.remove_prefix(piece);
  }
}

// For callers that append to the output directly and so bypass write(); clearing the flag here
// keeps the next write from indenting mid-line.
void DebugFormatter::begin_piece() {
  if (depth_ != 0 && at_line_start_) {
    for (unsigned level = 0; level < depth_; ++level) out_->append(kIndent);
    at_line_start_ = false;
  }
}

void DebugFormatter::write_bool(bool value) { write(value ? "true" : "false"); }

void DebugFormatter::write_int(std::int64_t value) {
  // The longest 64-bit values, signed or unsigned, take 20 characters.
  char text[24];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  write(std::string_view(text, ec == std::errc() ? end : text));
}

void DebugFormatter::write_uint(std::uint64_t value) {
  char text[24];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  write(std::string_view(text, ec == std::errc() ? end : text));
}

void DebugFormatter::write_f64(double value) {
  begin_piece();
  append_debug_f64(*out_, value);
}

void DebugFormatter::write_f32(float value) {
  begin_piece();
  append_debug_f32(*out_, value);
}

void DebugFormatter::write_str(std::string_view text) { write_quoted(text, false); }

void DebugFormatter::write_path(std::string_view bytes) { write_quoted(bytes, true); }

void DebugFormatter::write_quoted(std::string_view text, bool single_quote) {
  begin_piece();
  const EscapeRules rules{.single_quote = single_quote, .double_quote = true};
  // A text has at least as many bytes as characters: only a longer one needs counting.
  const std::size_t characters =
      text.size() <= limits_.text ? text.size() : character_count(text);
  if (characters <= limits_.text) {
    append_quoted(*out_, text, rules);
    return;
  }
  // The cut is made before escaping, so the limit counts source characters and an escape such as
  // \n uses up one. The note follows the closing quote and gets the full count.
  append_quoted(*out_, text.substr(0, character_prefix(text, limits_.text)), rules);
  write(shown_length_note(characters));
}

// The count is the total, not the number left out: five items under a limit of 3 end in ", ... (5
// items)". With a limit of 0 there is no entry before it, hence no comma.
void DebugFormatter::write_elision(std::size_t count, bool has_entries) {
  const std::string note = "... (" + std::to_string(count) + " items)";
  if (alternate_) {
    indent();
    write(note + "\n");
    dedent();
  } else {
    write(has_entries ? ", " + note : note);
  }
}

void DebugFormatter::write_char(char32_t c) {
  begin_piece();
  *out_ += '\'';
  EscapeText escaped;
  if (std::size_t n = escape(c, {.single_quote = true, .double_quote = false}, escaped); n != 0) {
    out_->append(escaped.data(), n);
  } else if (c < 0x80) {
    *out_ += static_cast<char>(c);
  } else if (c < 0x800) {
    *out_ += static_cast<char>(0xC0 | (c >> 6));
    *out_ += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out_ += static_cast<char>(0xE0 | (c >> 12));
    *out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out_ += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out_ += static_cast<char>(0xF0 | (c >> 18));
    *out_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out_ += static_cast<char>(0x80 | (c & 0x3F));
  }
  *out_ += '\'';
}

DebugStruct DebugFormatter::debug_struct(std::string_view name) {
  // The opening brace waits for the first field, so a struct without fields stays a bare name.
  write(name);
  return DebugStruct(*this);
}

DebugTuple DebugFormatter::debug_tuple(std::string_view name) {
  write(name);
  return DebugTuple(*this, name.empty());
}

DebugList DebugFormatter::debug_list() {
  write("[");
  return DebugList(*this, ']');
}

DebugSet DebugFormatter::debug_set() {
  write("{");
  return DebugList(*this, '}');
}

DebugMap DebugFormatter::debug_map() {
  write("{");
  return DebugMap(*this);
}

void DebugStruct::begin_field(std::string_view name) {
  if (f_->alternate()) {
    if (!has_fields_) f_->write(" {\n");
    // Each field opens its own level, after the brace's line feed, and end_field closes it; the
    // closing brace thus lands at the outer depth.
    f_->indent();
  } else {
    f_->write(has_fields_ ? ", " : " { ");
  }
  f_->write(name);
  f_->write(": ");
}

void DebugStruct::end_field() {
  if (f_->alternate()) {
    f_->write(",\n");
    f_->dedent();
  }
  has_fields_ = true;
}

void DebugStruct::finish() {
  if (has_fields_) f_->write(f_->alternate() ? "}" : " }");
}

void DebugStruct::finish_non_exhaustive() {
  if (!has_fields_) {
    f_->write(" { .. }");
  } else if (f_->alternate()) {
    f_->indent();
    f_->write("..\n");
    f_->dedent();
    f_->write("}");
  } else {
    f_->write(", .. }");
  }
}

void DebugTuple::begin_field() {
  if (f_->alternate()) {
    if (fields_ == 0) f_->write("(\n");
    f_->indent();
  } else {
    f_->write(fields_ == 0 ? "(" : ", ");
  }
}

void DebugTuple::end_field() {
  if (f_->alternate()) {
    f_->write(",\n");
    f_->dedent();
  }
  ++fields_;
}

void DebugTuple::finish() {
  // No parenthesis was opened, so nothing is closed. An empty name without members would print
  // nothing, which is why debug_write writes "()" for an empty tuple itself.
  if (fields_ == 0) return;
  // The comma tells a one-member tuple from a parenthesised value; the alternate form already has
  // one after each member.
  if (fields_ == 1 && empty_name_ && !f_->alternate()) f_->write(",");
  f_->write(")");
}

bool DebugList::begin_entry() {
  // A refused entry is counted here, so end_entry must not follow or it would count twice.
  if (count_ >= f_->limits().entries) {
    ++count_;
    return false;
  }
  if (f_->alternate()) {
    if (count_ == 0) f_->write("\n");
    f_->indent();
  } else if (count_ != 0) {
    f_->write(", ");
  }
  return true;
}

void DebugList::end_entry() {
  if (f_->alternate()) {
    f_->write(",\n");
    f_->dedent();
  }
  ++count_;
}

void DebugList::finish() {
  const std::size_t limit = f_->limits().entries;
  if (count_ > limit) {
    // With a limit of 0 no entry wrote the line feed after the opening bracket, so it is added
    // here. Exactly as many entries as the limit leave no note.
    if (f_->alternate() && limit == 0) f_->write("\n");
    f_->write_elision(count_, limit != 0);
  }
  f_->write(std::string_view(&close_, 1));
}

bool DebugMap::begin_key() {
  // Either flag means a key still awaits its value, whether it was written or skipped.
  if (has_key_ || skipped_key_) {
    panic("attempted to begin a new map entry without completing the previous one");
  }
  if (count_ >= f_->limits().entries) {
    ++count_;
    // Remembered so that begin_value drops the matching value too; the entry is already counted.
    skipped_key_ = true;
    return false;
  }
  if (f_->alternate()) {
    if (count_ == 0) f_->write("\n");
    f_->indent();
  } else if (count_ != 0) {
    f_->write(", ");
  }
  return true;
}

void DebugMap::end_key() {
  f_->write(": ");
  if (f_->alternate()) {
    // The level closes between key and value, and reopening it would normally mark a new line.
    // Saving the flag after ": " lets the value continue on the key's line instead of being
    // indented again.
    value_at_line_start_ = f_->at_line_start_;
    f_->dedent();
  }
  has_key_ = true;
}

bool DebugMap::begin_value() {
  if (skipped_key_) {
    skipped_key_ = false;
    return false;
  }
  if (!has_key_) panic("attempted to format a map value before its key");
  if (f_->alternate()) f_->indent(value_at_line_start_);
  return true;
}

void DebugMap::end_value() {
  if (f_->alternate()) {
    f_->write(",\n");
    f_->dedent();
  }
  has_key_ = false;
  ++count_;
}

void DebugMap::finish() {
  // Skipped entries must be complete as well: a key past the limit still needs its value call
  // before finish.
  if (has_key_ || skipped_key_) panic("attempted to finish a map with a partial entry");
  const std::size_t limit = f_->limits().entries;
  if (count_ > limit) {
    if (f_->alternate() && limit == 0) f_->write("\n");
    f_->write_elision(count_, limit != 0);
  }
  f_->write("}");
}

std::string bound_message_form(std::string form) {
  // The size is in bytes, and a form of exactly the limit is returned whole.
  if (form.size() <= kMessageFormLength) return form;
  return bounded_text(form, kMessageFormLength);
}

}  // namespace npu::base
