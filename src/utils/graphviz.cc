#include "utils/graphviz.h"

#include <fmt/format.h>

namespace npu::utils {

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

std::string to_string(const GraphvizNode& node) {
  return fmt::format("{} [label={} shape=\"plaintext\"];\n", node.id, node.label);
}

}  // namespace npu::utils
