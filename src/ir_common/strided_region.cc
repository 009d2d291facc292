#include "ir_common/strided_region.h"

#include <fmt/format.h>

#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "base/checked.h"
#include "base/panic.h"
#include "utils/offset_iterator.h"

namespace npu::ir_common::strided_region_detail {

namespace {

bool is_empty(const StridedShape& region) {
  for (const TagSizeStride& axis : region.axes) {
    if (axis.size == 0) return true;
  }
  return false;
}

// The lowest and highest element a non-empty region reaches, or nothing when either lies outside
// the signed 64-bit range (no slice holds such an element). The two sums only grow apart, so a
// sum that overflows stays outside.
std::optional<std::pair<std::int64_t, std::int64_t>> reach(const StridedShape& region) {
  auto start = base::try_narrow<std::int64_t>(region.offset);
  if (!start) return std::nullopt;
  std::int64_t low = *start;
  std::int64_t high = *start;
  for (const TagSizeStride& axis : region.axes) {
    auto steps = base::try_narrow<std::int64_t>(axis.size - 1);
    if (!steps) return std::nullopt;
    auto span = base::try_mul(*steps, axis.stride);
    if (!span) return std::nullopt;
    auto moved = *span < 0 ? base::try_add(low, *span) : base::try_add(high, *span);
    if (!moved) return std::nullopt;
    (*span < 0 ? low : high) = *moved;
  }
  return std::pair{low, high};
}

void check_reach(const StridedShape& region, std::size_t len) {
  auto range = reach(region);
  if (!range || range->first < 0 || static_cast<std::uint64_t>(range->second) >= len) {
    base::panic(fmt::format("strided region {} reaches outside a slice of {} elements", to_string(region), len));
  }
}

// The region as a walk of run starts and the run length: the innermost axis becomes one run of
// `run` elements when its stride is 1 (split into blocks of `run` when run divides its size).
struct Runs {
  std::vector<std::uint64_t> sizes;
  std::vector<std::int64_t> strides;
  std::uint64_t run = 1;

  std::unique_ptr<utils::OffsetIterator> walk(std::int64_t start) const {
    return utils::make_offset_iterator(start, sizes, strides);
  }
};

Runs runs_of(const StridedShape& region, std::uint64_t run) {
  Runs runs;
  runs.run = run;
  for (const TagSizeStride& axis : region.axes) {
    runs.sizes.push_back(axis.size);
    runs.strides.push_back(axis.stride);
  }
  if (run > 1) {
    runs.sizes.back() /= run;
    runs.strides.back() = static_cast<std::int64_t>(run);
  }
  return runs;
}

bool unit_inner_stride(const StridedShape& region) {
  return !region.axes.empty() && region.axes.back().stride == 1;
}

// Every run is checked where it is used, whatever was checked before.
std::size_t checked_run_start(std::int64_t start, std::uint64_t run, std::size_t len) {
  auto end = start < 0 ? std::nullopt : base::try_add(static_cast<std::uint64_t>(start), run);
  if (!end || *end > len) {
    base::panic(fmt::format("strided region run of {} elements at {} is out of range for a slice of {} elements",
                            run, start, len));
  }
  return static_cast<std::size_t>(start);
}

}  // namespace

void fill(const StridedShape& region, const std::byte* value, std::size_t width, std::byte* data,
          std::size_t len) {
  if (is_empty(region)) return;
  check_reach(region, len);
  const std::uint64_t run = unit_inner_stride(region) ? region.axes.back().size : 1;
  const Runs runs = runs_of(region, run);  // one run per position of the outer axes
  auto walk = runs.walk(static_cast<std::int64_t>(region.offset));
  while (auto start = walk->next()) {
    std::byte* at = data + checked_run_start(*start, run, len) * width;
    for (std::uint64_t i = 0; i < run; ++i, at += width) std::memcpy(at, value, width);
  }
}

void copy(const StridedShape& source_region, const std::byte* source, std::size_t source_len,
          const StridedShape& target_region, std::byte* target, std::size_t target_len,
          std::size_t width) {
  if (is_empty(source_region) || is_empty(target_region)) return;
  // The regions may be of different sizes: only the paired elements are visited, but both
  // regions must lie in the addressable range for their walks to be exact.
  if (!reach(source_region) || !reach(target_region)) {
    base::panic(fmt::format("strided regions {} and {} reach beyond the addressable range",
                            to_string(source_region), to_string(target_region)));
  }
  std::uint64_t run = 1;
  if (unit_inner_stride(source_region) && unit_inner_stride(target_region)) {
    run = std::gcd(source_region.axes.back().size, target_region.axes.back().size);
  }
  const Runs from = runs_of(source_region, run);
  const Runs to = runs_of(target_region, run);
  // Checked in full before the first element moves, so a bad pair writes nothing.
  for (bool write : {false, true}) {
    auto from_walk = from.walk(static_cast<std::int64_t>(source_region.offset));
    auto to_walk = to.walk(static_cast<std::int64_t>(target_region.offset));
    while (true) {
      auto from_start = from_walk->next();
      if (!from_start) break;
      auto to_start = to_walk->next();
      if (!to_start) break;
      std::size_t from_at = checked_run_start(*from_start, run, source_len);
      std::size_t to_at = checked_run_start(*to_start, run, target_len);
      if (write) std::memmove(target + to_at * width, source + from_at * width, run * width);
    }
  }
}

}  // namespace npu::ir_common::strided_region_detail
