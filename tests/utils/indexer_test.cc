/*
 * Checks the iterators that turn a base offset, axis sizes and signed strides into a sequence of
 * offsets, with the last axis moving fastest. The general Indexer, the FixedIndexer with its rank
 * in the type and the iterator returned by make_offset_iterator are drained and compared with
 * literal lists or with a recursive reference walk. Draining uses a walk up, so another comparison
 * needs a new iterator.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "utils/indexer.h"
#include "utils/offset_iterator.h"
#include "tests/support/panic_text.h"

namespace npu::utils {
namespace {

template <class Walk>
std::vector<std::int64_t> drain(Walk& walk) {
  std::vector<std::int64_t> out;
  while (auto offset = walk.next()) out.push_back(*offset);
  return out;
}

using npu::testing::panic_text_of;

// Nested loops over the axes, outermost first, as a reference for the walks.
void nested_loops(const std::vector<std::uint64_t>& sizes, const std::vector<std::int64_t>& strides,
                  std::size_t axis, std::int64_t offset, std::vector<std::int64_t>& out) {
  // With no axes this holds at once and the base comes out a single time; an axis of size 0 keeps
  // the recursion from getting here, so nothing comes out.
  if (axis == sizes.size()) {
    out.push_back(offset);
    return;
  }
  for (std::uint64_t i = 0; i < sizes[axis]; ++i) {
    nested_loops(sizes, strides, axis + 1, offset + static_cast<std::int64_t>(i) * strides[axis],
                 out);
  }
}

TEST(Indexer, WalksTheDocumentedViews) {
  struct Case {
    std::int64_t base;
    std::vector<std::uint64_t> sizes;
    std::vector<std::int64_t> strides;
    // What the offset gains when an axis steps and all inner axes return to 0: its stride less
    // (size - 1) * stride of each inner axis. For sizes {2, 3} and strides {1, 2} the outer delta
    // is 1 - 2 * 2 = -3, which takes offset 4 to 1. An empty list is not compared.
    std::vector<std::int64_t> deltas;
    std::vector<std::int64_t> offsets;
  };
  const Case cases[] = {
      {0, {2, 3}, {3, 1}, {1, 1}, {0, 1, 2, 3, 4, 5}},
      {0, {2, 3}, {1, 2}, {-3, 2}, {0, 2, 4, 1, 3, 5}},  // transposed view
      {7, {4}, {0}, {0}, {7, 7, 7, 7}},                  // broadcast axis
      {0, {4}, {5}, {5}, {0, 5, 10, 15}},
      {5, {}, {}, {}, {5}},                              // no dimensions: the base once
      {0, {2, 0, 3}, {6, 3, 1}, {}, {}},                 // an empty axis: nothing at all
  };
  for (const Case& c : cases) {
    Indexer general(c.base, c.sizes, c.strides);
    if (!c.deltas.empty()) {
      EXPECT_EQ(std::vector<std::int64_t>(general.deltas().begin(), general.deltas().end()),
                c.deltas);
    }
    EXPECT_EQ(drain(general), c.offsets);
    // A finished walk has to stay finished, hence the repeated call.
    EXPECT_EQ(general.next(), std::nullopt);
    EXPECT_EQ(general.next(), std::nullopt);
    auto boxed = make_offset_iterator(c.base, c.sizes, c.strides);
    EXPECT_EQ(drain(*boxed), c.offsets);
  }
}

TEST(Indexer, SkipAndNth) {
  const std::vector<std::uint64_t> sizes{4};
  const std::vector<std::int64_t> strides{5};
  // The walk is 0, 5, 10, 15 and nth counts from 0, so nth(4) is one past the end. advance_by
  // returns the steps it could not take: 10 - 4 = 6.
  EXPECT_EQ(make_offset_iterator(0, sizes, strides)->nth(2), 10);
  EXPECT_EQ(make_offset_iterator(0, sizes, strides)->advance_by(10), 6u);
  EXPECT_EQ(make_offset_iterator(0, sizes, strides)->nth(4), std::nullopt);
  FixedIndexer<1> fixed(0, sizes, strides);
  // Three steps pass over 0, 5 and 10, leaving just 15.
  EXPECT_EQ(fixed.advance_by(3), 0u);
  EXPECT_EQ(fixed.next(), 15);
  EXPECT_EQ(fixed.next(), std::nullopt);
}

TEST(Indexer, EveryRankAgreesWithNestedLoops) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937_64 rng(20240611);
  // Up to rank 6 a walk has at most 4^6 = 4096 offsets, and above that at most 2^14 = 16384.
  for (std::size_t rank = 0; rank <= 14; ++rank) {
    for (int trial = 0; trial < 20; ++trial) {
      // Keep the product small at high ranks; sometimes an axis of size 0.
      std::uniform_int_distribution<std::uint64_t> size_of(rank > 6 ? 1 : 0, rank > 6 ? 2 : 4);
      std::uniform_int_distribution<std::int64_t> stride_of(-40, 40);
      std::vector<std::uint64_t> sizes(rank);
      std::vector<std::int64_t> strides(rank);
      for (auto& s : sizes) s = size_of(rng);
      for (auto& s : strides) s = stride_of(rng);
      std::int64_t base = stride_of(rng) * 10;

      std::vector<std::int64_t> expected;
      nested_loops(sizes, strides, 0, base, expected);
      if (std::find(sizes.begin(), sizes.end(), 0u) != sizes.end()) expected.clear();

      Indexer general(base, sizes, strides);
      EXPECT_EQ(drain(general), expected) << "rank " << rank;
      auto boxed = make_offset_iterator(base, sizes, strides);
      EXPECT_EQ(drain(*boxed), expected) << "rank " << rank;
    }
  }
}

TEST(Indexer, ThirteenDimensionsMatchTwelveWithAnOuterUnitAxis) {
  std::vector<std::uint64_t> sizes(12, 2);
  std::vector<std::int64_t> strides(12);
  // Strides run from 2048 down to 1, so the walk gives each offset from 3 to 4098 once, in rising
  // order.
  for (std::size_t i = 0; i < 12; ++i) strides[i] = std::int64_t{1} << (11 - i);
  auto twelve = make_offset_iterator(3, sizes, strides);
  sizes.insert(sizes.begin(), 1);
  // An axis of size 1 stays at index 0, so its stride must not matter; 99 would show up in the
  // offsets if it were ever added.
  strides.insert(strides.begin(), 99);
  auto thirteen = make_offset_iterator(3, sizes, strides);
  auto expected = drain(*twelve);
  EXPECT_EQ(expected.size(), 4096u);
  EXPECT_EQ(drain(*thirteen), expected);
}

TEST(Indexer, LengthMismatchStopsTheCall) {
  const std::vector<std::uint64_t> sizes{2, 3};
  const std::vector<std::int64_t> strides{1};
  EXPECT_EQ(panic_text_of([&] { Indexer(0, sizes, strides); }),
            "assertion `left == right` failed\n  left: 2\n right: 1");
  // Here sizes and strides agree with each other but not with the rank of 3 in the type, which is
  // checked too.
  EXPECT_EQ(panic_text_of([&] { FixedIndexer<3>(0, sizes, std::vector<std::int64_t>{1, 1}); }),
            "assertion `left == right` failed\n  left: 2\n right: 3");
  EXPECT_EQ(panic_text_of([&] { make_offset_iterator(0, sizes, strides); }),
            "assertion `left == right` failed\n  left: 2\n right: 1");
}

}  // namespace
}  // namespace npu::utils
