#pragma once
// Owned n-dimensional arrays beside the borrowed views of nd_view.h: an array holds its elements
// row-major in memory of its own and hands out views of them, so everything that works on views
// (element access, walks, assignment) works on arrays too. Also the two whole-array operations
// of tensor data: assignment of one view into another with broadcasting, and concatenation of
// views along an axis.
//
// Include only where arrays are built: tensor code reaches it through tensor_data.h.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir_common/tensor/nd_view.h"
#include "utils/indexer.h"

namespace npu::ir_common {

// The product of the sizes; stops with the multiplication-overflow message when it does not fit.
std::uint64_t checked_element_count(std::span<const std::uint64_t> shape);

template <class T>
class NdArray {
 public:
  // An array of the given sizes, every element holding the all-zero bit pattern.
  explicit NdArray(std::vector<std::uint64_t> shape)
      : shape_(std::move(shape)),
        bytes_(base::narrow<std::size_t>(base::mul(checked_element_count(shape_), std::uint64_t{sizeof(T)}))) {}

  // The values in row-major order; their count must be the product of the sizes, else the call
  // stops.
  static NdArray from_vec(std::vector<std::uint64_t> shape, const std::vector<T>& values) {
    NdArray array(std::move(shape));
    NPU_ASSERT_EQ(static_cast<std::uint64_t>(values.size()), array.len());
    for (std::size_t i = 0; i < values.size(); ++i) ElementCodec<T>::store(array.bytes_.data() + i * sizeof(T), values[i]);
    return array;
  }

  // A copy of the elements a view reaches, in the view's row-major order.
  static NdArray from_view(const NdView<T>& view) {
    NdArray array(view.shape());
    std::byte* out = array.bytes_.data();
    view.for_each([&](const T& value) {
      ElementCodec<T>::store(out, value);
      out += sizeof(T);
    });
    return array;
  }

  std::size_t ndim() const { return shape_.size(); }
  const std::vector<std::uint64_t>& shape() const { return shape_; }
  std::uint64_t len() const { return bytes_.size() / sizeof(T); }

  NdView<T> view() const { return NdView<T>(bytes_.data(), shape_, row_major_strides(shape_)); }
  NdViewMut<T> view_mut() { return NdViewMut<T>(bytes_.data(), shape_, row_major_strides(shape_)); }
  T get(std::initializer_list<std::uint64_t> index) const { return view().get(index); }
  std::vector<T> to_vec() const { return view().to_vec(); }

  bool operator==(const NdArray& other) const { return shape_ == other.shape_ && bytes_ == other.bytes_; }

 private:
  std::vector<std::uint64_t> shape_;
  std::vector<std::byte> bytes_;
};

// ---- Broadcasting ----

// The strides (in elements) under which a view of `from_shape` with `from_strides` reads as a view
// of `to_shape`: dimensions are matched from the last one backwards, a dimension of size 1 repeats
// (stride 0), and dimensions in front of the source's first repeat the whole source. When the
// source has more dimensions than the target, or a matched pair differs and the source's size is
// not 1, the call stops with "could not broadcast array from shape {from} to shape {to}".
std::vector<std::int64_t> broadcast_strides(std::span<const std::uint64_t> from_shape,
                                            std::span<const std::int64_t> from_strides,
                                            std::span<const std::uint64_t> to_shape);

// Writes `source` into every element of `target`: a zero-dimensional source fills it, a source of
// the same sizes goes element by element, any other source is broadcast first (see above). The
// two must not share memory.
template <class T>
void assign(const NdViewMut<T>& target, const NdView<T>& source) {
  std::vector<std::int64_t> strides = broadcast_strides(source.shape(), source.strides(), target.shape());
  utils::Indexer to(0, target.shape(), target.strides());
  utils::Indexer from(0, target.shape(), strides);
  const auto width = static_cast<std::int64_t>(sizeof(T));
  while (auto to_offset = to.next()) {
    std::int64_t from_offset = *from.next();
    ElementCodec<T>::store(target.origin() + base::wrapping_mul(*to_offset, width),
                           ElementCodec<T>::load(source.origin() + base::wrapping_mul(from_offset, width)));
  }
}

// ---- Concatenation ----

// Why views could not be joined.
struct ArrayShapeError {
  enum class Kind : std::uint8_t {
    Unsupported,        // nothing to join
    OutOfBounds,        // the axis is not below the number of dimensions
    Overflow,           // the result's element count does not fit a signed machine word
    IncompatibleShape,  // the views differ in a dimension other than the axis
  };
  Kind kind;
  std::string detail;
  bool operator==(const ArrayShapeError&) const = default;
};
// "array shape error (out of bounds): axis 2 of a 2-dimensional array" and the like.
std::string to_string(const ArrayShapeError& error);

// The shape of the views joined along `axis`, or why they cannot be joined.
base::Result<std::vector<std::uint64_t>, ArrayShapeError> concatenated_shape(
    std::span<const std::vector<std::uint64_t>> shapes, std::size_t axis);
// The shape of `count` copies of one shape joined along `axis` (checked without listing them).
base::Result<std::vector<std::uint64_t>, ArrayShapeError> repeated_shape(std::span<const std::uint64_t> shape,
                                                                         std::size_t axis, std::uint64_t count);

// The views joined along `axis` in order: the result is allocated once at its final size and
// filled view after view.
namespace nd_array_detail {
// Fills `result` with n views, view_at(0) to view_at(n - 1), one after the other along `axis`.
template <class T, class ViewAt>
void append_along(NdArray<T>& result, std::size_t axis, std::uint64_t n, ViewAt&& view_at) {
  NdViewMut<T> whole = result.view_mut();
  std::uint64_t start = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    const NdView<T>& view = view_at(i);
    std::vector<std::uint64_t> part_shape = whole.shape();
    part_shape[axis] = view.shape()[axis];
    std::byte* origin = whole.origin() + start * static_cast<std::uint64_t>(whole.strides()[axis]) * sizeof(T);
    assign(NdViewMut<T>(origin, std::move(part_shape), whole.strides()), view);
    start += view.shape()[axis];
  }
}
}  // namespace nd_array_detail

template <class T>
base::Result<NdArray<T>, ArrayShapeError> concatenate(std::size_t axis, std::span<const NdView<T>> views) {
  std::vector<std::vector<std::uint64_t>> shapes;
  shapes.reserve(views.size());
  for (const NdView<T>& view : views) shapes.push_back(view.shape());
  auto shape = concatenated_shape(shapes, axis);
  if (shape.is_error()) return std::move(shape).error();
  NdArray<T> result(std::move(shape).value());
  nd_array_detail::append_along(result, axis, views.size(),
                                [&](std::uint64_t i) -> const NdView<T>& { return views[i]; });
  return result;
}

// `count` copies of the view joined along `axis`: the concatenation of count equal views, whose
// size is checked before any copy is made.
template <class T>
base::Result<NdArray<T>, ArrayShapeError> repeat(const NdView<T>& view, std::size_t axis, std::uint64_t count) {
  auto shape = repeated_shape(view.shape(), axis, count);
  if (shape.is_error()) return std::move(shape).error();
  NdArray<T> result(std::move(shape).value());
  // An empty result has nothing to fill, however many copies were asked for.
  if (result.len() != 0) {
    nd_array_detail::append_along(result, axis, count, [&](std::uint64_t) -> const NdView<T>& { return view; });
  }
  return result;
}

}  // namespace npu::ir_common
