#include "base/strided_extent.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace npu::base {
namespace {

TEST(StridedExtentTest, CountsFromTheStorageStartToTheLastElement) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  struct Row {
    std::uint64_t offset;
    std::vector<std::uint64_t> sizes, strides;
    std::uint64_t element_size;
    std::optional<std::uint64_t> bytes;
  };
  const std::vector<Row> rows = {
      {0, {4, 4}, {4, 1}, 4, 64},
      {4, {4, 4}, {4, 1}, 4, 80},         // a view past the start keeps its tail
      {0, {2, 2}, {8, 1}, 4, 40},         // gaps between rows count up to the last element
      {0, {}, {}, 8, 8},                  // a scalar
      {7, {3, 0}, {1, 1}, 4, 0},          // no element at all
      {0, {2}, {1, 1}, 4, std::nullopt},  // lists of different lengths
      {kMax, {1}, {1}, 1, std::nullopt},
      {0, {3}, {kMax / 2 + 1}, 1, std::nullopt},
      {0, {2}, {kMax / 8}, 8, std::nullopt},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(strided_extent_bytes(row.offset, row.sizes, row.strides, row.element_size),
              row.bytes)
        << row.offset;
  }
}

}  // namespace
}  // namespace npu::base
