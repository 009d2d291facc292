#include "ir_common/nd_array.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <limits>

#include "base/panic.h"

namespace npu::ir_common {

std::uint64_t checked_element_count(std::span<const std::uint64_t> shape) {
  std::uint64_t n = 1;
  for (std::uint64_t size : shape) n = base::mul(n, size);
  return n;
}

std::vector<std::int64_t> broadcast_strides(std::span<const std::uint64_t> from_shape,
                                            std::span<const std::int64_t> from_strides,
                                            std::span<const std::uint64_t> to_shape) {
  NPU_ASSERT_EQ(from_shape.size(), from_strides.size());
  auto fail = [&] {
    base::panic(fmt::format("could not broadcast array from shape [{}] to shape [{}]",
                            fmt::join(from_shape, ", "), fmt::join(to_shape, ", ")));
  };
  if (from_shape.size() > to_shape.size()) fail();
  std::vector<std::int64_t> strides(to_shape.size(), 0);
  const std::size_t lead = to_shape.size() - from_shape.size();
  for (std::size_t i = 0; i < from_shape.size(); ++i) {
    if (from_shape[i] == to_shape[lead + i]) {
      strides[lead + i] = from_strides[i];
    } else if (from_shape[i] != 1) {
      fail();
    }
  }
  return strides;
}

std::string to_string(const ArrayShapeError& error) {
  std::string_view kind;
  switch (error.kind) {
    case ArrayShapeError::Kind::Unsupported: kind = "unsupported"; break;
    case ArrayShapeError::Kind::OutOfBounds: kind = "out of bounds"; break;
    case ArrayShapeError::Kind::Overflow: kind = "overflow"; break;
    case ArrayShapeError::Kind::IncompatibleShape: kind = "incompatible shape"; break;
  }
  return fmt::format("array shape error ({}): {}", kind, error.detail);
}

base::Result<std::vector<std::uint64_t>, ArrayShapeError> concatenated_shape(
    std::span<const std::vector<std::uint64_t>> shapes, std::size_t axis) {
  using Kind = ArrayShapeError::Kind;
  if (shapes.empty()) return ArrayShapeError{Kind::Unsupported, "no arrays to join"};
  const std::vector<std::uint64_t>& first = shapes.front();
  if (axis >= first.size()) {
    return ArrayShapeError{Kind::OutOfBounds,
                           fmt::format("axis {} of a {}-dimensional array", axis, first.size())};
  }
  std::vector<std::uint64_t> result = first;
  result[axis] = 0;
  for (const std::vector<std::uint64_t>& shape : shapes) {
    bool same = shape.size() == first.size();
    for (std::size_t i = 0; same && i < shape.size(); ++i) same = i == axis || shape[i] == first[i];
    if (!same) {
      return ArrayShapeError{Kind::IncompatibleShape,
                             fmt::format("[{}] and [{}] differ outside axis {}", fmt::join(first, ", "),
                                         fmt::join(shape, ", "), axis)};
    }
    auto joined = base::try_add(result[axis], shape[axis]);
    if (!joined) return ArrayShapeError{Kind::Overflow, "the joined axis size overflows"};
    result[axis] = *joined;
  }
  // Counted in bytes of the widest element as well, so an allocation of the result cannot wrap.
  std::uint64_t count = 1;
  for (std::uint64_t size : result) {
    auto next = base::try_mul(count, size);
    if (!next || *next > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 8) {
      return ArrayShapeError{Kind::Overflow,
                             fmt::format("[{}] holds too many elements", fmt::join(result, ", "))};
    }
    count = *next;
  }
  return result;
}

}  // namespace npu::ir_common
