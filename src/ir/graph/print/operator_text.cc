/*
 * Derives two texts from an operator: the name its call is printed with and the optional attribute
 * lines above that call. Both test for the kinds with a form of their own first and fall back to
 * the general name or display form.
 */
#include "ir/graph/print/operator_text.h"

#include <algorithm>
#include <string_view>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/graph/print/text_pieces.h"
#include "ir/ops/primitive_op.h"

namespace npu::ir {

namespace {

// Without a line break find gives npos, and substr then takes the whole text.
std::string_view first_line_of(std::string_view text) { return text.substr(0, text.find('\n')); }

// The non-empty words of the text, split at ASCII white space, joined by "_".
std::string words_joined_by_underscore(std::string_view text) {
  constexpr std::string_view kAsciiWhiteSpace = " \t\n\f\r";
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    // npos is clamped to the text's size, so the last word is cut correctly and `start` then
    // passes the end. Two blanks in a row give an empty piece, which is skipped: "Reduce  with
    // Add" becomes "Reduce_with_Add".
    const std::size_t end = std::min(text.find_first_of(kAsciiWhiteSpace, start), text.size());
    if (end > start) {
      if (!out.empty()) out += '_';
      out += text.substr(start, end - start);
    }
    start = end + 1;
  }
  return out;
}

std::string inner_block(std::string_view debug_text) {
  return "inner:\n" + indent_lines(debug_text, 1);
}

}  // namespace

std::string operator_call_name(const Operator& op) {
  if (const auto* aten_kind = op.option.get_if<kind::Aten>()) {
    std::string text;
    display(text, aten_kind->inner.get());
    return "Aten_" + std::string(first_line_of(text));
  }
  if (const auto* primitive = op.option.get_if<kind::Primitive>()) {
    std::string text;
    display(text, primitive->inner.get());
    // The words are joined because the result also serves as a Python class name, which cannot
    // contain blanks.
    return "Primitive_" + words_joined_by_underscore(first_line_of(text));
  }
  // CorvaneCommand too: its call name is its kind's name, whatever the command.
  return std::string(op.option.name());
}

std::optional<std::string> operator_details(const Operator& op) {
  if (const auto* aten_kind = op.option.get_if<kind::Aten>()) {
    return inner_block(base::debug_string(aten_kind->inner.get(), true));
  }
  if (const auto* command = op.option.get_if<kind::CorvaneCommand>()) {
    return inner_block(base::debug_string(command->inner, true));
  }
  // The contraction appends its table after the heading itself, so inner_block's indentation is
  // not applied here.
  if (const auto* contraction = op.option.get_if<kind::LowLevelTuContraction>()) {
    std::string text = "inner:\n";
    contraction->inner.display_into(text);
    return text;
  }
  std::string text;
  display(text, op.option);
  const std::size_t line_break = text.find('\n');
  // A display form of one line, with or without a final break, has no details; "A\nb" gives "b".
  if (line_break == std::string::npos || line_break + 1 == text.size()) return std::nullopt;
  return text.substr(line_break + 1);
}

}  // namespace npu::ir
