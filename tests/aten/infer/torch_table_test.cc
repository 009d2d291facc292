// The output-shape inference agrees with the sizes PyTorch computes, row by row, over the table
// gen_torch_shapes.py draws (convolutions, pools, matrix products, padding, broadcasting, views,
// expands, permutes, transposes, squeezes, slices, cats, splits, advanced indexing, aranges, and
// every remaining variant: reductions, normalisations, embeddings, resampling, padding, ...).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_value.h"
#include "tests/aten/infer/infer_fixtures.h"
#include "tests/aten/torch_table.h"

namespace npu::aten {
namespace {

TEST(AtenInferTorchTable, EveryRowAgrees) {
  auto document = testing::read_torch_table(NPU_ATEN_SHAPE_TABLE);
  ASSERT_TRUE(document.has_value()) << document.error().message();
  const base::JsonValue* rows = document->root().find("rows");
  ASSERT_NE(rows, nullptr);
  ASSERT_GE(rows->size(), 1200u);
  for (const base::JsonValue& row : rows->elements()) {
    const base::JsonValue* aten_json = row.find("aten");
    const base::JsonValue* inputs_json = row.find("inputs");
    const base::JsonValue* outputs_json = row.find("outputs");
    ASSERT_TRUE(aten_json != nullptr && inputs_json != nullptr && outputs_json != nullptr);
    auto aten = base::from_value<Aten>(*aten_json);
    auto inputs = base::from_value<testing::SizesList>(*inputs_json);
    auto outputs = base::from_value<testing::SizesList>(*outputs_json);
    ASSERT_TRUE(aten.has_value() && inputs.has_value() && outputs.has_value());
    testing::SizesList tensors;
    if (const base::JsonValue* tensors_json = row.find("tensors")) {
      auto read = base::from_value<testing::SizesList>(*tensors_json);
      ASSERT_TRUE(read.has_value());
      tensors = std::move(*read);
    }
    SCOPED_TRACE(fmt::format("{} on {} and {}", base::dbg(*aten), base::dbg(*inputs), base::dbg(tensors)));
    auto inferred = testing::infer_from_sizes(*aten, *inputs, tensors);
    ASSERT_TRUE(inferred.has_value()) << inferred.error().message();
    EXPECT_EQ(*inferred, *outputs);
  }
}

}  // namespace
}  // namespace npu::aten
