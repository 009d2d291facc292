/*
 * Checks the Cartesian product of half-open ranges and the mapping of signed indices onto a
 * length. Products are mostly pulled through drain, which collects items until next() returns
 * nothing, so order is compared as well as content. Index errors are compared by their full text,
 * so rewording a message fails here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "utils/index_in_range.h"
#include "utils/multi_product.h"

namespace npu::utils {
namespace {

using Items = std::vector<std::vector<std::uint64_t>>;

Items drain(MultiProduct product) {
  Items items;
  while (auto item = product.next()) items.push_back(*item);
  return items;
}

TEST(MultiProduct, RowMajorCartesianProduct) {
  EXPECT_EQ(drain(multi_product({{0, 2}, {5, 7}})), (Items{{0, 5}, {0, 6}, {1, 5}, {1, 6}}));
  EXPECT_EQ(drain(multi_product({{1, 2}, {0, 3}})), (Items{{1, 0}, {1, 1}, {1, 2}}));
  // The empty range {3, 3} leaves no items at all, whereas no ranges at all give one empty item.
  EXPECT_EQ(drain(multi_product({{0, 2}, {5, 7}, {3, 3}})), Items{});
  EXPECT_EQ(drain(multi_product({})), Items{{}});
  MultiProduct product = multi_product({{0, 1}});
  EXPECT_TRUE(product.next());
  EXPECT_FALSE(product.next());
  // An exhausted product must stay exhausted when asked again.
  EXPECT_FALSE(product.next());
}

TEST(IndexInRange, NormalisesPythonStyleIndices) {
  EXPECT_EQ(align::index_in_range(-1, 4).value(), 3u);
  EXPECT_EQ(align::index_in_range(-4, 4).value(), 0u);
  EXPECT_EQ(align::index_in_range(3, 4).value(), 3u);
  EXPECT_EQ(align::index_in_range(0, 1).value(), 0u);
  EXPECT_EQ(align::index_in_range(4, 4).error().message(), "index 4 is out of range 4");
  EXPECT_EQ(align::index_in_range(-5, 4).error().message(), "index -5 is out of range 4");
  EXPECT_EQ(align::index_in_range(0, 0).error().message(), "index 0 is out of range 0");
  EXPECT_EQ(align::index_in_range(0, -3).error().message(), "index 0 is out of range -3");
  // INT64_MIN + INT64_MAX is -1, so even the longest length leaves this index negative.
  EXPECT_EQ(align::index_in_range(INT64_MIN, INT64_MAX).error().message(),
            "index -9223372036854775808 is out of range 9223372036854775807");
}

}  // namespace
}  // namespace npu::utils
