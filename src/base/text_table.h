#pragma once
// Text tables for printed forms (strided layouts, contraction axes, kernels, vector-engine
// programs): rows of cells, each with a text (which may hold line breaks), a column span and an
// alignment, drawn in a box style. Widths are counted in characters (code points), so "↓" and
// the box characters count as one.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace npu::base {

enum class CellAlignment { Left, Right, Center };

struct TableCell {
  std::string text;
  std::size_t col_span = 1;
  CellAlignment alignment = CellAlignment::Left;
  bool pad_content = true;  // one space on each side of the text

  TableCell() = default;
  TableCell(std::string text_, std::size_t col_span_ = 1,
            CellAlignment alignment_ = CellAlignment::Left, bool pad_content_ = true)
      : text(std::move(text_)), col_span(col_span_), alignment(alignment_),
        pad_content(pad_content_) {}
  TableCell(const char* text_) : text(text_) {}
};

using TableRow = std::vector<TableCell>;

// The characters of a frame. Joins: `left_join` / `right_join` where a row rule meets the outer
// edges, `top_join` / `bottom_join` where a column line meets the top and bottom edges (and, on
// an inner rule, where a column line ends at it from above or starts below it).
struct TableStyle {
  std::string_view top_left, top_right, bottom_left, bottom_right;
  std::string_view left_join, right_join, top_join, bottom_join;
  std::string_view cross, vertical, horizontal;

  // Single thin lines: ┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼ │ ─ (the default).
  static constexpr TableStyle thin() {
    return {"┌", "┐", "└", "┘", "├", "┤", "┬", "┴", "┼", "│", "─"};
  }
  // ASCII: "+" at every corner and join, "|" and "-" for lines.
  static constexpr TableStyle simple() {
    return {"+", "+", "+", "+", "+", "+", "+", "+", "+", "|", "-"};
  }
};

struct TextTable {
  std::vector<TableRow> rows;
  TableStyle style = TableStyle::thin();
  bool separate_rows = true;  // a rule between every two rows
  bool has_top_border = true;
  bool has_bottom_border = true;

  // The drawn table, lines joined by "\n" without a final line break; "" without rows. Rows
  // shorter than the widest row are completed with empty cells; a column is as wide as its
  // widest cell, and a spanning cell that needs more widens its columns evenly.
  std::string render() const;
};

// The number of characters (code points) of UTF-8 text.
std::size_t text_width(std::string_view text);

}  // namespace npu::base
