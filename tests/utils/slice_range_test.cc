// Slice bounds taken as Python takes them with step 1.
#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "utils/index_in_range.h"

namespace npu::utils {
namespace {

// A negative bound counts from the end, and bounds outside the length are clamped: -3 of 10 starts
// at 7, and -15 to 4 gives 0 to 4. Whatever selects nothing is expected as 0, 0, not as an empty
// range at its own position: 5 to 5 and 12 to 15 both give 0, 0. A zero or negative length selects
// nothing too.
TEST(NormalizeSliceRange, PythonBounds) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  using Bound = std::optional<std::int64_t>;
  const struct {
    Bound start;
    Bound end;
    std::int64_t length;
    std::int64_t first;
    std::int64_t last;
  } cases[] = {
      {std::nullopt, std::nullopt, 10, 0, 10}, {-3, std::nullopt, 10, 7, 10},
      {2, -20, 10, 0, 0},                      {12, 15, 10, 0, 0},
      {-15, 4, 10, 0, 4},                      {-10, -1, 10, 0, 9},
      {5, 5, 10, 0, 0},                        {kMin, kMax, 10, 0, 10},
      {kMin, kMax, kMax, 0, kMax},             {-1, std::nullopt, kMax, kMax - 1, kMax},
      {std::nullopt, std::nullopt, 0, 0, 0},   {-1, 1, 0, 0, 0},
      {std::nullopt, std::nullopt, -4, 0, 0},  {0, 3, kMin, 0, 0},
  };
  for (const auto& c : cases) {
    const auto [first, last] = align::normalize_slice_range(c.start, c.end, c.length);
    // In failure messages -999 marks an absent bound; no case uses it as a real one.
    EXPECT_EQ(first, c.first) << c.start.value_or(-999) << " " << c.end.value_or(-999) << " " << c.length;
    EXPECT_EQ(last, c.last) << c.start.value_or(-999) << " " << c.end.value_or(-999) << " " << c.length;
  }
}

}  // namespace
}  // namespace npu::utils
