#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "utils/slice_range.h"

namespace npu::utils {
namespace {

struct SliceBoundsCase {
  std::optional<std::int64_t> start;
  std::optional<std::int64_t> end;
  std::int64_t len;
  std::pair<std::int64_t, std::int64_t> range;
};

TEST(NormalizeSliceRange, ResolvesMissingNegativeAndOversizedBounds) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const std::vector<SliceBoundsCase> cases = {
      {std::nullopt, std::nullopt, 10, {0, 10}},
      {-3, std::nullopt, 10, {7, 10}},
      {2, -20, 10, {0, 0}},
      {12, 15, 10, {0, 0}},
      {-15, 4, 10, {0, 4}},
      {-10, -1, 10, {0, 9}},
      {3, 3, 10, {0, 0}},
      {kMin, kMax, 10, {0, 10}},
      {std::nullopt, kMin, kMax, {0, 0}},
      {-1, std::nullopt, kMax, {kMax - 1, kMax}},
      // Length 0 (or below) leaves nothing to slice, whatever the bounds.
      {std::nullopt, std::nullopt, 0, {0, 0}},
      {-1, 5, 0, {0, 0}},
      {0, 1, 0, {0, 0}},
      {kMin, kMax, 0, {0, 0}},
      {0, 5, -4, {0, 0}},
  };
  for (const SliceBoundsCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start.value_or(-99) << ".." << c.end.value_or(-99)
                                    << " of " << c.len);
    EXPECT_EQ(align::normalize_slice_range(c.start, c.end, c.len), c.range);
  }
}

}  // namespace
}  // namespace npu::utils
