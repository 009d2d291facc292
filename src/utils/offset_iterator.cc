/*
 * Picks a walk by the number of dimensions at run time and hides it behind the OffsetIterator
 * interface. Ranks with a fixed form are looked up in a table of factories built at compile time;
 * higher ranks use the heap-backed form.
 */
#include "utils/offset_iterator.h"

#include <array>
#include <utility>

#include "base/assert.h"
#include "utils/indexer.h"

namespace npu::utils {

namespace {

template <std::size_t Rank>
class Walk final : public OffsetIterator {
 public:
  Walk(std::int64_t base, std::span<const std::uint64_t> sizes,
       std::span<const std::int64_t> strides)
      : indexer_(base, sizes, strides) {}
  std::optional<std::int64_t> next() override { return indexer_.next(); }
  // Forwarding the whole count costs one virtual call instead of one for each skipped offset.
  std::uint64_t advance_by(std::uint64_t n) override { return indexer_.advance_by(n); }

 private:
  BasicIndexer<Rank> indexer_;
};

using Factory = std::unique_ptr<OffsetIterator> (*)(std::int64_t, std::span<const std::uint64_t>,
                                                    std::span<const std::int64_t>);

// Every rank gets a factory of the same signature, which lets them share one array of function
// pointers.
template <std::size_t Rank>
std::unique_ptr<OffsetIterator> make_walk(std::int64_t base, std::span<const std::uint64_t> sizes,
                                          std::span<const std::int64_t> strides) {
  return std::make_unique<Walk<Rank>>(base, sizes, strides);
}

template <std::size_t... Ranks>
constexpr std::array<Factory, sizeof...(Ranks)> fixed_rank_factories(
    std::index_sequence<Ranks...>) {
  return {&make_walk<Ranks>...};
}

// The extra one covers rank 0, so the table has 13 entries and the rank is itself the index.
constexpr auto kFixedRankFactories =
    fixed_rank_factories(std::make_index_sequence<kMaxFixedRank + 1>{});

}  // namespace

std::unique_ptr<OffsetIterator> make_offset_iterator(std::int64_t base,
                                                     std::span<const std::uint64_t> sizes,
                                                     std::span<const std::int64_t> strides) {
  // The table lookup uses only the length of sizes, so a mismatch is stopped before a rank is
  // chosen.
  NPU_ASSERT_EQ(sizes.size(), strides.size());
  if (sizes.size() <= kMaxFixedRank) return kFixedRankFactories[sizes.size()](base, sizes, strides);
  return make_walk<kDynamicRank>(base, sizes, strides);
}

}  // namespace npu::utils
