// Tactic kernels in their printed, debug and JSON forms, and the TacticKernel operator: its
// display, JSON round trip, no-op rule and detail table.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "ir_common/tensor/map.h"
#include "tests/ir/ops/tactic/tactic_kernel_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::ElementKind;
using ir_common::TensorIndex;
using kernel_fixtures::kernel_read;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using tactic_fixtures::kernel_of;
using tactic_fixtures::plain_kernel;
using tactic_fixtures::sparse;
using tactic_fixtures::tactic;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::descriptor;
using tensor_kernel_fixtures::et;
using tensor_kernel_fixtures::quantized_int8;
using tensor_kernel_fixtures::square_program;

// Wraps a tactic kernel as an operator with input tensor 1 and output tensor 2, which the operator
// tests then display, write as JSON, ask whether it is a no-op and draw as a graph node. The other
// tests work on the kernel alone, in its printed, debug and JSON forms. Expected texts are mostly
// assembled from the forms of the inner tensor kernel, so they pin what the tactic layer adds and
// not how a tensor kernel looks.
OperatorKind tactic_operator(TacticKernel kernel) {
  return OperatorKind(kind::TacticKernel{{TensorIndex{1}}, TensorIndex{2}, std::move(kernel)});
}

TEST(TacticKernelForms, PrintedForms) {
  const TacticKernel bare = tactic(plain_kernel(), TacticKind::TensorOperation);
  ir_common::SparseAxisMap strided = sparse({"C"});
  // The fixture gives stride 1. Setting 4 makes the stride visible in the printed form as s/4,
  // while the valid length does not appear there.
  strided.inner[0].second.stride = 4;
  const TacticKernel with_sparse = tactic(plain_kernel(), TacticKind::Elementwise, strided);
  // With an empty sparse map the whole sparse_axes line is left out, not printed as an empty list.
  EXPECT_EQ(fmt::format("{}", bare), "kind: TensorOperation\n");
  EXPECT_EQ(fmt::format("{}", with_sparse), "kind: Elementwise\nsparse_axes: [C: s/4]\n");
  // The alternate form is the plain form followed by the rendered table of the inner kernel.
  std::string alternate;
  display_alternate(alternate, with_sparse);
  EXPECT_EQ(alternate,
            "kind: Elementwise\nsparse_axes: [C: s/4]\n" + with_sparse.inner.to_table().render());

  std::string shown;
  display(shown, tactic_operator(with_sparse));
  // The operator uses the kernel's plain form, so no table follows, and the kernel's first line
  // lands directly after the inner label.
  EXPECT_EQ(shown, "TacticKernel\ninner: kind: Elementwise\nsparse_axes: [C: s/4]\n");
}

TEST(TacticKernelForms, DebugForms) {
  const TacticKernel kernel = tactic(TensorKernel{}, TacticKind::ReduceByVe, sparse({"C"}));
  // An empty tensor kernel keeps the text small, and its debug form is computed so that only the
  // wrapper is spelled out.
  const std::string inner = base::debug_string(TensorKernel{});
  EXPECT_EQ(base::debug_string(kernel),
            "TacticKernel { inner: " + inner +
                ", kind: ReduceByVe, sparse_axes: SparseAxisMap { inner: [(AxisTagLabel { inner: "
                "\"C\" }, SparseAxis { symbol: SparseAxisSymbol { inner: \"s\" }, valid_length: 4, "
                "stride: 1 })] } }");
  // Gathered into one vector so that a single comparison covers the five kinds and a mismatch
  // prints the whole list.
  std::vector<std::string> kinds;
  for (TacticKind k : {TacticKind::EinsumByDpe, TacticKind::ReduceByVe, TacticKind::Interleaving,
                       TacticKind::Elementwise, TacticKind::TensorOperation}) {
    kinds.push_back(base::debug_string(k));
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"EinsumByDpe", "ReduceByVe", "Interleaving",
                                             "Elementwise", "TensorOperation"}));
  EXPECT_EQ(base::debug_string(tactic_operator(kernel)),
            "TacticKernel { inputs: [TensorIndex(1)], output: TensorIndex(2), inner: " +
                base::debug_string(kernel) + " }");
}

