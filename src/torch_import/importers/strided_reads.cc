#include "torch_import/importers/strided_reads.h"

#include <fmt/format.h>

#include <utility>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

namespace {
// Named within: the library's files are compiled in batches that share anonymous namespaces.
namespace strided_reads_detail {

namespace msg = importer_messages;
using Values = std::vector<std::uint64_t>;

// Of a read of an operand that is not contiguous, at most this many positions are compared; a
// fault past them goes unseen.
constexpr std::uint64_t kMaxComparedPositions = std::uint64_t{1} << 20;

std::string shown(const Values& values) { return base::bounded_debug_string(values); }

// Non-negative values as unsigned ones; nothing when one is negative.
template <class T>
std::optional<Values> unsigned_values(std::span<const T> values) {
  Values out;
  out.reserve(values.size());
  for (const T value : values) {
    const auto converted = base::try_narrow<std::uint64_t>(value);
    if (!converted) return std::nullopt;
    out.push_back(*converted);
  }
  return out;
}

// The operand as the traced metadata lays it out.
struct OperandLayout {
  Values sizes;
  Values strides;

  // The index of the element with row-major number `number`, below the element count.
  Values element(std::uint64_t number) const {
    Values index(sizes.size());
    for (std::size_t axis = sizes.size(); axis-- > 0;) {
      index[axis] = number % sizes[axis];
      number /= sizes[axis];
    }
    return index;
  }

  // Where an element lies in memory from the first one; nothing beyond 64 bits.
  std::optional<std::uint64_t> place(const Values& index) const {
    std::uint64_t at = 0;
    for (std::size_t axis = 0; axis < index.size(); ++axis) {
      const auto step = base::try_mul(index[axis], strides[axis]);
      const auto next = step ? base::try_add(at, *step) : std::nullopt;
      if (!next) return std::nullopt;
      at = *next;
    }
    return at;
  }

  // Whether every element lies at its row-major number from the first (axes of one element
  // step nowhere, whatever their stride).
  bool contiguous() const {
    std::uint64_t expected = 1;
    for (std::size_t axis = sizes.size(); axis-- > 0;) {
      if (sizes[axis] == 1) continue;
      if (strides[axis] != expected) return false;
      expected *= sizes[axis];  // below the element count, which fits
    }
    return true;
  }
};

// The axes of a read that reach further positions: sizes above 1 with a stride above 0.
using MovingAxes = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// The first position read (in the read's row-major order, from `first`) whose element does not
// lie where the read finds it: without a storage offset at the same place from the operand's
// first element, with one shifted by one distance for every position. The positions are below
// the last one read, which fits in 64 bits.
std::optional<std::string> misplaced_read(const OperandLayout& operand, const MovingAxes& moving,
                                          std::uint64_t first, bool offset_given) {
  const auto fault = [&](std::string_view text, auto&&... values) {
    return fmt::format(fmt::runtime(text), shown(operand.sizes), shown(operand.strides),
                       std::forward<decltype(values)>(values)...);
  };
  std::optional<std::pair<std::uint64_t, std::uint64_t>> shifted;  // a first (place, position)
  Values index(moving.size(), 0);
  std::uint64_t position = first;
  for (std::uint64_t compared = 0; compared < kMaxComparedPositions; ++compared) {
    const Values element = operand.element(position);
    const auto place = operand.place(element);
    if (!place) return std::nullopt;  // beyond what the check can tell
    if (!offset_given) {
      if (*place != position) {
        return fault(msg::kAsStridedOtherElement, shown(element), *place, position);
      }
    } else if (*place > position) {
      return fault(msg::kAsStridedElementAfter, shown(element), *place, position);
    } else if (!shifted) {
      shifted.emplace(*place, position);
    } else if (position - *place != shifted->second - shifted->first) {
      return fault(msg::kAsStridedTwoShifts, shown(operand.element(shifted->second)),
                   shown(element), shifted->first, *place, shifted->second, position);
    }
    std::size_t axis = moving.size();
    for (; axis > 0; --axis) {
      const auto& [size, stride] = moving[axis - 1];
      if (++index[axis - 1] < size) {
        position += stride;
        break;
      }
      index[axis - 1] = 0;
      position -= (size - 1) * stride;
    }
    if (axis == 0) break;  // every position compared
  }
  return std::nullopt;
}

}  // namespace strided_reads_detail
}  // namespace

std::optional<std::string> as_strided_read_fault(std::span<const std::uint64_t> sizes,
                                                 std::span<const std::int64_t> strides,
                                                 const aten::op::AsStrided& read) {
  using namespace strided_reads_detail;
  const auto operand_strides = unsigned_values(strides);
  const auto read_sizes = unsigned_values(std::span<const std::int64_t>(read.size));
  const auto read_strides = unsigned_values(std::span<const std::int64_t>(read.stride));
  const auto first = base::try_narrow<std::uint64_t>(read.storage_offset.value_or(0));
  // PyTorch refuses such reads itself; the shape rules see to their lists.
  if (!operand_strides || !read_sizes || !read_strides || !first ||
      sizes.size() != strides.size() || read_sizes->size() != read_strides->size()) {
    return std::nullopt;
  }
  const OperandLayout operand{Values(sizes.begin(), sizes.end()), *operand_strides};

  // The last position read, from the first element (or the start of the memory).
  std::uint64_t last = *first;
  MovingAxes moving;
  for (std::size_t axis = 0; axis < read_sizes->size(); ++axis) {
    const std::uint64_t size = (*read_sizes)[axis], stride = (*read_strides)[axis];
    if (size == 0) return std::nullopt;  // reads nothing
    const auto reach = base::try_mul(size - 1, stride);
    const auto next = reach ? base::try_add(last, *reach) : std::nullopt;
    if (!next) return std::nullopt;
    last = *next;
    if (size > 1 && stride > 0) moving.emplace_back(size, stride);
  }
  std::uint64_t count = 1;
  for (const std::uint64_t size : operand.sizes) {
    const auto next = base::try_mul(count, size);
    if (!next) return std::nullopt;
    count = *next;
  }
  if (last >= count) {
    return fmt::format(fmt::runtime(msg::kAsStridedPastElements), last, shown(operand.sizes),
                       shown(operand.strides), count);
  }
  if (operand.contiguous()) return std::nullopt;
  return misplaced_read(operand, moving, *first, read.storage_offset.has_value());
}

}  // namespace npu::torch_import
