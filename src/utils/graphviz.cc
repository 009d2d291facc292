/*
 * Builds the text of graphviz nodes with HTML-like labels. Table cells are escaped and wrapped in
 * table markup, and a node declaration then places its label without quoting or escaping it.
 */
#include "utils/graphviz.h"

#include <fmt/format.h>

namespace npu::utils {

// Each input character is handled once, so the ampersand of an inserted entity is not escaped
// again: "a<b" becomes "a&lt;b". The reserved size is only a lower bound, since escapes lengthen
// the text.
std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '\n': out += "<BR ALIGN='left'/>"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

std::string_view html_alignment(base::CellAlignment alignment) {
  switch (alignment) {
    case base::CellAlignment::Left: return "left";
    case base::CellAlignment::Right: return "right";
    case base::CellAlignment::Center: return "center";
  }
  return "left";
}

}  // namespace

std::string table_to_html(base::TextTable table) {
  std::string out = "<TABLE BORDER='0' CELLBORDER='1' CELLSPACING='0'>";
  for (const auto& row : table.rows) {
    out += "<TR>\n";
    for (const auto& cell : row) {
      out += fmt::format("<TD ALIGN='{}'>{}</TD>\n", html_alignment(cell.alignment),
                         escape_html(cell.text));
    }
    out += "</TR>\n";
  }
  out += "</TABLE>";
  return out;
}

// The label gets no delimiters here. Output of table_to_html needs an enclosing pair of angle
// brackets added before it is used as one.
std::string to_string(const GraphvizNode& node) {
  return fmt::format("{} [label={} shape=\"plaintext\"];\n", node.id, node.label);
}

}  // namespace npu::utils
