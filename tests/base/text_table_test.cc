#include <gtest/gtest.h>

#include <string>

#include "base/text_table.h"

namespace npu::base {
namespace {

TEST(TextWidth, CountsCharactersNotBytes) {
  EXPECT_EQ(text_width(""), 0u);
  EXPECT_EQ(text_width("gat\u2193"), 4u);
  EXPECT_EQ(text_width("\u250c\u2500\u2510"), 3u);
}

TEST(TextTable, ThinCentredContractionLayout) {
  // Group names over their first column, per-axis cells below, all centred and padded.
  auto centred = [](std::string text) { return TableCell(std::move(text), 1, CellAlignment::Center); };
  TextTable table;
  table.rows = {
      {centred("cluster"), centred("gat\u2193"), centred("")},
      {centred("N_1"), centred("C_1"), centred("C_16")},
      {centred("2"), centred("16"), centred("4")},
  };
  EXPECT_EQ(table.render(),
            "┌─────────┬──────┬──────┐\n"
            "│ cluster │ gat↓ │      │\n"
            "├─────────┼──────┼──────┤\n"
            "│   N_1   │ C_1  │ C_16 │\n"
            "├─────────┼──────┼──────┤\n"
            "│    2    │  16  │  4   │\n"
            "└─────────┴──────┴──────┘");
}

TEST(TextTable, SimpleStyleWithMultiLineCells) {
  // A cell text ending in a line break adds no empty line; inner line breaks do.
  TextTable table;
  table.style = TableStyle::simple();
  table.rows = {
      {"VectorOps", ""},
      {"#0", "%2 = %0 + %1\n"},
      {"#1", "if x {\n}"},
  };
  EXPECT_EQ(table.render(),
            "+-----------+--------------+\n"
            "| VectorOps |              |\n"
            "+-----------+--------------+\n"
            "| #0        | %2 = %0 + %1 |\n"
            "+-----------+--------------+\n"
            "| #1        | if x {       |\n"
            "|           | }            |\n"
            "+-----------+--------------+");
}

TEST(TextTable, SpansJoinsAndShortRows) {
  TextTable table;
  table.rows = {
      {TableCell("wide heading", 2, CellAlignment::Center), "r"},
      {"a", "b", TableCell("x", 1, CellAlignment::Right)},
      {"only"},
  };
  // The spanning cell widens its two columns evenly; joins follow the column lines of the rows
  // on either side of each rule; the short row is completed with empty cells.
  EXPECT_EQ(table.render(),
            "┌──────────────┬───┐\n"
            "│ wide heading │ r │\n"
            "├────────┬─────┼───┤\n"
            "│ a      │ b   │ x │\n"
            "├────────┼─────┼───┤\n"
            "│ only   │     │   │\n"
            "└────────┴─────┴───┘");
}

TEST(TextTable, NestedTableInACentredCellAndSettings) {
  TextTable inner;
  inner.rows = {{"W"}, {"4"}};
  TextTable outer;
  outer.separate_rows = false;
  outer.has_top_border = false;
  outer.rows = {{TableCell(inner.render(), 1, CellAlignment::Center), "tail"}, {"x", "y"}};
  EXPECT_EQ(outer.render(),
            "│ ┌───┐ │ tail │\n"
            "│ │ W │ │      │\n"
            "│ ├───┤ │      │\n"
            "│ │ 4 │ │      │\n"
            "│ └───┘ │      │\n"
            "│ x     │ y    │\n"
            "└───────┴──────┘");
  EXPECT_EQ(TextTable{}.render(), "");
}

}  // namespace
}  // namespace npu::base
