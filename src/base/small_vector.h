#pragma once
// SmallVector: a vector whose first N elements live inside the object, so a short list (a
// tensor's dimensions, nearly always four or fewer) costs no heap allocation. Past N the
// elements move to a std::vector. Unused inline slots hold default values, so T must be cheap to
// default-construct; for other element types use std::vector.

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace npu::base {

template <class T, std::size_t N>
class SmallVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallVector() = default;

  // Room for `count` elements: past N this moves them to the heap once, rather than as they come.
  void reserve(std::size_t count) {
    if (count <= N) return;
    if (on_heap_) {
      heap_.reserve(count);
    } else {
      spill(count);
    }
  }

  void push_back(T value) {
    if (!on_heap_) {
      if (inline_size_ < N) {
        inline_[inline_size_++] = std::move(value);
        return;
      }
      spill(2 * N);
    }
    heap_.push_back(std::move(value));
  }

  std::size_t size() const { return on_heap_ ? heap_.size() : inline_size_; }
  bool empty() const { return size() == 0; }
  T* data() { return on_heap_ ? heap_.data() : inline_.data(); }
  const T* data() const { return on_heap_ ? heap_.data() : inline_.data(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  // Unchecked, like std::vector's: callers index below size().
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }

  std::vector<T> to_vector() const& { return std::vector<T>(begin(), end()); }
  std::vector<T> to_vector() && {
    if (on_heap_) return std::move(heap_);
    return std::vector<T>(std::make_move_iterator(begin()), std::make_move_iterator(end()));
  }

  friend bool operator==(const SmallVector& a, const SmallVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  friend bool operator==(const SmallVector& a, const std::vector<T>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // Moves the inline elements (at most N, fewer than `capacity`) to the heap.
  void spill(std::size_t capacity) {
    heap_.reserve(capacity);
    for (std::size_t i = 0; i < inline_size_; ++i) heap_.push_back(std::move(inline_[i]));
    inline_size_ = 0;
    on_heap_ = true;
  }

  std::array<T, N> inline_{};
  std::size_t inline_size_ = 0;
  std::vector<T> heap_;  // every element once there are more than N
  bool on_heap_ = false;
};

}  // namespace npu::base
