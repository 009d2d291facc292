#pragma once
// Box<T>: an owning pointer with value semantics, for recursive and separately held members.
// Copying clones the pointee and equality compares pointees. Moving hands the pointee over in
// O(1), so deep trees move without being rebuilt; a moved-from box is empty and may only be
// assigned to or destroyed.

#include <compare>
#include <memory>
#include <utility>

namespace npu::base {

template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(const T& value) : p_(std::make_unique<T>(value)) {}
  Box(T&& value) : p_(std::make_unique<T>(std::move(value))) {}
  Box(const Box& other) : p_(std::make_unique<T>(*other.p_)) {}
  Box(Box&& other) noexcept : p_(std::move(other.p_)) {}
  Box& operator=(const Box& other) {
    if (this != &other) p_ = std::make_unique<T>(*other.p_);
    return *this;
  }
  // `other` may live inside the current pointee: the pointer is taken before the old one dies.
  Box& operator=(Box&& other) noexcept {
    if (this != &other) p_ = std::move(other.p_);
    return *this;
  }

  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }
  T& get() { return *p_; }
  const T& get() const { return *p_; }

  friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }
  friend auto operator<=>(const Box& a, const Box& b)
    requires std::three_way_comparable<T>
  {
    return *a.p_ <=> *b.p_;
  }

 private:
  std::unique_ptr<T> p_;
};

}  // namespace npu::base
