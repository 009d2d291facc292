#pragma once
// Box<T>: an owning pointer with value semantics, for recursive and separately held members.
// Copying clones the pointee and equality compares pointees. Moving hands the pointee over in
// O(1), so deep trees move without being rebuilt; a moved-from box is empty and may only be
// assigned to or destroyed (any other use stops the call rather than dereference null).

#include <compare>
#include <memory>
#include <utility>

#include "base/panic.h"

namespace npu::base {

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(const T& value) : p_(std::make_unique<T>(value)) {}
  Box(T&& value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(std::make_unique<T>(other.get())) {}
  Box(Box&& other) noexcept : p_(std::move(other.p_)) {}
  Box& operator=(const Box& other) {
    if (this != &other) p_ = std::make_unique<T>(other.get());
    return *this;
  }
  // `other` may live inside the current pointee: the pointer is taken before the old one dies.
  Box& operator=(Box&& other) noexcept {
    if (this != &other) p_ = std::move(other.p_);
    return *this;
  }

  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &get(); }
  T& get() {
    if (!p_) panic("use of a moved-from Box");
    return *p_;
  }
  const T& get() const {
    if (!p_) panic("use of a moved-from Box");
    return *p_;
  }

  friend bool operator==(const Box& a, const Box& b) { return a.get() == b.get(); }
  friend auto operator<=>(const Box& a, const Box& b)
    requires std::three_way_comparable<T>
  {
    return a.get() <=> b.get();
  }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace npu::base
