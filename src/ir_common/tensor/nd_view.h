#pragma once
// Dynamic-rank strided views over borrowed memory: the n-dimensional window through which typed
// tensor data is read and written. A view is a pointer to the element at index (0, ..., 0), the
// size of every dimension and the stride of every dimension in elements (signed, so a view may
// walk backwards). Elements are loaded and stored through memcpy: buffer memory made from byte
// vectors or lent by another owner need not be aligned for the element type.
//
// A view never owns its memory and never checks that it stays inside it: whoever builds one
// (Buffer::range_view and friends) checks the extent first. Index access is bounds-checked
// against the view's own shape.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/assert.h"
#include "base/checked.h"
#include "base/panic.h"
#include "utils/indexer.h"

namespace npu::ir_common {

// How one element of type T sits in memory: its bytes, little-endian as the host. bool reads any
// non-zero byte as true, so a stray byte value never makes an invalid bool.
template <class T>
struct ElementCodec {
  static_assert(std::is_trivially_copyable_v<T>);
  static T load(const std::byte* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
  }
  static void store(std::byte* at, const T& value) { std::memcpy(at, &value, sizeof(T)); }
};
template <>
struct ElementCodec<bool> {
  static bool load(const std::byte* at) { return *at != std::byte{0}; }
  static void store(std::byte* at, bool value) { *at = std::byte{value ? std::uint8_t{1} : std::uint8_t{0}}; }
};

// Row-major strides (in elements) of a list of sizes: the last is 1, each other the product of
// the sizes after it (wrapping, as shape arithmetic does).
std::vector<std::int64_t> row_major_strides(std::span<const std::uint64_t> shape);

template <class T, class Byte>
class BasicNdView {
 public:
  using value_type = T;

  // Unchecked: every element the shape and strides reach from `origin` must lie in memory that
  // outlives the view. The lengths of shape and strides must match, else the call stops.
  BasicNdView(Byte* origin, std::vector<std::uint64_t> shape, std::vector<std::int64_t> strides)
      : origin_(origin), shape_(std::move(shape)), strides_(std::move(strides)) {
    NPU_ASSERT_EQ(shape_.size(), strides_.size());
  }

  // A mutable view reads like a read-only one.
  template <class OtherByte>
    requires(std::is_same_v<Byte, const std::byte> && std::is_same_v<OtherByte, std::byte>)
  BasicNdView(const BasicNdView<T, OtherByte>& other)  // NOLINT: implicit by design
      : BasicNdView(other.origin(), other.shape(), other.strides()) {}

  std::size_t ndim() const { return shape_.size(); }
  const std::vector<std::uint64_t>& shape() const { return shape_; }
  const std::vector<std::int64_t>& strides() const { return strides_; }
  Byte* origin() const { return origin_; }

  // Number of elements (1 for rank 0).
  std::uint64_t len() const {
    std::uint64_t n = 1;
    for (std::uint64_t s : shape_) n = base::wrapping_mul(n, s);
    return n;
  }
  bool empty() const { return len() == 0; }

  // The element at an index; an index of the wrong rank or past a dimension stops the call.
  T get(std::span<const std::uint64_t> index) const { return ElementCodec<T>::load(address(index)); }
  T get(std::initializer_list<std::uint64_t> index) const {
    return get(std::span<const std::uint64_t>(index.begin(), index.size()));
  }

  void set(std::span<const std::uint64_t> index, const T& value) const
    requires(!std::is_const_v<Byte>)
  {
    ElementCodec<T>::store(address(index), value);
  }
  void set(std::initializer_list<std::uint64_t> index, const T& value) const
    requires(!std::is_const_v<Byte>)
  {
    set(std::span<const std::uint64_t>(index.begin(), index.size()), value);
  }

  // Calls f(element) for every element in row-major order (last dimension fastest).
  template <class F>
  void for_each(F&& f) const {
    utils::Indexer walk(0, shape_, strides_);
    while (auto offset = walk.next()) f(ElementCodec<T>::load(at_offset(*offset)));
  }

  // Replaces every element by f(element), in row-major order.
  template <class F>
  void map_inplace(F&& f) const
    requires(!std::is_const_v<Byte>)
  {
    utils::Indexer walk(0, shape_, strides_);
    while (auto offset = walk.next()) {
      Byte* at = at_offset(*offset);
      ElementCodec<T>::store(at, f(ElementCodec<T>::load(at)));
    }
  }

  void fill(const T& value) const
    requires(!std::is_const_v<Byte>)
  {
    map_inplace([&](const T&) { return value; });
  }

  // The elements in row-major order.
  std::vector<T> to_vec() const {
    std::vector<T> out;
    out.reserve(static_cast<std::size_t>(len()));
    for_each([&](const T& v) { out.push_back(v); });
    return out;
  }

 private:
  Byte* at_offset(std::int64_t elements) const {
    return origin_ + base::wrapping_mul(elements, static_cast<std::int64_t>(sizeof(T)));
  }
  Byte* address(std::span<const std::uint64_t> index) const {
    NPU_ASSERT_EQ(index.size(), shape_.size());
    std::int64_t offset = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
      if (index[i] >= shape_[i]) base::panic_index(index[i], shape_[i]);
      offset = base::wrapping_add(
          offset, base::wrapping_mul(static_cast<std::int64_t>(index[i]), strides_[i]));
    }
    return at_offset(offset);
  }

  Byte* origin_;
  std::vector<std::uint64_t> shape_;
  std::vector<std::int64_t> strides_;
};

template <class T>
using NdView = BasicNdView<T, const std::byte>;
template <class T>
using NdViewMut = BasicNdView<T, std::byte>;

// A contiguous run of elements of T starting at a byte address of any alignment.
template <class T, class Byte>
class BasicElementSlice {
 public:
  BasicElementSlice(Byte* data, std::size_t len) : data_(data), len_(len) {}

  std::size_t size() const { return len_; }
  bool empty() const { return len_ == 0; }
  Byte* data() const { return data_; }

  // Element i; i past the end stops the call.
  T operator[](std::size_t i) const { return ElementCodec<T>::load(checked(i)); }
  void set(std::size_t i, const T& value) const
    requires(!std::is_const_v<Byte>)
  {
    ElementCodec<T>::store(checked(i), value);
  }
  std::vector<T> to_vec() const {
    std::vector<T> out;
    out.reserve(len_);
    for (std::size_t i = 0; i < len_; ++i) out.push_back(ElementCodec<T>::load(data_ + i * sizeof(T)));
    return out;
  }

 private:
  Byte* checked(std::size_t i) const {
    if (i >= len_) base::panic_index(i, len_);
    return data_ + i * sizeof(T);
  }
  Byte* data_;
  std::size_t len_;
};

template <class T>
using ElementSlice = BasicElementSlice<T, const std::byte>;
template <class T>
using ElementSliceMut = BasicElementSlice<T, std::byte>;

}  // namespace npu::ir_common
