#pragma once
// Pieces of graphviz output shared by the operator and graph printers: escaping for HTML-like
// labels, text tables rendered as HTML-like tables, and plain-text node declarations.

#include <string>
#include <string_view>

#include "base/text_table.h"

namespace npu::utils {

// Escapes <, >, & and line feeds for an HTML-like label; every other character is kept.
std::string escape_html(std::string_view text);

// The table as an HTML-like table label, one cell per table cell with its alignment; column
// spans are not carried over.
std::string table_to_html(base::TextTable table);

// A graphviz node whose label is written out unchanged (callers pass an HTML-like label).
struct GraphvizNode {
  std::string id;
  std::string label;
};

// `id [label=<label> shape="plaintext"];` followed by a line feed.
std::string to_string(const GraphvizNode& node);

}  // namespace npu::utils
