/*
 * Draws a table in two phases. Building a Layout splits each cell's text into lines, places the
 * cells on one column grid and settles the column widths; rendering then only reads that grid to
 * write rules and content lines. The order matters, because content() relies on every cell's area
 * being at least as wide as needed_width() asked for. The grid holds pointers and views into the
 * table's cells, so the table must outlive the Layout and stay unchanged meanwhile;
 * TextTable::render() meets this with a temporary.
 */
#include "base/text_table.h"

#include <algorithm>
#include <numeric>

namespace npu::base {

std::size_t text_width(std::string_view text) {
  // Every byte that does not continue a multi-byte sequence starts a character.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx: "↓" is E2 86 93, of which only E2 counts.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

namespace {

// One cell placed on the column grid.
struct PlacedCell {
  // Borrowed from the table's rows, or the Layout's own empty_ for a filler cell.
  const TableCell* cell;
  std::size_t first_column;
  std::size_t span;
  std::vector<std::string_view> lines;
};

// A final line break ends the last line rather than starting an empty one.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // Empty text still gives one empty line, so its cell takes up a row's height. "a\n" gives
      // just "a", while "a\n\nb" gives three lines.
      if (start < text.size() || lines.empty()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::size_t needed_width(const PlacedCell& placed) {
  std::size_t width = 0;
  for (auto line : placed.lines) width = std::max(width, text_width(line));
  return width + (placed.cell->pad_content ? 2 : 0);
}

void append_repeated(std::string& out, std::string_view piece, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out += piece;
}

class Layout {
 public:
  explicit Layout(const TextTable& table) : table_(table) {
    std::size_t columns = 0;
    for (const auto& row : table.rows) {
      std::size_t used = 0;
      // A span of 0 counts as 1, here and in the placement below; both must agree, or cells would
      // land beyond the last column.
      for (const auto& cell : row) used += std::max<std::size_t>(cell.col_span, 1);
      columns = std::max(columns, used);
    }
    for (const auto& row : table.rows) {
      std::vector<PlacedCell> placed;
      std::size_t column = 0;
      for (const auto& cell : row) {
        std::size_t span = std::max<std::size_t>(cell.col_span, 1);
        placed.push_back({&cell, column, span, split_lines(cell.text)});
        column += span;
      }
      // Fillers share one cell, so a copied Layout would still point at the original's empty_.
      // That cell is padded, so a filler asks for a width of 2.
      for (; column < columns; ++column) placed.push_back({&empty_, column, 1, {""}});
      rows_.push_back(std::move(placed));
    }
    // Widths are fitted once rows_ is complete, since fit_widths() keeps pointers to its elements
    // while it works.
    widths_.assign(columns, 0);
    fit_widths();
  }

  std::string render() const {
    std::string out;
    if (rows_.empty()) return out;
    if (table_.has_top_border) rule(out, nullptr, &rows_.front());
    for (std::size_t r = 0; r < rows_.size(); ++r) {
      if (r > 0 && table_.separate_rows) rule(out, &rows_[r - 1], &rows_[r]);
      content(out, rows_[r]);
    }
    if (table_.has_bottom_border) rule(out, &rows_.back(), nullptr);
    out.pop_back();  // the final line break
    return out;
  }

 private:
  // Single-column cells first; then each spanning cell, narrowest span first, widens its
  // columns evenly (the leftmost take the remainder) when they are too narrow together.
  void fit_widths() {
    std::vector<const PlacedCell*> spanning;
    for (const auto& row : rows_) {
      for (const auto& placed : row) {
        if (placed.span == 1) {
          widths_[placed.first_column] =
              std::max(widths_[placed.first_column], needed_width(placed));
        } else {
          spanning.push_back(&placed);
        }
      }
    }
    // Narrow spans go first so that wider ones count the room already gained and add only what is
    // still lacking. The stable sort keeps equal spans in table order, which fixes who widens
    // first.
    std::stable_sort(spanning.begin(), spanning.end(),
                     [](const PlacedCell* a, const PlacedCell* b) { return a->span < b->span; });
    for (const PlacedCell* placed : spanning) {
      std::size_t available = area_width(*placed);
      std::size_t needed = needed_width(*placed);
      if (needed <= available) continue;
      // Three columns of width 4 offer 14 characters, two inner line positions included. A cell
      // that needs 19 has extra = 5, so the columns grow by 2, 2 and 1 to 6, 6 and 5.
      std::size_t extra = needed - available;
      for (std::size_t i = 0; i < placed->span; ++i) {
        widths_[placed->first_column + i] +=
            extra / placed->span + (i < extra % placed->span ? 1 : 0);
      }
    }
  }

  // The characters between the cell's two vertical lines.
  std::size_t area_width(const PlacedCell& placed) const {
    // A spanning cell also covers the span - 1 positions where column lines would otherwise stand
    // inside it.
    auto first = widths_.begin() + static_cast<std::ptrdiff_t>(placed.first_column);
    return std::accumulate(first, first + static_cast<std::ptrdiff_t>(placed.span),
                           std::size_t{0}) +
           (placed.span - 1);
  }

  // Tells whether a column line runs through the row at the left edge of `column`. A null row,
  // beyond the top or bottom border, has no lines.
  static bool starts_column(const std::vector<PlacedCell>* row, std::size_t column) {
    if (row == nullptr) return false;
    return std::any_of(row->begin(), row->end(),
                       [column](const PlacedCell& p) { return p.first_column == column; });
  }

  // A horizontal rule between two rows; `above` is null for the top border, `below` for the
  // bottom one.
  void rule(std::string& out, const std::vector<PlacedCell>* above,
            const std::vector<PlacedCell>* below) const {
    const TableStyle& s = table_.style;
    out += above == nullptr ? s.top_left : below == nullptr ? s.bottom_left : s.left_join;
    for (std::size_t c = 0; c < widths_.size(); ++c) {
      if (c > 0) {
        bool up = starts_column(above, c);
        bool down = starts_column(below, c);
        // With cells spanning 2 and 1 columns above three single ones, c = 1 starts a cell only
        // below and gets top_join, while c = 2 starts one in both rows and gets cross.
        out += up && down ? s.cross : up ? s.bottom_join : down ? s.top_join : s.horizontal;
      }
      append_repeated(out, s.horizontal, widths_[c]);
    }
    out += above == nullptr ? s.top_right : below == nullptr ? s.bottom_right : s.right_join;
    out += '\n';
  }

  void content(std::string& out, const std::vector<PlacedCell>& row) const {
    // The tallest cell sets the row's height; shorter cells are filled with blank lines
    // underneath.
    std::size_t height = 0;
    for (const auto& placed : row) height = std::max(height, placed.lines.size());
    for (std::size_t line = 0; line < height; ++line) {
      out += table_.style.vertical;
      for (const auto& placed : row) {
        std::string_view text = line < placed.lines.size() ? placed.lines[line] : "";
        std::size_t pad = placed.cell->pad_content ? 1 : 0;
        // Both subtractions are unsigned and cannot wrap, because fit_widths() made room for the
        // padding and the cell's longest line.
        std::size_t room = area_width(placed) - 2 * pad;
        std::size_t gap = room - text_width(text);
        std::size_t left = 0;
        switch (placed.cell->alignment) {
          case CellAlignment::Left: left = 0; break;
          case CellAlignment::Right: left = gap; break;
          // An odd gap leaves its extra space on the right: a gap of 5 puts 2 before the text and
          // 3 after it.
          case CellAlignment::Center: left = gap / 2; break;
        }
        append_repeated(out, " ", pad + left);
        out += text;
        append_repeated(out, " ", gap - left + pad);
        out += table_.style.vertical;
      }
      out += '\n';
    }
  }

  const TextTable& table_;
  TableCell empty_;
  std::vector<std::vector<PlacedCell>> rows_;
  std::vector<std::size_t> widths_;
};

}  // namespace

std::string TextTable::render() const { return Layout(*this).render(); }

}  // namespace npu::base
