/*
 * Checks that a failed Result inside a debug-printed struct appears as a short placeholder, while
 * a computed one prints as its plain value. The pair's debug_fmt passes its result through
 * or_placeholder, and debug_string drives it in compact and alternate layout.
 */
#include "base/error_placeholder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace npu::base {
namespace {

struct PlaceholderPair {
  std::uint64_t first = 0;
  Result<std::vector<int>> second;
};

void debug_fmt(DebugFormatter &f, const PlaceholderPair &value) {
  f.debug_struct("Pair")
      .field("first", value.first)
      .field("second", or_placeholder(value.second))
      .finish();
}

TEST(ErrorPlaceholder, StandsInForAFailedValueInEveryForm) {
  ErrorReport inner("volume 3 != 4");
  ErrorReport error = inner.context("shape [A=3]");
  // Only the outermost message goes in; the wrapped "volume 3 != 4" is left out.
  EXPECT_EQ(error_placeholder(error), "<error: shape [A=3]>");
  std::string text = "value ";
  append_error_placeholder(text, inner);
  EXPECT_EQ(text, "value <error: volume 3 != 4>");

  PlaceholderPair failed{7, make_error("no shape")};
  EXPECT_EQ(debug_string(failed), "Pair { first: 7, second: <error: no shape> }");
  EXPECT_EQ(debug_string(failed, true), "Pair {\n    first: 7,\n    second: <error: no shape>,\n}");
  PlaceholderPair computed{7, std::vector<int>{1, 2}};
  EXPECT_EQ(debug_string(computed), "Pair { first: 7, second: [1, 2] }");
}

}  // namespace
}  // namespace npu::base