TEST(TacticKernelJson, RoundTripAndForm) {
  TensorKernel program = plain_kernel();
  // A vector program is added so that the round trip also covers a kernel whose optional program
  // is present.
  program.vector_ops = square_program();
  const TacticKernel kernel = tactic(program, TacticKind::ReduceByVe, sparse({"C", "W"}));
  const std::string text = base::to_json_string(kernel);
  // The sparse map is written as an array of key and value pairs, not as an object keyed by label,
  // and the pairs keep their insertion order, C before W.
  EXPECT_EQ(text, R"({"inner":)" + base::to_json_string(kernel.inner) +
                      R"(,"kind":"ReduceByVe","sparse_axes":{"inner":[[{"inner":"C"},)"
                      R"({"symbol":{"inner":"s"},"valid_length":4,"stride":1}],[{"inner":"W"},)"
                      R"({"symbol":{"inner":"s"},"valid_length":4,"stride":1}]]}})");
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = TacticKernel::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, kernel);
}

TEST(TacticKernelJson, KindReader) {
  // A valid inner kernel, so that in the documents built from it the kind is the only field that
  // can be refused.
  const std::string inner = base::to_json_string(TensorKernel{});
  // Pastes its argument into the document as raw JSON. A kind given as a string therefore needs
  // its own quotes, and objects or numbers can be tried the same way.
  auto with_kind = [&](const std::string& kind) {
    return kernel_read<TacticKernel>(R"({"inner":)" + inner + R"(,"kind":)" + kind +
                                     R"(,"sparse_axes":{"inner":[]}})");
  };
  auto kind_error = [](const std::string& error) {
    return kernel_fixtures::one_field_error("kind", error);
  };
  EXPECT_EQ(with_kind(R"("Elementwise")"),
            base::debug_string(tactic(TensorKernel{}, TacticKind::Elementwise)));
  // Variant names are matched with their case, so a lower-case first letter makes the name
  // unknown.
  EXPECT_EQ(with_kind(R"("elementwise")"), kind_error("UnknownEnumVariant"));
  // A kind may also be an object whose key names the variant. With two keys the second one,
  // EinsumByDpe, is the result, and neither the value 1 nor null is refused.
  EXPECT_EQ(with_kind(R"({"ReduceByVe":1,"EinsumByDpe":null})"),
            base::debug_string(tactic(TensorKernel{}, TacticKind::EinsumByDpe)));
  EXPECT_EQ(with_kind(R"({"Other":1})"), kind_error("UnknownEnumVariant"));
  // A number is neither a name nor an object, so it is reported as an invalid value and not as an
  // unknown variant.
  EXPECT_EQ(with_kind("3"), kind_error("InvalidValue(\"enum variant\")"));
  // The reader does not stop at the first missing field: inner and sparse_axes are both listed in
  // one error, and kind, which is present, is not.
  EXPECT_EQ(kernel_read<TacticKernel>(R"({"kind":"Elementwise"})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"inner\", error: "
            "MissingField }, NamedFieldError { field: \"sparse_axes\", error: MissingField }] })");
}

TEST(TacticKernelOperator, WritesAndReadsBack) {
  const Operator op{
      "tactic", tactic_operator(tactic(plain_kernel(), TacticKind::Elementwise, sparse({"W"})))};
  const std::string text = base::to_json_string(op);
  // The key inner appears twice because the operator's inner is the tactic kernel, whose own inner
  // is the tensor kernel. Tensor indexes are written as bare numbers.
  EXPECT_NE(text.find(R"({"TacticKernel":{"inputs":[1],"output":2,"inner":{"inner":)"),
            std::string::npos)
      << text;
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = Operator::from_value(*document);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, op);
}

