#include "ir_common/text_table.h"

#include <algorithm>
#include <string_view>

namespace npu::ir_common {

namespace {

std::size_t width(std::string_view text) {
  // Code points: every byte that does not continue a UTF-8 sequence.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (true) {
    std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return lines;
    text.remove_prefix(end + 1);
  }
}

std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

}  // namespace

std::string TextTable::render() const {
  std::size_t columns = 0;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  if (columns == 0) return {};

  std::vector<std::vector<std::vector<std::string_view>>> cells(rows.size());
  std::vector<std::size_t> widths(columns, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    cells[r].resize(columns);
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      cells[r][c] = lines_of(rows[r][c]);
      for (std::string_view line : cells[r][c]) widths[c] = std::max(widths[c], width(line));
    }
  }

  auto rule = [&](std::string_view left, std::string_view join, std::string_view right) {
    std::string line;
    line += left;
    for (std::size_t c = 0; c < columns; ++c) {
      if (c > 0) line += join;
      line += repeat("─", widths[c] + 2);
    }
    line += right;
    return line;
  };

  std::string out = rule("┌", "┬", "┐");
  for (std::size_t r = 0; r < cells.size(); ++r) {
    if (r > 0) {
      out += '\n';
      out += rule("├", "┼", "┤");
    }
    std::size_t height = 1;
    for (const auto& cell : cells[r]) height = std::max(height, cell.size());
    for (std::size_t line = 0; line < height; ++line) {
      out += "\n│";
      for (std::size_t c = 0; c < columns; ++c) {
        std::string_view text = line < cells[r][c].size() ? cells[r][c][line] : std::string_view();
        std::size_t spare = widths[c] - width(text);
        std::size_t before = align == Align::Center ? spare / 2 : 0;
        out += repeat(" ", before + 1);
        out += text;
        out += repeat(" ", spare - before + 1);
        out += "│";
      }
    }
  }
  out += '\n';
  out += rule("└", "┴", "┘");
  return out;
}

}  // namespace npu::ir_common
