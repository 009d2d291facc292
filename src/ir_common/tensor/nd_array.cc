/*
 * Does the shape arithmetic for arrays apart from the element type, so the templates in the header
 * only move elements. broadcast_strides serves assignment and stops on a mismatch, while the two
 * joining functions return an ArrayShapeError, so their callers learn of a bad shape before a
 * result is allocated. Both joining functions check the axis first, then compute the joined size,
 * then pass the whole shape through one common size limit.
 */
#include "ir_common/tensor/nd_array.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <limits>

#include "base/panic.h"

namespace npu::ir_common {

// An empty shape gives 1, the count of a rank 0 array. The product runs left to right, so a zero
// size helps only if it comes before the overflow: [0, 2^40, 2^40] gives 0, [2^40, 2^40, 0] stops.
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
  // Must precede the subtraction below, which would wrap for a source of higher rank.
  if (from_shape.size() > to_shape.size()) fail();
  // Stride 0 is the default, so leading dimensions and repeated ones need no write. A source [3,
  // 1] with strides [1, 1] read as [2, 3, 4] has lead 1 and gets [0, 1, 0].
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

namespace {

// Refuses a shape whose elements, at up to 8 bytes each, do not fit a signed machine word, so an
// allocation of the result cannot wrap.
base::Result<std::vector<std::uint64_t>, ArrayShapeError> within_limits(std::vector<std::uint64_t> shape) {
  // The limit is 2^60 - 1 elements, tested after every factor: [2^30, 2^30] is refused, and a
  // later size of 0 does not rescue a product already too large.
  std::uint64_t count = 1;
  for (std::uint64_t size : shape) {
    auto next = base::try_mul(count, size);
    if (!next || *next > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 8) {
      return ArrayShapeError{ArrayShapeError::Kind::Overflow,
                             fmt::format("[{}] holds too many elements", fmt::join(shape, ", "))};
    }
    count = *next;
  }
  return shape;
}

base::Result<void, ArrayShapeError> check_axis(std::size_t ndim, std::size_t axis) {
  if (axis >= ndim) {
    return ArrayShapeError{ArrayShapeError::Kind::OutOfBounds,
                           fmt::format("axis {} of a {}-dimensional array", axis, ndim)};
  }
  return {};
}

}  // namespace

base::Result<std::vector<std::uint64_t>, ArrayShapeError> repeated_shape(std::span<const std::uint64_t> shape,
                                                                         std::size_t axis, std::uint64_t count) {
  if (count == 0) return ArrayShapeError{ArrayShapeError::Kind::Unsupported, "no arrays to join"};
  if (auto axis_ok = check_axis(shape.size(), axis); axis_ok.is_error()) return std::move(axis_ok).error();
  std::vector<std::uint64_t> result(shape.begin(), shape.end());
  // Sizes [2, 3] repeated 4 times along axis 1 become [2, 12]. An axis of size 0 stays 0 for any
  // count.
  auto joined = base::try_mul(result[axis], count);
  if (!joined) return ArrayShapeError{ArrayShapeError::Kind::Overflow, "the joined axis size overflows"};
  result[axis] = *joined;
  return within_limits(std::move(result));
}

base::Result<std::vector<std::uint64_t>, ArrayShapeError> concatenated_shape(
    std::span<const std::vector<std::uint64_t>> shapes, std::size_t axis) {
  using Kind = ArrayShapeError::Kind;
  if (shapes.empty()) return ArrayShapeError{Kind::Unsupported, "no arrays to join"};
  const std::vector<std::uint64_t>& first = shapes.front();
  if (auto axis_ok = check_axis(first.size(), axis); axis_ok.is_error()) return std::move(axis_ok).error();
  std::vector<std::uint64_t> result = first;
  // Starts from zero because the loop adds every shape, the first included: [2, 3] and [2, 5]
  // along axis 1 give [2, 8].
  result[axis] = 0;
  for (const std::vector<std::uint64_t>& shape : shapes) {
    bool same = shape.size() == first.size();
    // A rank mismatch leaves `same` false before the loop starts, so first[i] is never read past
    // its end, and shape[axis] below is in range.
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
  // The axis sum fitting 64 bits says nothing about the product of all sizes, which is checked
  // here.
  return within_limits(std::move(result));
}

}  // namespace npu::ir_common
