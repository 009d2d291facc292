/*
 * Turns tensor indices, axes and source identities into short strings, and puts a prefix before
 * each line of longer texts. The loops that join a list write the separator before every element
 * but the first, so an empty list gives an empty string and no list ends in a comma.
 * tensor_source_text produces the annotation that operand_text takes, with the empty string as
 * their sign for no annotation.
 */
#include "ir/graph/print/text_pieces.h"

#include <fmt/format.h>

#include <iterator>
#include <variant>

namespace npu::ir {

namespace {

// The prefix is written before the end test, so empty text still gives one line holding just the
// prefix. Through indent_text at level 1, "a\nb" becomes "    # a\n    # b".
std::string prefix_each_line(std::string_view text, std::string_view prefix) {
  std::string out;
  out.reserve(text.size() + prefix.size());
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    out += prefix;
    out += text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

}  // namespace

std::string indentation(std::uint64_t level) {
  std::string blanks;
  for (std::uint64_t i = 0; i < level; ++i) blanks += "    ";
  return blanks;
}

std::string indent_text(std::string_view text, std::uint64_t level) {
  return prefix_each_line(text, indentation(level) + "# ");
}

std::string indent_lines(std::string_view text, std::uint64_t level) {
  return prefix_each_line(text, indentation(level));
}

std::string tensor_ref(ir_common::TensorIndex index) { return fmt::format("t{}", index.value); }

std::string join_tensor_refs(std::span<const ir_common::TensorIndex> tensors) {
  std::string out;
  for (std::size_t i = 0; i < tensors.size(); ++i) {
    if (i != 0) out += ", ";
    fmt::format_to(std::back_inserter(out), "t{}", tensors[i].value);
  }
  return out;
}

std::string format_tensor_tuple(std::span<const ir_common::TensorIndex> tensors) {
  if (tensors.size() == 1) return tensor_ref(tensors.front());
  return "(" + join_tensor_refs(tensors) + ")";
}

std::vector<std::string> quoted_uids(const ir_common::tensor_source::Some& some) {
  std::vector<std::string> out;
  for (const ir_common::TensorUid* uid : ir_common::tensor_source::sorted_uids(some)) {
    std::string text = "\"";
    display(text, *uid);
    text += '"';
    out.push_back(std::move(text));
  }
  return out;
}

std::string tensor_source_text(const ir_common::TensorSource& source) {
  const auto* some = std::get_if<ir_common::tensor_source::Some>(&source.value);
  // A source that is not Some gives an empty string, while a Some without identities gives "{}";
  // operand_text then prints t7 for the first and t7({}) for the second.
  if (some == nullptr) return {};
  const std::vector<std::string> uids = quoted_uids(*some);
  if (uids.size() == 1) return uids.front();
  // Doubled braces are literal in fmt, so only the middle pair is the placeholder.
  return fmt::format("{{{}}}", fmt::join(uids, ", "));
}

std::string operand_text(ir_common::TensorIndex index, std::string_view source_text) {
  if (source_text.empty()) return tensor_ref(index);
  return fmt::format("t{}({})", index.value, source_text);
}

std::string axis_list_text(std::span<const ir_common::TagSizeStride> axes) {
  std::string out;
  for (std::size_t i = 0; i < axes.size(); ++i) {
    if (i != 0) out += ", ";
    display(out, axes[i].tag);
    fmt::format_to(std::back_inserter(out), "={}", axes[i].size);
  }
  return out;
}

}  // namespace npu::ir
