// The dense index map against std::map as the model: the same operations on both must leave the
// same entries in the same order, for dense indices, far (sparse) ones and a mixture.

#include "base/dense_index_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"

namespace npu::base {
namespace {

struct Index {
  std::uint64_t value = 0;
  auto operator<=>(const Index&) const = default;
};

using Dense = DenseIndexMap<Index, std::string>;
using Model = std::map<Index, std::string>;

std::vector<std::pair<std::uint64_t, std::string>> entries_of(const Dense& map) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const auto& [key, value] : map) out.emplace_back(key.value, value);
  return out;
}
std::vector<std::pair<std::uint64_t, std::string>> entries_of(const Model& map) {
  std::vector<std::pair<std::uint64_t, std::string>> out;
  for (const auto& [key, value] : map) out.emplace_back(key.value, value);
  return out;
}

TEST(DenseIndexMapTest, RandomOperationsMatchAnOrderedTreeMap) {
  // Key ranges: dense only, far keys only, and both (far keys land in the side map, and dense
  // growth later covers some of them); and dense keys far from 0, whose slots start at the
  // first key's and grow downwards too.
  struct Keys {
    std::uint64_t low;
    std::uint64_t far;
  };
  for (const Keys keys : {Keys{0, 0}, Keys{0, std::uint64_t{1} << 40}, Keys{0, 5000},
                          Keys{std::uint64_t{1} << 20, 0}, Keys{100000, 7}}) {
    const std::uint64_t far = keys.far;
    std::mt19937_64 random(7 + far + keys.low);
    Dense dense;
    Model model;
    for (int step = 0; step < 20000; ++step) {
      const std::uint64_t k = (far != 0 && random() % 4 == 0) ? far + random() % 3000
                                                               : keys.low + random() % 3000;
      const Index key{k};
      switch (random() % 7) {
        case 0:
        case 1: {
          const bool inserted = dense.emplace(key, std::to_string(step)).second;
          ASSERT_EQ(inserted, model.emplace(key, std::to_string(step)).second);
          break;
        }
        case 2:
          dense.insert_or_assign(key, "a" + std::to_string(step));
          model.insert_or_assign(key, "a" + std::to_string(step));
          break;
        case 3:
          ASSERT_EQ(dense.erase(key), model.erase(key));
          break;
        case 4: {
          // erase through an iterator returns the next entry in order
          auto it = dense.find(key);
          auto mit = model.find(key);
          ASSERT_EQ(it == dense.end(), mit == model.end());
          if (mit == model.end()) break;
          it = dense.erase(it);
          mit = model.erase(mit);
          ASSERT_EQ(it == dense.end(), mit == model.end());
          if (mit != model.end()) {
            ASSERT_EQ(it->first, mit->first);
          }
          break;
        }
        case 5: {
          // a bulk erase by key, now and then: every key is offered once and only keys held
          if (step % 40 != 0) break;
          const auto doomed = [&](Index k) {
            return (k.value + static_cast<std::uint64_t>(step)) % 5 == 0;
          };
          std::vector<std::uint64_t> offered;
          const std::size_t erased = dense.erase_keys_if([&](Index k) {
            offered.push_back(k.value);
            return doomed(k);
          });
          std::vector<std::uint64_t> held;
          for (const auto& [k, value] : model) held.push_back(k.value);
          std::sort(offered.begin(), offered.end());
          ASSERT_EQ(offered, held);
          const auto doomed_entry = [&](const auto& entry) { return doomed(entry.first); };
          ASSERT_EQ(erased, std::erase_if(model, doomed_entry));
          break;
        }
        default:
          ASSERT_EQ(dense.contains(key), model.contains(key));
          if (model.contains(key)) {
            ASSERT_EQ(dense.at(key), model.at(key));
          }
          break;
      }
      ASSERT_EQ(dense.size(), model.size());
      ASSERT_EQ(dense.last() == nullptr, model.empty());
      if (!model.empty()) {
        ASSERT_EQ(dense.last()->first, model.rbegin()->first);
      }
    }
    EXPECT_EQ(entries_of(dense), entries_of(model)) << "keys from " << keys.low << ", far " << far;
    std::vector<std::uint64_t> walked;
    dense.for_each_key([&](Index key) { walked.push_back(key.value); });
    std::vector<std::uint64_t> expected;
    for (const auto& [key, value] : model) expected.push_back(key.value);
    EXPECT_EQ(walked, expected);
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(dense.last()->first, model.rbegin()->first);
    const Dense copy = dense;
    EXPECT_TRUE(copy == dense);
    EXPECT_EQ(entries_of(copy), entries_of(model));
  }
}

