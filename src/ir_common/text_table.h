#pragma once
// A small text-table renderer in the thin single-line box style (┌ ┐ └ ┘ ├ ┤ ┬ ┴ ┼ │ ─): one
// space of padding on each side of a cell, a rule between rows, multi-line cells aligned line
// by line. Widths count code points, so box characters inside cells line up.

#include <string>
#include <vector>

namespace npu::ir_common {

struct TextTable {
  enum class Align { Left, Center };
  std::vector<std::vector<std::string>> rows;
  Align align = Align::Left;

  // The table without a trailing line feed; empty when there are no cells.
  std::string render() const;
};

}  // namespace npu::ir_common
