// The transpose engine: the defaults of its stored form, the count readers' errors, and the
// flit and I/O width of its printed form by element type.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/support/read_error.h"
#include "tests/tu/commit/commit_fixtures.h"
#include "tu/commit/transpose_engine.h"

namespace npu::tu {
namespace {

using ::npu::testing::JsonTree;
using namespace cu_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;

TransposeEngine te_engine(ElementKind kind) {
  TransposeEngine engine;
  engine.input_shape = cu_in_slice({cu_axis("C", 1, 8)});
  engine.sliced_shape = cu_in_slice({cu_axis("H", 1, 4)});
  engine.output_shape = cu_in_slice({cu_axis("W", 1, 2)});
  engine.element_type = ElementType(kind);
  engine.fetch_in_cols = 3;
  engine.fetch_in_rows = 5;
  engine.fetch_out_rows = 7;
  engine.te_valid_length_multiple = 2;
  return engine;
}

TEST(TransposeEngineRead, DefaultsAndFieldErrors) {
  JsonTree tree = JsonTree::parse(base::to_json_string(te_engine(ElementKind::Float32)));
  tree.erase("context");
  tree.erase("context_id");
  auto document = base::parse_json_text(tree.dump());
  ASSERT_TRUE(document.has_value());
  auto read = TransposeEngine::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->context, ExecutionContext::main(false));
  EXPECT_EQ(read->context_id, ContextId::random());
  JsonTree written = JsonTree::parse(base::to_json_string(*read));
  EXPECT_EQ(written["context"].dump(), R"({"Main":{"dual_channel":false}})");
  EXPECT_EQ(written["context_id"].dump(), R"("Random")");

  tree.erase("sliced_shape");
  tree["fetch_in_cols"] = -1;
  tree["fetch_in_rows"] = 2.5;
  tree["fetch_out_rows"] = "4";
  EXPECT_EQ(::npu::testing::read_error<TransposeEngine>(tree.dump()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"sliced_shape\", "
            "error: MissingField }, NamedFieldError { field: \"fetch_in_cols\", error: "
            "OutOfBounds }, NamedFieldError { field: \"fetch_in_rows\", error: "
            "UnsupportedConversion }, NamedFieldError { field: \"fetch_out_rows\", error: "
            "InvalidValue(\"unsigned integer\") }] })");
}

TEST(TransposeEngineDisplay, FlitAndIoWidthByType) {
  config::ScopedConfigOverride scope(cu_config());
  struct Case {
    ElementKind kind;
    std::string second;
    std::string flit;
  };
  for (const Case& c :
       {Case{ElementKind::Float32, "te_input_length per flit(16) = 2 x 32 EA", "16"},
        Case{ElementKind::RawInt4, "te_input_length per flit(128) = 2 x 64 EA", "128"},
        Case{ElementKind::RawInt9,
             "te_input_length per flit(<error: element type raw_i9 has no bit width>) = 2 x 32 EA",
             "<error: element type raw_i9 has no bit width>"}}) {
    const TransposeEngine engine = te_engine(c.kind);
    EXPECT_EQ(ir_common::to_string(engine),
              "input  [InSlice: [C_1=8]] (8) " + engine.element_type.to_string() + "\n" + c.second +
                  "\nsliced [InSlice: [H_1=4]] (8)\n"
                  "fetch_in_rows(5) x [fetch_out_rows(7)](fetch_in_cols(3)) => fetch_out_rows(7) "
                  "x [fetch_in_rows(5)](flit(" +
                  c.flit + "))\noutput [InSlice: [W_1=2]] (8)\n");
  }
}

TEST(TransposeEngineDisplay, QuantisedInt4CountsLikeRawInt4) {
  config::ScopedConfigOverride scope(cu_config());
  const TransposeEngine engine = te_engine(ElementKind::Int4);
  EXPECT_EQ(engine.te_io(), 64u);
  EXPECT_EQ(*engine.flit(), 128u);
  EXPECT_EQ(te_engine(ElementKind::Float32).te_io(), 32u);
}

TEST(TransposeEngineForms, DebugInDeclarationOrderAndRoundTrip) {
  const TransposeEngine engine = te_engine(ElementKind::Bfloat16);
  const std::string debug = base::debug_string(engine);
  EXPECT_TRUE(debug.starts_with("TransposeEngine { input_shape: ")) << debug;
  EXPECT_LT(debug.find("te_valid_length_multiple: 2"), debug.find("context: Main"));
  const std::string text = base::to_json_string(engine);
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = TransposeEngine::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, engine);
  EXPECT_EQ(base::to_json_string(*read), text);
}

}  // namespace
}  // namespace npu::tu
