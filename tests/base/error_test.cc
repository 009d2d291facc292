/*
 * Exercises error reports, the results that carry them and the check macros that create them.
 * Small helpers fail through NPU_ENSURE and its variants, NPU_TRY hands a failure up to the
 * caller, and the tests read back message, cause chain and source location. Chains run from the
 * outermost context to the original failure, while the location stays that of the innermost
 * report.
 */
#include <gtest/gtest.h>

#include "base/check.h"
#include "base/error_cause.h"
#include "base/result.h"

namespace npu::base {
namespace {

Result<int> parse_positive(int v) {
  // Zero fails as well as negatives. The message quotes the condition's source text, so renaming v
  // changes what the tests below expect.
  NPU_ENSURE(v > 0);
  return v;
}

Result<int> doubled(int v) {
  // Returns early with parse_positive's error, so the multiplication sees only positive values: 4
  // gives 8, and -1 gives the failure unchanged.
  int x = NPU_TRY(parse_positive(v));
  return x * 2;
}

Status equal_sizes(std::size_t a, std::size_t b) {
  // The message joins the argument expressions with their values, as in "a (1) != b (2)", so the
  // parameter names are part of the expected text.
  NPU_ENSURE_EQ(a, b);
  return {};
}

Status equal_sizes_with_message(std::size_t a, std::size_t b) {
  NPU_ENSURE_EQ_MSG("sizes differ", a, b);
  return {};
}

TEST(ErrorReport, PrintsMessageOnlyWithLocation) {
  ErrorReport report("bad thing");
  std::string text = report.to_string();
  EXPECT_TRUE(text.starts_with("bad thing\n\nLocation:\n    tests/base/error_test.cc:"));
}

TEST(ErrorReport, ContextKeepsInnermostLocationAndPrintsCauses) {
  ErrorReport inner("inner\nsecond line");
  // Must stay directly beneath the construction of inner, since __LINE__ - 1 has to be the line
  // that report recorded.
  const int inner_line = __LINE__ - 1;
  ErrorReport outer = inner.context("middle").context("outer");
  EXPECT_EQ(outer.message(), "outer");
  EXPECT_EQ(outer.chain(), (std::vector<std::string>{"outer", "middle", "inner\nsecond line"}));
  EXPECT_EQ(outer.location().line(), static_cast<unsigned>(inner_line));
  // Two causes are numbered from 0, and the second line of a cause is indented to sit under its
  // text.
  EXPECT_EQ(outer.to_string(),
            "outer\n\nCaused by:\n    0: middle\n    1: inner\n       second line\n\nLocation:\n"
            "    tests/base/error_test.cc:" + std::to_string(inner_line));
  // The original report is unchanged by wrapping.
  EXPECT_EQ(inner.depth(), 1u);
}

TEST(ErrorReport, SingleCauseIsNotNumbered) {
  ErrorReport report = ErrorReport("inner").context("outer");
  EXPECT_TRUE(report.to_string().starts_with("outer\n\nCaused by:\n    inner\n\nLocation:\n"));
}

// A cause goes directly beneath the outermost message, whatever the chain below holds.
TEST(ErrorReport, WithCauseGoesBeneathTheOutermostMessage) {
  const ErrorReport single("refusal");
  const int single_line = __LINE__ - 1;
  const ErrorReport chained = ErrorReport("inner").context("middle").context("refusal");
  const struct {
    // A reference, so the reports above must outlive the table.
    const ErrorReport& report;
    std::vector<std::string> chain;
  } cases[] = {
      {single, {"refusal", "what to change"}},
      {chained, {"refusal", "what to change", "middle", "inner"}},
  };
  for (const auto& c : cases) {
    const ErrorReport caused = with_cause(c.report, "what to change");
    EXPECT_EQ(caused.chain(), c.chain);
    EXPECT_EQ(caused.location().line(), c.report.location().line());
  }
  EXPECT_EQ(with_cause(single, "what to change").location().line(),
            static_cast<unsigned>(single_line));
}

TEST(Result, TryPropagatesAndContextWraps) {
  EXPECT_EQ(doubled(4).value(), 8);
  auto failed = doubled(-1);
  ASSERT_TRUE(failed.is_error());
  EXPECT_EQ(failed.error().message(), "Condition failed: `v > 0`");
  auto wrapped = doubled(-1).context("while doubling");
  EXPECT_EQ(wrapped.error().chain(),
            (std::vector<std::string>{"while doubling", "Condition failed: `v > 0`"}));
  // A success must not build its context: the callback would raise this count.
  int calls = 0;
  auto untouched = doubled(3).with_context([&] { ++calls; return std::string("never"); });
  EXPECT_EQ(*untouched, 6);
  EXPECT_EQ(calls, 0);
}

TEST(Result, UnwrappingAnErrorPanics) {
  auto failed = doubled(0);
  try {
    (void)failed.value();
    FAIL() << "expected a panic";
  } catch (const Panic& p) {
    EXPECT_TRUE(std::string(p.what()).starts_with(
        "called `Result::unwrap()` on an `Err` value: Condition failed: `v > 0`"));
  }
  // The opposite access panics too: 2 doubles to 4, so there is no error to fetch.
  EXPECT_THROW((void)doubled(2).error(), Panic);
}

TEST(Checks, EqualityPrintsBothSides) {
  EXPECT_TRUE(equal_sizes(3, 3).has_value());
  EXPECT_EQ(equal_sizes(1, 2).error().message(), "a (1) != b (2)");
  EXPECT_EQ(equal_sizes_with_message(4, 5).error().message(), "sizes differ: a (4) != b (5)");
}

TEST(Checks, ExplicitConditionText) {
  auto check = [](int v) -> Status {
    NPU_ENSURE_TEXT(v % 2 == 0, "points.iter().all(|p| p % 2 == 0)");
    return {};
  };
  EXPECT_EQ(check(3).error().message(), "Condition failed: `points.iter().all(|p| p % 2 == 0)`");
  EXPECT_TRUE(check(2).has_value());
}

}  // namespace
}  // namespace npu::base
