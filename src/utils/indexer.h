#pragma once
// Offset walks over strided views: every position of an N-dimensional view in row-major order
// (the last dimension fastest), yielding base + sum(index[i] * strides[i]) for each. A step
// adds one precomputed delta, the carry of all inner dimensions folded in, so there is no
// multiplication per element:
//   delta[i] = stride[i] - sum over k > i of (size[k] - 1) * stride[k]
// all in wrapping 64-bit arithmetic. A view with a dimension of size 0 has no positions and
// yields nothing; a view of no dimensions yields its base once.
//
// One walk serves every rank: Indexer (rank known at run time, lists on the heap) and
// FixedIndexer<N> (N from 0 to 12, arrays inline, no strides or base kept).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/assert.h"
#include "base/checked.h"

namespace npu::utils {

inline constexpr std::size_t kDynamicRank = static_cast<std::size_t>(-1);
// Walks of up to this many dimensions have a fixed-rank form.
inline constexpr std::size_t kMaxFixedRank = 12;

namespace indexer_detail {

template <std::size_t Rank>
struct Storage {
  std::array<std::uint64_t, Rank> sizes{};
  std::array<std::int64_t, Rank> deltas{};
  std::array<std::uint64_t, Rank> index{};
  static Storage make(std::size_t) { return {}; }
};

// The general form keeps the strides and base it was built from.
template <>
struct Storage<kDynamicRank> {
  std::vector<std::uint64_t> sizes;
  std::vector<std::int64_t> strides;
  std::vector<std::int64_t> deltas;
  std::vector<std::uint64_t> index;
  std::int64_t base = 0;
  static Storage make(std::size_t rank) {
    Storage s;
    s.sizes.resize(rank);
    s.strides.resize(rank);
    s.deltas.resize(rank);
    s.index.resize(rank);
    return s;
  }
};

}  // namespace indexer_detail

template <std::size_t Rank>
class BasicIndexer {
 public:
  // `sizes` and `strides` pair up position by position, outermost first; their lengths must
  // match each other (and Rank for a fixed-rank walk), else the call stops.
  BasicIndexer(std::int64_t base, std::span<const std::uint64_t> sizes,
               std::span<const std::int64_t> strides)
      : s_(indexer_detail::Storage<Rank>::make(sizes.size())), offset_(base) {
    if constexpr (Rank == kDynamicRank) {
      NPU_ASSERT_EQ(sizes.size(), strides.size());
      s_.base = base;
    } else {
      NPU_ASSERT_EQ(sizes.size(), Rank);
      NPU_ASSERT_EQ(strides.size(), Rank);
    }
    std::int64_t inner_span = 0;
    for (std::size_t i = sizes.size(); i-- > 0;) {
      s_.sizes[i] = sizes[i];
      if constexpr (Rank == kDynamicRank) s_.strides[i] = strides[i];
      s_.deltas[i] = npu::base::wrapping_sub(strides[i], inner_span);
      auto steps = static_cast<std::int64_t>(sizes[i] - 1);  // wraps for size 0; unused then
      inner_span = npu::base::wrapping_add(inner_span, npu::base::wrapping_mul(steps, strides[i]));
      if (sizes[i] == 0) done_ = true;
    }
  }

  std::size_t rank() const { return s_.sizes.size(); }
  std::span<const std::uint64_t> sizes() const { return s_.sizes; }
  std::span<const std::int64_t> deltas() const { return s_.deltas; }
  std::span<const std::uint64_t> index() const { return s_.index; }
  std::int64_t offset() const { return offset_; }
  bool done() const { return done_; }
  std::span<const std::int64_t> strides() const
    requires(Rank == kDynamicRank)
  {
    return s_.strides;
  }
  std::int64_t base() const
    requires(Rank == kDynamicRank)
  {
    return s_.base;
  }

  // The offset of the current position, then a step to the next; nothing once the walk is over.
  std::optional<std::int64_t> next() {
    if (done_) return std::nullopt;
    std::int64_t current = offset_;
    for (std::size_t i = rank(); i-- > 0;) {
      if (s_.index[i] + 1 < s_.sizes[i]) {
        ++s_.index[i];
        offset_ = npu::base::wrapping_add(offset_, s_.deltas[i]);
        return current;
      }
      s_.index[i] = 0;
    }
    done_ = true;
    return current;
  }

  // Takes up to n offsets; returns how many of the n were left untaken.
  std::uint64_t advance_by(std::uint64_t n) {
    for (std::uint64_t taken = 0; taken < n; ++taken) {
      if (!next()) return n - taken;
    }
    return 0;
  }

  // Skips n offsets and takes the next one.
  std::optional<std::int64_t> nth(std::uint64_t n) {
    if (advance_by(n) != 0) return std::nullopt;
    return next();
  }

 private:
  indexer_detail::Storage<Rank> s_;
  std::int64_t offset_;
  bool done_ = false;
};

using Indexer = BasicIndexer<kDynamicRank>;
template <std::size_t N>
  requires(N <= kMaxFixedRank)
using FixedIndexer = BasicIndexer<N>;

}  // namespace npu::utils
