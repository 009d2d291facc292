// The stub classes: which names a graph's text uses, nested graphs included, and how they are
// written.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ir/graph/print/boilerplate.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

std::string classes_of(const Graph& graph) {
  ClassNameSet names;
  collect_class_names(graph, names);
  std::string out;
  print_boilerplate_classes(out, names);
  return out;
}

// The class names of the text, in order, without the comment and pass lines.
std::string class_list(const std::string& text) {
  std::string names;
  std::size_t at = 0;
  while ((at = text.find("class ", at)) != std::string::npos) {
    const std::size_t end = text.find(':', at);
    names += (names.empty() ? "" : " ") + text.substr(at + 6, end - at - 6);
    at = end;
  }
  return names;
}

TensorLike labeled_data() {
  using namespace ir_common;
  return with_data(TensorLike::from_shape(TensorShape(LabeledShape{AxisSizeMap{{Axis::Width, 6}}}),
                                          ElementType(ElementKind::Float32)));
}
TensorLike quantized(bool data) {
  TensorLike tensor = plain();
  tensor.element_type = ElementType::quantized(ElementKind::Int8, {{{-1, 1}}, {}});
  return data ? with_data(tensor) : tensor;
}

TEST(PrintBoilerplate, OneAtenOperatorAndOneDataTensorWriteTheWholeBlock) {
  Graph graph = graph_with({labeled_data(), plain()}, {}, {1});
  put(graph, relu(0, 1));
  EXPECT_EQ(classes_of(graph),
            "# Boilerplate classes that exist solely for satisfying the Python linter.\n"
            "class Aten_Relu:\n    pass\n"
            "class BufferedTensor:\n    pass\n"
            "class LabeledShape:\n    pass\n"
            "class f32:\n    pass\n"
            "class Input:\n    pass\n"
            "\n");
  EXPECT_EQ(classes_of(Graph{}),
            "# Boilerplate classes that exist solely for satisfying the Python linter.\n"
            "class Input:\n    pass\n\n");
}

TEST(PrintBoilerplate, NamesCollected) {
  struct Case {
    const char* what;
    std::function<Graph()> build;
    const char* classes;
  };
  const std::vector<Case> cases = {
      {"two operators with one call name give one class",
       [] {
         Graph g = graph_with({plain(), plain(), plain()}, {0}, {2});
         put(g, relu(0, 1));
         put(g, relu(1, 2));
         return g;
       },
       "Aten_Relu Input"},
      {"a call name used only inside a SubGraph, and SubGraph itself",
       [] {
         Graph inner = graph_with({plain(), plain()}, {0}, {1});
         put(inner, kind::Noop{tid(0), tid(1)});
         Graph g = graph_with({plain(), plain()}, {0}, {1});
         put(g, sub_graph(tids({0}), tids({1}), std::move(inner)));
         return g;
       },
       "Noop SubGraph Input"},
      {"a quantized tensor without data adds AxisIndex alone",
       [] { return graph_with({quantized(false)}, {}, {}); }, "AxisIndex Input"},
      {"a quantized tensor with data adds its short name too",
       [] { return graph_with({quantized(true)}, {}, {}); },
       "AxisIndex BufferedTensor UnlabeledShape i8 Input"},
      {"names sort bytewise, upper case first",
       [] {
         return graph_with({with_data(plain()), with_data(TensorLike::from_sizes({1}, ElementType(ElementKind::Bfloat16)))},
                           {}, {});
       },
       "BufferedTensor UnlabeledShape bf16 f32 Input"},
  };
  for (const Case& c : cases) EXPECT_EQ(class_list(classes_of(c.build())), c.classes) << c.what;
}

}  // namespace
}  // namespace npu::ir::print_testing
