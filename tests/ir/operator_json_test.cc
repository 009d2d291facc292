// The JSON form of operators and kinds: the exact text, the reader's failures for the documented
// cases, and round trips over every buildable kind and every aten sample.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "aten/samples.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/graph/stored_form.h"
#include "ir/ops/operator.h"
#include "tests/ir/json_errors.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/read_error.h"

namespace npu::ir::testing {
namespace {

using ::npu::testing::read_error;

std::string operator_text(const Operator& op) { return base::to_json_string(op); }

// Parsing the text and converting the parsed value are checked separately, so a failure log shows
// whether the JSON itself or its meaning was refused. This helper is for texts that must read;
// texts expected to be refused go through read_error instead.
Operator read_operator(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto op = Operator::from_value(*value);
  EXPECT_TRUE(op.has_value()) << text << "\n" << base::debug_string(op.error());
  return std::move(op).value();
}

// A nested graph that holds tensors and an operator, so that it reads back as it was written.
Graph nested_graph_with_tensors() {
  SerializedGraph stored;
  // Two tensors are pushed because the inputs, the outputs and the Noop below name exactly two,
  // t(0) and t(1). Adding an operator that names another tensor means raising this count too.
  for (int i = 0; i < 2; ++i) {
    stored.tensors.push(ir_common::TensorLike::from_sizes(
        {4}, ir_common::ElementType(ir_common::ElementKind::Float32)));
  }
  stored.inputs = {t(0)};
  stored.outputs = {t(1)};
  stored.operators.add_operator(Operator{"inner", kind::Noop{t(0), t(1)}});
  return Graph::from_serialized(std::move(stored));
}

// Returns a pointer to the graph held inside the given kind, not to a copy, so writing through it
// changes the kind itself; it must not outlive that kind. Null means the kind is none of the four
// listed. A new kind that holds a graph needs a line here, or the round trip below runs on the
// graph its sample came with.
Graph* nested_graph_of(OperatorKind& kind) {
  if (auto* k = kind.get_if<kind::SubGraph>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::Repeat>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatedContraction>()) return &k->inner.get();
  if (auto* k = kind.get_if<kind::RepeatOverSplit>()) return &k->inner.get();
  return nullptr;
}

TEST(OperatorJson, NoopIsWrittenCompactlyAndReadsBackInAnyKeyOrder) {
  const Operator op{"a", kind::Noop{t(1), t(2)}};
  const std::string text = operator_text(op);
  // The whole text is compared, so field order and the absence of spaces are part of what is fixed
  // here, not just the values.
  EXPECT_EQ(text, R"({"name":"a","option":{"Noop":{"input":1,"output":2}}})");
  EXPECT_EQ(read_operator(text), op);
  EXPECT_EQ(read_operator(R"({"option":{"Noop":{"output":2,"input":1}},"name":"a"})"), op);
  // Unknown keys are skipped at three levels: "x" beside the name, "Other" beside the kind and "y"
  // among the kind's fields. "Other" comes first in the text but is no kind's name, so it does not
  // compete with "Noop".
  EXPECT_EQ(read_operator(R"({"x":0,"name":"a","option":{"Other":1,"Noop":{"input":1,"output":2,"y":[]}}})"), op);
}

TEST(OperatorJson, KindReaderFailures) {
  struct Case {
    const char* text;
    std::string error;
  };
  const std::string noop_missing_output = field_errors({{"output", "MissingField"}});
  // "<read>" is the expected result where the text is accepted. Names match case exactly: the bare
  // string "Noop" is known but lacks its content, while "noop" is unknown. Numbers are strict for
  // integer fields: 1.0 is refused although it is whole, -1 is out of bounds, and an axis may be
  // 255 but not 256. Failures of an object's fields are gathered rather than stopping at the
  // first, so the empty BcqLinear reports five, and a failure inside a nested object sits under
  // the name of the field that holds it.
  const Case cases[] = {
      {R"("Noop")", "MissingEnumVariantContent"},
      {R"("noop")", "UnknownEnumVariant"},
      {R"({})", "UnknownEnumVariant"},
      {R"({"noop":{"input":1,"output":2}})", "UnknownEnumVariant"},
      {"null", invalid("enum variant")},
      {"7", invalid("enum variant")},
      {"true", invalid("enum variant")},
      {"[]", invalid("enum variant")},
      {R"({"Noop":[]})", invalid("object")},
      {R"({"Noop":{"input":1}})", noop_missing_output},
      // The first catalogue name present decides; "Lower" comes after "Noop" and is not read.
      {R"({"Lower":[],"Noop":{"input":1,"output":2}})", "<read>"},
      {R"({"Noop":{"input":1,"output":2},"Lower":{"input":"x"}})", "<read>"},
      {R"({"Noop":{"input":1.0,"output":2}})", field_errors({{"input", "UnsupportedConversion"}})},
      {R"({"Noop":{"input":-1,"output":2}})", field_errors({{"input", "OutOfBounds"}})},
      {R"({"Noop":{"input":"1","output":2}})", field_errors({{"input", invalid("unsigned integer")}})},
      {R"({"Concatenation":{"inputs":[1],"output":2,"axis":255}})", "<read>"},
      {R"({"Concatenation":{"inputs":[1],"output":2,"axis":256}})", field_errors({{"axis", "OutOfBounds"}})},
      // A list stops at its first bad element and does not say which.
      {R"({"Concatenation":{"inputs":[1,"2",-1],"output":2,"axis":0}})",
       field_errors({{"inputs", invalid("unsigned integer")}})},
      // A pair reads its first two elements and needs both.
      {R"({"TensorDmaGather":{"input":1,"indices":2,"sparsity":null,"output":3,"axis":0,"tensor_sparsity":null,"sparsity_tactic":null,"sparse_axis_size_stride":[6,-3,9]}})",
       "<read>"},
      {R"({"TensorDmaGather":{"input":1,"indices":2,"sparsity":null,"output":3,"axis":0,"tensor_sparsity":null,"sparsity_tactic":null,"sparse_axis_size_stride":[6]}})",
       field_errors({{"sparse_axis_size_stride", invalid("an array of length 2")}})},
      {R"({"LowLevelMask":{"input":1,"output":2,"ranges_per_cluster":[[0,5],[5]],"pad_value":"Min"}})",
       field_errors({{"ranges_per_cluster", invalid("an array of length 2")}})},
      // An optional field may hold null but must be present.
      {R"({"Gather":{"input":1,"indices":2,"output":3,"axis":0,"sparsity":null}})", "<read>"},
      {R"({"Gather":{"input":1,"indices":2,"output":3,"axis":0}})", field_errors({{"sparsity", "MissingField"}})},
      {R"({"BcqLinear":{}})",
       field_errors({{"input", "MissingField"},
                     {"binary_weight", "MissingField"},
                     {"weight", "MissingField"},
                     {"bias", "MissingField"},
                     {"output", "MissingField"}})},
      {R"({"LowLevelTrim":{"input":1,"output":2,"axis":"Dummy","valid_size":3,"mask_value":null}})",
       field_errors({{"mask_value", invalid("number")}})},
      {R"({"HaloExchange":{"input":1,"output":2,"lowered_slide":{"frame_per_partition":1,"stride":1,"dilation":1,"rpad":0},"original_axis_size":4}})",
       field_errors({{"lowered_slide", field_errors({{"window", "MissingField"}, {"lpad", "MissingField"}})}})},
      {R"({"CorvaneCommandSpec":{"trf_mode":null,"inner":{"Noop":{"input":1,"output":2}}}})", "<read>"},
      {R"({"CorvaneCommandSpec":{"trf_mode":"Half","inner":"Noop"}})",
       field_errors({{"trf_mode", "UnknownEnumVariant"}, {"inner", "MissingEnumVariantContent"}})},
      {R"({"SyncCommand":{"input":1,"output":2,"command":{"Recv":"CoreCluster"},"buffer_type":"Spm"}})", "<read>"},
      {R"({"SyncCommand":{"input":1,"output":2,"command":"Send","buffer_type":"Spm"}})",
       field_errors({{"command", "MissingEnumVariantContent"}})},
      {R"({"CorvaneCommand":{}})", field_errors({{"inner", "MissingField"},
                                                  {"context", "MissingField"},
                                                  {"outputs", "MissingField"}})},
      {R"({"TacticKernel":{"inputs":[1],"output":2}})", field_errors({{"inner", "MissingField"}})},
      {R"({"TensorKernel":{"inputs":[1],"output":2}})", field_errors({{"inner", "MissingField"}})},
      {R"({"TensorKernel":{"inputs":[1],"output":2,"inner":{"reads":[],"ein_ops":null,"write":{}}}})",
       field_errors({{"inner", field_errors({{"vector_ops", "MissingField"},
                                             {"write", field_errors({{"input", "MissingField"},
                                                                     {"output", "MissingField"}})}})}})},
  };
  // The check is non-fatal, so one wrong case does not hide the ones after it; the text is printed
  // because the cases have no names.
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<OperatorKind>(c.text), c.error) << c.text;
  }
}