// A TensorOperation that reads an Int8 [W=4] tensor and writes it from Int32: the read tensor
// already is the output.
TensorKernel narrowing_copy() {
  // One descriptor serves as both the read's input and the write's output, so shape and element
  // type are equal by construction.
  const TensorDescriptor int8 = descriptor(ls_shape({{"W", 4}}), quantized_int8(-1, 1));
  TensorKernel kernel;
  kernel.reads = {Read{int8, {}, {}, {}, {}, {}}};
  // The write's input is 32 bits wide against 8 for the tensor that is read, which makes the write
  // a narrowing one.
  kernel.write = Write{descriptor(ls_shape({{"W", 4}}), et(ElementKind::RawInt32)), int8};
  return kernel;
}

TEST(TacticKernelOperator, NoopRule) {
  // Each changed row starts from a fresh copy of the kernel that is a no-op, so its different
  // answer can only come from the change it makes.
  auto changed = [](auto change) {
    TensorKernel kernel = narrowing_copy();
    change(kernel);
    return kernel;
  };
  // The expected text is true, false or an error message, which lets one column cover the three
  // outcomes.
  struct Case {
    const char* what;
    TacticKernel kernel;
    std::string expected;
  };
  const TacticKind op = TacticKind::TensorOperation;
  const std::vector<Case> cases = {
      {"plain read of the output, narrower than the write input", tactic(narrowing_copy(), op),
       "true"},
      {"another tactic", tactic(narrowing_copy(), TacticKind::Elementwise), "false"},
      {"padded read",
       tactic(changed([](TensorKernel& k) {
                k.reads[0].paddings = {{ls_tag("W"), 1, 0, {}}};
              }),
              op),
       "false"},
      {"tiled read",
       tactic(changed([](TensorKernel& k) {
                k.reads[0].tiles = {{ls_tag("N"), 2}};
              }),
              op),
       "false"},
      {"zero point subtracted",
       tactic(
           changed([](TensorKernel& k) { k.reads[0].subtraction.value = subtraction::Single{1}; }),
           op),
       "false"},
      {"read shape other than the output",
       tactic(changed([](TensorKernel& k) {
                // Two positions of W are read where the output has four, while the element types
                // still agree.
                k.reads[0].input.shape = ls_shape({{"W", 2}});
              }),
              op),
       "false"},
      {"Float32 output from an Int32 write input",
       tactic(changed([](TensorKernel& k) {
                // Both ends change together, so the tensor read still equals the output and the
                // answer turns on the write from Int32 to Float32.
                k.reads[0].input.element_type = et(ElementKind::Float32);
                k.write.output.element_type = et(ElementKind::Float32);
              }),
              op),
       "false"},
      {"no reads", tactic(changed([](TensorKernel& k) { k.reads.clear(); }), op), "false"},
      {"a 9-bit type has no width to compare",
       tactic(changed([](TensorKernel& k) {
                // Again both ends change together, so the shapes and types match and the rule gets
                // as far as comparing widths. There it returns an error, not false.
                k.reads[0].input.element_type = et(ElementKind::RawInt9);
                k.write.output.element_type = et(ElementKind::RawInt9);
              }),
              op),
       "raw_i9 has no bit width to compare element widths by"},
  };
  // Left empty although the operator names tensors 1 and 2: the rows here get their answers from
  // the kernel's own descriptors.
  const ir_common::TensorLikeMap no_tensors;
  for (const Case& c : cases) {
    auto noop = tactic_operator(c.kernel).is_noop(no_tensors);
    // The error case is told apart first, so a failure shows its message and cannot pass for a
    // plain false.
    EXPECT_EQ(noop.has_value() ? (*noop ? "true" : "false") : noop.error().message(), c.expected)
        << c.what;
  }
}

TEST(TacticKernelOperator, NodeShowsTheKernelTable) {
  const TacticKernel kernel = tactic(plain_kernel(), TacticKind::TensorOperation);
  const OperatorKind op = tactic_operator(kernel);
  const std::vector<base::TextTable> tables = op.detail_tables();
  // Stops the test unless there is exactly one table, since the next line indexes it.
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].render(), kernel.inner.to_table().render());
  std::string node;
  Operator{"t", op}.write_graphviz_node(node, OperatorIndex{0}, 0, "g_operator0");
  EXPECT_NE(node.find("INPUT[0]"), std::string::npos) << node;
}

}  // namespace
}  // namespace npu::ir
