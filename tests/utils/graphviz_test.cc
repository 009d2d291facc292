/*
 * Checks the text helpers for Graphviz output: HTML escaping, tables as HTML labels and single
 * node statements.
 */
#include <gtest/gtest.h>

#include "utils/graphviz.h"

namespace npu::utils {
namespace {

TEST(EscapeHtml, ReplacesMarkupCharactersOnce) {
  EXPECT_EQ(escape_html("a<b>c&d\ne\"f'g"), "a&lt;b&gt;c&amp;d<BR ALIGN='left'/>e\"f'g");
  // An ampersand is escaped even where it already begins an entity, so escaping a text twice
  // changes it again.
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
  EXPECT_EQ(escape_html(""), "");
}

TEST(TableToHtml, RendersRowsAndCellsWithTheirAlignment) {
  base::TextTable table;
  table.rows.push_back({base::TableCell("x<1"),
                        base::TableCell("y", 2, base::CellAlignment::Center)});
  table.rows.push_back({base::TableCell("z", 1, base::CellAlignment::Right)});
  EXPECT_EQ(table_to_html(table),
            "<TABLE BORDER='0' CELLBORDER='1' CELLSPACING='0'><TR>\n"
            "<TD ALIGN='left'>x&lt;1</TD>\n<TD ALIGN='center'>y</TD>\n</TR>\n"
            "<TR>\n<TD ALIGN='right'>z</TD>\n</TR>\n</TABLE>");
  EXPECT_EQ(table_to_html(base::TextTable{}),
            "<TABLE BORDER='0' CELLBORDER='1' CELLSPACING='0'></TABLE>");
}

TEST(GraphvizNode, PrintsAPlainTextNode) {
  // The label goes in unquoted and unescaped, since its outer angle brackets mark an HTML label;
  // callers must escape the text inside beforehand.
  EXPECT_EQ(to_string(GraphvizNode{"op3", "<<B>x</B>>"}),
            "op3 [label=<<B>x</B>> shape=\"plaintext\"];\n");
}

}  // namespace
}  // namespace npu::utils
