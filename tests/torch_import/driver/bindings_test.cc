// Reordering a merged graph's inputs and outputs by its bindings to the FX graph: a valid
// binding list holds distinct positions, with gaps where a name has no tensor; anything else is
// refused with the graph left as it was.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "torch_import/driver/bindings.h"

namespace npu::torch_import {
namespace {

using ir_common::TensorIndex;
using Binding = std::optional<std::uint64_t>;

std::vector<TensorIndex> tensor_list(std::initializer_list<std::uint64_t> values) {
  std::vector<TensorIndex> list;
  for (std::uint64_t v : values) list.push_back(TensorIndex{v});
  return list;
}

struct BindingCase {
  const char* what;
  std::vector<TensorIndex> tensors;
  std::vector<Binding> bindings;
  std::vector<TensorIndex> reordered;  // empty when refused
  std::string error;
};

TEST(ReorderByBindings, PermutesOrRefusesEachList) {
  const std::vector<BindingCase> cases = {
      {"swap", tensor_list({7, 9}), {1, 0}, tensor_list({9, 7}), ""},
      {"identity", tensor_list({7, 9}), {0, 1}, tensor_list({7, 9}), ""},
      {"rotation", tensor_list({4, 5, 6}), {2, 0, 1}, tensor_list({5, 6, 4}), ""},
      {"empty", {}, {}, {}, ""},
      {"repeated", tensor_list({7, 9}), {0, 0}, {}, "all binding index should be unique"},
      {"gaps (names without a tensor)", tensor_list({7, 9, 4}), {3, 1, 5}, tensor_list({9, 7, 4}),
       ""},
      {"not bound", tensor_list({7, 9}), {0, std::nullopt}, {},
       "all binding index should be less than 2"},
      {"fewer bindings", tensor_list({4, 5, 6}), {0, 1}, {},
       "number of tensors and binding should be same 3 vs. 2"},
  };
  for (const BindingCase& c : cases) {
    for (const bool on_outputs : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (on_outputs ? " (outputs)" : " (inputs)"));
      ir::Graph graph;
      ImportBindings bindings;
      // The other list is two tensors bound the other way round.
      std::vector<TensorIndex>& list = on_outputs ? graph.outputs : graph.inputs;
      std::vector<TensorIndex>& other = on_outputs ? graph.inputs : graph.outputs;
      list = c.tensors;
      other = tensor_list({1, 2});
      (on_outputs ? bindings.outputs : bindings.inputs) = c.bindings;
      (on_outputs ? bindings.inputs : bindings.outputs) = {1, 0};

      const base::Status status = reorder_by_bindings(graph, bindings);
      if (c.error.empty()) {
        ASSERT_TRUE(status.has_value()) << status.error().to_string();
        EXPECT_EQ(list, c.reordered);
        EXPECT_EQ(other, tensor_list({2, 1}));
      } else {
        ASSERT_FALSE(status.has_value());
        EXPECT_EQ(status.error().message(), c.error);
        EXPECT_EQ(list, c.tensors);
        EXPECT_EQ(other, tensor_list({1, 2}));
      }
    }
  }
}

}  // namespace
}  // namespace npu::torch_import
