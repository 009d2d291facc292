// LIR programs and executions: the small records' forms, the page maps, the collected field
// errors of an execution, and each level refusing the other level's instructions.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/lir/lir_program.h"
#include "tests/support/read_error.h"

namespace npu::container {
namespace {

using ::npu::testing::read_error;

// `text` with its one occurrence of `from` replaced by `to`.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  // Finds the first occurrence only, so a pattern should carry enough of its key to be unique in
  // the text.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  // Replacing at npos would throw; a missing pattern has already failed the test above and leaves
  // the text as it was.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The starting text that the execution tests edit. With no instructions in it, nothing ties it to
// one level, so it also serves as an execution of ir::Operator.
std::string empty_execution_text() {
  return base::to_json_string(LirExecution<ResourceInstruction>{});
}

// Takes entries already joined by ", ", so one call can hold several errors, and its result can
// itself be the error of an outer entry.
std::string named_errors(std::string_view entries) {
  return "NamedFieldErrors(ErrorList { inner: [" + std::string(entries) + "] })";
}

TEST(LirSmallRecordsTest, WriteAndReadTheirForms) {
  EXPECT_EQ(base::to_json_string(LifetimeRange{3, 9}), R"({"begin":3,"end":9})");
  EXPECT_EQ(base::to_json_string(ExecutionDebugInfo{{4, 5}}), R"({"node_indices":[4,5]})");
  // JSON keys are strings, so the integer keys are written in quotes while the values stay
  // numbers.
  EXPECT_EQ(base::to_json_string(IndexedMap{{{0, 64}, {1, 65}}}), R"({"0":64,"1":65})");
  // Keys sort as numbers: 2 comes before 10, although "10" would come before "2" as text.
  EXPECT_EQ(base::debug_string(IndexedMap{{{10, 20}, {2, 5}}}), "IndexedMap({2: 5, 10: 20})");
  // No order between begin and end is required.
  EXPECT_EQ(base::from_json_text<LifetimeRange>(R"({"begin":7,"end":3})").value(),
            (LifetimeRange{7, 3}));
}

TEST(LirSmallRecordsTest, ReadersRefuseMalformedValues) {
  struct Case {
    std::string_view text;
    std::string expected;
  };
  // The second row shows that a missing field does not stop the reading of the next one, and that
  // the unknown key "extra" draws no error. An array is refused as a whole, before any field is
  // looked at.
  const Case lifetimes[] = {
      {R"({"begin":1.5,"end":2})",
       named_errors("NamedFieldError { field: \"begin\", error: UnsupportedConversion }")},
      {R"({"end":-2,"extra":1})",
       named_errors("NamedFieldError { field: \"begin\", error: MissingField }, "
                    "NamedFieldError { field: \"end\", error: OutOfBounds }")},
      {R"([3,9])", "InvalidValue(\"object\")"},
  };
  for (const Case& c : lifetimes) EXPECT_EQ(read_error<LifetimeRange>(c.text), c.expected) << c.text;
  // A key must parse as a number, but a value in quotes is refused even though it holds one.
  const Case maps[] = {
      {R"([])", "InvalidValue(\"map\")"},
      {R"({"x":1})", "InvalidValue(\"key\")"},
      {R"({"1":"2"})", "InvalidValue(\"unsigned integer\")"},
  };
  for (const Case& c : maps) EXPECT_EQ(read_error<IndexedMap>(c.text), c.expected) << c.text;
}

TEST(LirExecutionTest, PageMapsAreWrittenInAscendingOrder) {
  // Both the outer keys (7, 3) and the inner ones (10, 2) are given in descending order, so the
  // sorted output below cannot come from merely keeping the input's order.
  const std::string text = replaced(empty_execution_text(), R"("tensor_to_page_map":{})",
                                    R"("tensor_to_page_map":{"7":{},"3":{"10":20,"2":5}})");
  auto read = base::from_json_text<LirExecution<ResourceInstruction>>(text);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(read->tensor_to_page_map.at(3), (IndexedMap{{{2, 5}, {10, 20}}}));
  // Outer and inner maps are both sorted by number, and the empty map of tensor 7 is kept.
  EXPECT_NE(base::to_json_string(*read).find(R"("tensor_to_page_map":{"3":{"2":5,"10":20},"7":{}})"),
            std::string::npos);
}

TEST(LirExecutionTest, FieldErrorsAreCollectedInFieldOrder) {
  struct Case {
    std::string_view from;
    std::string_view to;
    std::string expected;
  };
  // Each row spoils one key of the empty execution. In the lifetimes row the first range is good
  // and the second lacks its end; the error names the field but not the element's index.
  const Case cases[] = {
      {R"("debug_info":{"node_indices":[]},)", "",
       "NamedFieldError { field: \"debug_info\", error: MissingField }"},
      {R"("tensor_to_page_map":{})", R"("tensor_to_page_map":{"x":{}})",
       "NamedFieldError { field: \"tensor_to_page_map\", error: InvalidValue(\"key\") }"},
      {R"("tensor_to_page_map":{})", R"("tensor_to_page_map":[])",
       "NamedFieldError { field: \"tensor_to_page_map\", error: InvalidValue(\"map\") }"},
      {R"("outputs":[])", R"("outputs":[1,"2"])",
       "NamedFieldError { field: \"outputs\", error: InvalidValue(\"unsigned integer\") }"},
      {R"("lifetimes":[])", R"("lifetimes":[{"begin":1,"end":2},{"begin":1}])",
       "NamedFieldError { field: \"lifetimes\", error: NamedFieldErrors(ErrorList { inner: "
       "[NamedFieldError { field: \"end\", error: MissingField }] }) }"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<LirExecution<ResourceInstruction>>(
                  replaced(empty_execution_text(), c.from, c.to)),
              named_errors(c.expected))
        << c.to;
  }
  // Both faults are reported, the other fields still read.
  std::string both = replaced(empty_execution_text(), R"("debug_info":{"node_indices":[]},)", "");
  // Applied to the result of the first edit, so the text carries both faults.
  both = replaced(both, R"("base_physical_page":0)", R"("base_physical_page":-1)");
  // Read here at the operator level, which shows that the collecting of field errors is the same
  // for both levels.
  EXPECT_EQ(read_error<LirExecution<ir::Operator>>(both),
            named_errors("NamedFieldError { field: \"debug_info\", error: MissingField }, "
                         "NamedFieldError { field: \"base_physical_page\", error: OutOfBounds }"));
}

// A program text whose one execution holds `instruction`.
std::string program_holding(std::string_view instruction) {
  // Built from the inside out: the instruction goes into an execution, then the execution into a
  // program.
  const std::string execution =
      replaced(empty_execution_text(), R"("instructions":[])",
               "\"instructions\":[" + std::string(instruction) + "]");
  // The outer text comes from an empty Lir but is read as a ResourceLir too; only the instruction
  // decides which level accepts it.
  return replaced(base::to_json_string(Lir{}), R"("executions":[])",
                  "\"executions\":[" + execution + "]");
}

TEST(LirProgramTest, EachLevelRefusesTheOtherLevelsInstructions) {
  const std::string resource = program_holding(R"({"Commit":5})");
  const std::string op = program_holding(R"({"name":"n","option":"Noop"})");
  // An instruction's error is wrapped twice on its way out, first under instructions and then
  // under executions.
  auto wrapped = [](std::string_view error) {
    return named_errors(
        "NamedFieldError { field: \"executions\", error: " +
        named_errors("NamedFieldError { field: \"instructions\", error: " + std::string(error) +
                     " }") +
        " }");
  };
  // An operator is read as an object with fields, so {"Commit":5} fails for lacking both name and
  // option.
  EXPECT_EQ(read_error<Lir>(resource),
            wrapped(named_errors("NamedFieldError { field: \"name\", error: MissingField }, "
                                 "NamedFieldError { field: \"option\", error: MissingField }")));
  // A resource instruction is read as a variant, so the operator's object fails on its variant
  // name, with no list of fields.
  EXPECT_EQ(read_error<ResourceLir>(op), wrapped("UnknownEnumVariant"));
  // The same text reads at its own level, so the refusal above is due to the level and not to a
  // badly built text.
  EXPECT_EQ(read_error<ResourceLir>(resource), "<read>");
}

TEST(LirProgramTest, AnEmptyProgramWritesEveryKeyAndReadsBackEqual) {
  const std::string text = base::to_json_string(ResourceLir{});
  // The exact text pins the key order and the wrapper objects, such as "inner" around the tensors.
  EXPECT_EQ(text,
            R"({"tensors":{"inner":{}},"inputs":[],"outputs":[],"dram_weight_tensors":[],)"
            R"("dram_address_map":{"address_map":{}},"executions":[],)"
            R"("external_operators":{"operators":{},"next_operator_index":0}})");
  auto read = base::from_json_text<ResourceLir>(text);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, ResourceLir{});
  // An empty list is still required: dropping its key is an error, not a default.
  EXPECT_EQ(read_error<ResourceLir>(replaced(text, R"("inputs":[],)", "")),
            named_errors("NamedFieldError { field: \"inputs\", error: MissingField }"));
}

}  // namespace
}  // namespace npu::container
