// Label widths: a name counts its bytes, an unnamed tensor the bytes of its reference.
#include <gtest/gtest.h>

#include "ir/graph/print/label_width.h"
#include "tests/ir/graph/print/print_fixtures.h"
#include "tests/support/panic_text.h"

namespace npu::ir::print_testing {
namespace {

TEST(PrintLabelWidth, LargestOfStartAndTheLabels) {
  std::vector<TensorLike> tensors(13, plain());
  tensors[0] = named(plain(), "weight");  // six bytes
  tensors[1] = named(plain(), "\xC3\xA4\xC3\xB6");  // two characters, four bytes
  const Graph graph = graph_with(std::move(tensors), {}, {});
  EXPECT_EQ(max_tensor_label_width(graph, 3, tids({0, 12})), 6u);
  EXPECT_EQ(max_tensor_label_width(graph, 3, tids({12})), 3u);  // t12
  EXPECT_EQ(max_tensor_label_width(graph, 9, tids({0, 12})), 9u);
  EXPECT_EQ(max_tensor_label_width(graph, 2, {}), 2u);
  EXPECT_EQ(graph.tensor_label_width(tid(1)), 4u);
  EXPECT_EQ(graph.tensor_label_width(tid(5)), 2u);
  EXPECT_EQ(tensor_label(graph, tid(0)), "weight");
  EXPECT_EQ(tensor_label(graph, tid(12)), "t12");
}

TEST(PrintLabelWidth, AnAbsentTensorStops) {
  const Graph graph = graph_with({plain()}, {}, {});
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)max_tensor_label_width(graph, 0, tids({0, 4})); }),
            "no tensor exists for 4");
}

}  // namespace
}  // namespace npu::ir::print_testing