// A bulk erase whose predicate throws keeps what it had not judged, and the largest key is
// still found after the top slots were emptied.
TEST(DenseIndexMapTest, BulkEraseStopsCleanlyWhenThePredicateThrows) {
  Dense map;
  for (std::uint64_t i = 0; i < 200; ++i) map.emplace(Index{i}, std::to_string(i));
  map.emplace(Index{std::uint64_t{1} << 40}, "far");
  auto even_until_150 = [](Index k) {
    if (k.value == 150) throw std::runtime_error("stop");
    return k.value % 2 == 0;
  };
  EXPECT_THROW(map.erase_keys_if(even_until_150), std::runtime_error);
  std::vector<std::uint64_t> keys;
  map.for_each_key([&](Index k) { keys.push_back(k.value); });
  std::vector<std::uint64_t> expected;
  for (std::uint64_t i = 0; i < 200; ++i) {
    if (i >= 150 || i % 2 == 1) expected.push_back(i);
  }
  expected.push_back(std::uint64_t{1} << 40);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(map.size(), expected.size());

  // odd keys 101 to 149, all from 150 up, and the far one
  EXPECT_EQ(map.erase_keys_if([](Index k) { return k.value >= 100; }), 76u);
  ASSERT_NE(map.last(), nullptr);
  EXPECT_EQ(map.last()->first.value, 99u);
}

TEST(DenseIndexMapTest, EntriesKeepTheirAddressesAndFarKeysCostNoSlots) {
  Dense map;
  map.emplace(Index{0}, "zero");
  const std::string* zero = &map.at(Index{0});
  for (std::uint64_t i = 1; i < 5000; ++i) map.emplace(Index{i}, "x");
  EXPECT_EQ(zero, &map.at(Index{0}));
  // A key near the top of the range is stored without slots up to it.
  map.emplace(Index{UINT64_MAX}, "last");
  EXPECT_EQ(map.last()->second, "last");
  map.erase(Index{UINT64_MAX});
  EXPECT_EQ(map.last()->first.value, 4999u);
  Dense moved = std::move(map);
  EXPECT_EQ(moved.size(), 5000u);
  EXPECT_TRUE(map.empty());  // NOLINT(bugprone-use-after-move): a moved-from map is empty
  EXPECT_EQ(map.last(), nullptr);
  moved.erase(moved.begin(), moved.end());
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.last(), nullptr);
}

TEST(DenseIndexMapTest, FilledFromTheTopDownKeepsOrderAndAddresses) {
  Dense map;
  map.emplace(Index{99999}, "top");
  const std::string* top = &map.at(Index{99999});
  for (std::uint64_t i = 99999; i-- > 0;) map.emplace(Index{i}, "x");
  EXPECT_EQ(top, &map.at(Index{99999}));
  EXPECT_EQ(map.size(), 100000u);
  std::uint64_t expected = 0;
  for (const auto& [key, value] : map) {
    ASSERT_EQ(key.value, expected);
    ++expected;
  }
  EXPECT_EQ(expected, 100000u);
  EXPECT_EQ(map.last()->second, "top");
  for (std::uint64_t i = 0; i < 99999; ++i) map.erase(Index{i});
  EXPECT_EQ(map.begin()->second, "top");
  map.erase(Index{99999});
  EXPECT_EQ(map.last(), nullptr);
  EXPECT_TRUE(map.begin() == map.end());
}

TEST(DenseIndexMapTest, EqualityComparesEntriesInOrder) {
  Dense a;
  Dense b;
  a.emplace(Index{1}, "x");
  a.emplace(Index{1}, "ignored");
  b.emplace(Index{1}, "x");
  EXPECT_TRUE(a == b);
  b.insert_or_assign(Index{1}, "y");
  EXPECT_FALSE(a == b);
  b.erase(Index{1});
  b.emplace(Index{2}, "x");
  EXPECT_FALSE(a == b);
}

}  // namespace
}  // namespace npu::base
