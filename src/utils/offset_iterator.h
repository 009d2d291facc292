#pragma once
// A strided walk handed out as one heap-held iterator, whatever its rank: the fixed-rank form
// for 0 to 12 dimensions, the general Indexer above.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace npu::utils {

class OffsetIterator {
 public:
  virtual ~OffsetIterator() = default;
  // The next offset, or nothing once the walk is over.
  virtual std::optional<std::int64_t> next() = 0;
  // Takes up to n offsets; returns how many of the n were left untaken.
  virtual std::uint64_t advance_by(std::uint64_t n) = 0;
  // Skips n offsets and takes the next one.
  std::optional<std::int64_t> nth(std::uint64_t n) {
    if (advance_by(n) != 0) return std::nullopt;
    return next();
  }
  // Lower and upper bound of the offsets left: at least 0, no upper bound given.
  std::pair<std::uint64_t, std::optional<std::uint64_t>> size_hint() const {
    return {0, std::nullopt};
  }
};

// The walk of base + sum(index[i] * strides[i]) over every position of the view, last
// dimension fastest (see indexer.h). The lengths of sizes and strides must match, else the call
// stops.
std::unique_ptr<OffsetIterator> make_offset_iterator(std::int64_t base,
                                                     std::span<const std::uint64_t> sizes,
                                                     std::span<const std::int64_t> strides);

}  // namespace npu::utils