TEST(OperatorJson, OperatorReaderNestsTheKindsFailures) {
  struct Case {
    const char* text;
    std::string error;
  };
  // A bad field does not end the reading: with the name given as 5 and no option, both failures
  // are reported. The kind's own failure is kept whole under "option", so a Noop without its
  // output gives two levels of field errors.
  const Case cases[] = {
      {"[]", invalid("object")},
      {R"({"name":5})", field_errors({{"name", invalid("string")}, {"option", "MissingField"}})},
      {R"({"name":"a","option":{"Noop":{"input":1}}})",
       field_errors({{"option", field_errors({{"output", "MissingField"}})}})},
      {R"({"name":"a","option":"Noop"})", field_errors({{"option", "MissingEnumVariantContent"}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<Operator>(c.text), c.error) << c.text;
  }
}

TEST(OperatorJson, FirstPresentNameDecidesWhateverTheTextOrder) {
  for (const char* text : {R"({"Lower":{"input":5,"output":6},"Noop":{"input":1,"output":2}})",
                           R"({"Noop":{"input":1,"output":2},"Lower":{"input":5,"output":6}})"}) {
    // Doubled braces are literal braces to fmt, and the single pair takes the kind's text. Braces
    // inside that text are not interpreted, since it is an argument and not part of the format.
    EXPECT_EQ(read_operator(fmt::format(R"({{"name":"n","option":{}}})", text)),
              (Operator{"n", kind::Noop{t(1), t(2)}}))
        << text;
  }
}

TEST(OperatorJson, MaskValueNumbersAndNonFiniteValues) {
  const Operator nan{"m", kind::LowLevelTrim{t(1), t(2), ir_common::AxisTag::dummy(), 3,
                                             std::numeric_limits<float>::quiet_NaN()}};
  // JSON has no NaN, so the writer puts null in its place. The reader wants a number there and
  // refuses it, which means an operator with a NaN mask can be written but not read back.
  const std::string text = operator_text(nan);
  EXPECT_NE(text.find(R"("mask_value":null)"), std::string::npos) << text;
  EXPECT_EQ(read_error<Operator>(text),
            field_errors({{"option", field_errors({{"mask_value", invalid("number")}})}}));

  // A whole number without a decimal point is accepted for a float field, although the integer
  // fields refuse 1.0. Three is exact as a float, so plain equality is enough below.
  const Operator three = read_operator(
      R"({"name":"m","option":{"LowLevelTrim":{"input":1,"output":2,"axis":"Dummy","valid_size":3,"mask_value":3}}})");
  EXPECT_EQ(three.option.get_if<kind::LowLevelTrim>()->mask_value, 3.0f);
}

TEST(OperatorJson, EveryReadableKindRoundTrips) {
  // The kinds whose samples cannot be read back, with the field named: an infinite read_ratio
  // (written as null).
  const std::map<std::string_view, std::string_view> refused = {
      {"DmaCommandGather", "read_ratio"}};
  std::size_t read_back = 0;
  // The kind is taken by value because the next step overwrites its nested graph; the sample list
  // stays as it was.
  for (OperatorKind kind : buildable_kind_samples()) {
    if (Graph* nested = nested_graph_of(kind)) *nested = nested_graph_with_tensors();
    // The quotes around the kind's name make every round trip pass through string escaping: for
    // Noop the name is op "Noop", and its quotes must be escaped in the text and restored by the
    // reader.
    const Operator op{"op \"" + std::string(kind.name()) + "\"", kind};
    const std::string text = operator_text(op);
    auto value = base::parse_json_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    auto read = Operator::from_value(*value);
    // A refused kind has to fail, and the failure has to mention the expected field, so being
    // refused for some other reason does not pass. Skipping the rest keeps it out of the count.
    if (auto named = refused.find(kind.name()); named != refused.end()) {
      ASSERT_TRUE(read.is_error()) << text;
      EXPECT_NE(base::debug_string(read.error()).find(named->second), std::string::npos);
      continue;
    }
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    EXPECT_EQ(*read, op) << text;
    // Writing the operator again must give the same text, which also catches a difference that
    // operator equality might not look at.
    EXPECT_EQ(operator_text(*read), text);
    ++read_back;
  }
  // Holds only if each name in the refused map matched exactly one sample. A misspelt or outdated
  // name would match none and leave the count one too high.
  EXPECT_EQ(read_back, buildable_kind_samples().size() - refused.size());
}

TEST(OperatorJson, EveryAtenSampleRoundTrips) {
  for (const aten::Aten& sample : aten::aten_samples()) {
    // Only the aten payload varies; the operator's name and its single input and output stay
    // fixed, so a failing case points at the sample.
    const Operator op{"aten", kind::Aten{{t(1)}, {t(2)}, sample}};
    const std::string text = operator_text(op);
    EXPECT_EQ(read_operator(text), op) << text;
  }
}

}  // namespace
}  // namespace npu::ir::testing
