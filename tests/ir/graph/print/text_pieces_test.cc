// The printer's small texts: comment and indented lines, tensor tuples, operand texts with their
// origin, and the axis-list text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/graph/print/text_pieces.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

TEST(PrintTextPieces, IndentationOfEveryLine) {
  struct Case {
    const char* text;
    std::uint64_t level;
    const char* comment;
    const char* lines;
  };
  const std::vector<Case> cases = {
      {"a", 0, "# a", "a"},
      {"a\nb", 1, "    # a\n    # b", "    a\n    b"},
      {"a\n", 2, "        # a\n        # ", "        a\n        "},
      {"", 1, "    # ", "    "},
      {"a\n\nb", 0, "# a\n# \n# b", "a\n\nb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(indent_text(c.text, c.level), c.comment) << c.text;
    EXPECT_EQ(indent_lines(c.text, c.level), c.lines) << c.text;
  }
}

TEST(PrintTextPieces, TensorTuplesAndJoinedReferences) {
  EXPECT_EQ(format_tensor_tuple(tids({7})), "t7");
  EXPECT_EQ(format_tensor_tuple(tids({3, 4})), "(t3, t4)");
  EXPECT_EQ(format_tensor_tuple({}), "()");
  EXPECT_EQ(join_tensor_refs(tids({0, 17})), "t0, t17");
  EXPECT_EQ(join_tensor_refs({}), "");
}

TEST(PrintTextPieces, OperandTextsCarryTheOrigin) {
  using ir_common::TensorSource;
  namespace source = ir_common::tensor_source;
  struct Case {
    const char* what;
    TensorSource source;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"unknown origin", TensorSource{source::Unknown{}}, "t3"},
      {"no origin", TensorSource{source::None{}}, "t3"},
      {"one identity", from_nodes(plain(), {"x"}).source, R"x(t3("(x, 0)"))x"},
      {"no identity", TensorSource{source::Some{}}, "t3({})"},
      {"identities in their own order, each quoted", from_nodes(plain(), {"y", "x"}).source,
       R"x(t3({"(x, 0)", "(y, 0)"}))x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(operand_text(tid(3), tensor_source_text(c.source)), c.text) << c.what;
  }
}

TEST(PrintTextPieces, AxisListShowsTagsAndSizesNotStrides) {
  using ir_common::AxisTag;
  using ir_common::TagSizeStride;
  const std::vector<TagSizeStride> two = {{AxisTag::labelled("W"), 4, 1}, {AxisTag::labelled("H"), 8, -4}};
  EXPECT_EQ(axis_list_text(two), "W=4, H=8");
  EXPECT_EQ(axis_list_text(std::span(two).first(1)), "W=4");
  EXPECT_EQ(axis_list_text({}), "");
  const std::vector<TagSizeStride> other_tags = {{AxisTag::none(), 2, 0}, {AxisTag::broadcast(), 1, 0}};
  EXPECT_EQ(axis_list_text(other_tags), "None=2, Broadcast=1");
}

}  // namespace
}  // namespace npu::ir::print_testing
