// Execution contexts and context ids: channel counts, the readers' accepted and
// refused stored forms, and the written, debug and text forms.
#include "tu/common/context.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"

namespace npu::tu {
namespace {

template <class T>
std::string read_as_debug(std::string_view text) {
  auto document = base::parse_json_text(text);
  EXPECT_TRUE(document.has_value()) << text;
  auto read = T::from_value(*document);
  return read.has_value() ? base::debug_string(*read) : "error";
}

TEST(ExecutionContext, CountsChannels) {
  EXPECT_EQ(ExecutionContext::sub().num_channels(), 1u);
  EXPECT_EQ(ExecutionContext::main(false).num_channels(), 1u);
  EXPECT_EQ(ExecutionContext::main(true).num_channels(), 2u);
}

struct ReadCase {
  const char *text;
  std::string expected;  // the value's debug form, or the error's
};

TEST(ExecutionContext, ReadsItsStoredForm) {
  const ReadCase cases[] = {
      {R"("Sub")", "Sub"},
      {R"({"Main": {"dual_channel": true}, "Sub": null})", "Main { dual_channel: true }"},
      {R"({"Sub": null, "Main": {"dual_channel": false}})", "Main { dual_channel: false }"},
      {R"({"Sub": 5})", "Sub"},
  };
  for (const ReadCase &c : cases)
    EXPECT_EQ(read_as_debug<ExecutionContext>(c.text), c.expected) << c.text;
}

TEST(ExecutionContext, RefusesBrokenStoredForms) {
  const ReadCase cases[] = {
      {R"("Main")", "MissingEnumVariantContent"},
      {R"("Other")", "UnknownEnumVariant"},
      {R"({"Other": 1})", "UnknownEnumVariant"},
      {R"(3)", "InvalidValue(\"enum variant\")"},
      {R"({"Main": true})", "InvalidValue(\"object\")"},
      {R"({"Main": {}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
       "\"dual_channel\", error: MissingField }] })"},
      {R"({"Main": {"dual_channel": 1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
       "\"dual_channel\", error: InvalidValue(\"bool\") }] })"},
  };
  for (const ReadCase &c : cases) {
    EXPECT_EQ(::npu::testing::read_error<ExecutionContext>(c.text), c.expected) << c.text;
  }
}

TEST(ContextId, ReadsItsStoredForm) {
  const ReadCase cases[] = {
      {R"("Random")", "Random"},
      {R"({"Random": 1, "Id": {"inner": 2}})", "Random"},
      {R"({"Id": {"inner": 0}})", "Id { inner: 0 }"},
      {R"({"Id": {"inner": 18446744073709551615}})", "Id { inner: 18446744073709551615 }"},
  };
  for (const ReadCase &c : cases) EXPECT_EQ(read_as_debug<ContextId>(c.text), c.expected) << c.text;
}

TEST(ContextId, RefusesBrokenStoredForms) {
  const ReadCase cases[] = {
      {R"("Id")", "MissingEnumVariantContent"},
      {R"({"Id": 3})", "InvalidValue(\"object\")"},
      {R"({"Id": {"inner": -1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
       "\"inner\", error: OutOfBounds }] })"},
      {R"({"Id": {"inner": 1.5}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
       "\"inner\", error: UnsupportedConversion }] })"},
      {R"({"Id": {"inner": "2"}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
       "\"inner\", error: InvalidValue(\"unsigned integer\") }] })"},
      {R"({"Id": {}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError "
       "{ field: \"inner\", error: MissingField }] })"},
      {R"([])", "InvalidValue(\"enum variant\")"},
  };
  for (const ReadCase &c : cases) {
    EXPECT_EQ(::npu::testing::read_error<ContextId>(c.text), c.expected) << c.text;
  }
}

TEST(Contexts, PrintAndWriteEveryVariant) {
  struct FormCase {
    std::string text, debug, json;
  };
  const FormCase contexts[] = {
      {ir_common::to_string(ExecutionContext::sub()), base::debug_string(ExecutionContext::sub()),
       base::to_json_string(ExecutionContext::sub())},
      {fmt::format("{}", ExecutionContext::main(true)),
       base::debug_string(ExecutionContext::main(true)),
       base::to_json_string(ExecutionContext::main(true))},
      {fmt::format("{}", ExecutionContext::main(false)),
       base::debug_string(ExecutionContext::main(false)),
       base::to_json_string(ExecutionContext::main(false))},
      {fmt::format("{}", ContextId::random()), base::debug_string(ContextId::random()),
       base::to_json_string(ContextId::random())},
      {fmt::format("{}", ContextId::id(3)), base::debug_string(ContextId::id(3)),
       base::to_json_string(ContextId::id(3))},
      {fmt::format("{}", ContextId::id(0)), base::debug_string(ContextId::id(0)),
       base::to_json_string(ContextId::id(0))},
  };
  const FormCase expected[] = {
      {"Sub", "Sub", R"("Sub")"},
      {"Main dual:true", "Main { dual_channel: true }", R"({"Main":{"dual_channel":true}})"},
      {"Main dual:false", "Main { dual_channel: false }", R"({"Main":{"dual_channel":false}})"},
      {"Random", "Random", R"("Random")"},
      {"Id(3)", "Id { inner: 3 }", R"({"Id":{"inner":3}})"},
      {"Id(0)", "Id { inner: 0 }", R"({"Id":{"inner":0}})"},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(contexts[i].text, expected[i].text);
    EXPECT_EQ(contexts[i].debug, expected[i].debug);
    EXPECT_EQ(contexts[i].json, expected[i].json);
  }
  // Written forms read back to the same value.
  for (const ExecutionContext &c : {ExecutionContext::sub(), ExecutionContext::main(true)}) {
    EXPECT_EQ(read_as_debug<ExecutionContext>(base::to_json_string(c)), base::debug_string(c));
  }
  for (const ContextId &c : {ContextId::random(), ContextId::id(7)}) {
    EXPECT_EQ(read_as_debug<ContextId>(base::to_json_string(c)), base::debug_string(c));
  }
}

}  // namespace
}  // namespace npu::tu
