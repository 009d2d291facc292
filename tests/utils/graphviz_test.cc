#include <gtest/gtest.h>

#include "utils/graphviz.h"

namespace npu::utils {
namespace {

TEST(EscapeHtml, ReplacesMarkupCharactersOnce) {
  EXPECT_EQ(escape_html("a<b>c&d\ne\"f'g"), "a&lt;b&gt;c&amp;d<BR ALIGN='left'/>e\"f'g");
  EXPECT_EQ(escape_html("&lt;"), "&amp;lt;");
  EXPECT_EQ(escape_html(""), "");
}

TEST(GraphvizNode, PrintsAPlainTextNode) {
  EXPECT_EQ(to_string(GraphvizNode{"op3", "<<B>x</B>>"}),
            "op3 [label=<<B>x</B>> shape=\"plaintext\"];\n");
}

}  // namespace
}  // namespace npu::utils
