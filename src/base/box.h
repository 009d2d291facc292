#pragma once
// Box<T>: an owning pointer with value semantics, for recursive and separately held members.
// Copying clones the pointee and equality compares pointees. Moving hands the pointee over in
// O(1), so deep trees move without being rebuilt; a moved-from box is empty and may only be
// assigned to or destroyed (any other use stops the call rather than dereference null).
//
// ErasedBox<T>: the same value semantics for a T that is only declared where the box is held,
// copied, compared, printed or released. Its operations (copy, release, equality, debug form,
// JSON form and, when T has one, display form) are bound when a box is made from a T, where T is
// complete; everywhere else a forward declaration of T is enough. So a record can hold a big or
// not yet built payload without its header. Reading one from JSON needs the complete T
// (base/from_value.h).

#include <compare>
#include <memory>
#include <string>
#include <type_traits>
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

class DebugFormatter;
class JsonWriter;
template <class T>
void debug_write(DebugFormatter& f, const T& value);
template <class T>
void json_write(JsonWriter& w, const T& value);

// The operations of an ErasedBox<T>, one table per T.
template <class T>
struct ErasedOps {
  T* (*copy)(const T&);
  void (*release)(T*);
  bool (*equal)(const T&, const T&);
  void (*debug)(DebugFormatter&, const T&);
  void (*write_json)(JsonWriter&, const T&);
  void (*display)(std::string&, const T&);  // null when T has no display(std::string&, const T&)
};

namespace erased_detail {

// A type that declares its forms (NPU_DECLARE_FORMS, or hand-written hooks) is printed and
// written through them; otherwise the engines are instantiated where the box is made, which must
// then see base/debug.h and base/json_writer.h.
template <class T>
void debug(DebugFormatter& f, const T& value) {
  if constexpr (requires { debug_fmt(f, value); }) {
    debug_fmt(f, value);
  } else {
    debug_write(f, value);
  }
}

template <class T>
void write(JsonWriter& w, const T& value) {
  if constexpr (requires { write_json(w, value); }) {
    write_json(w, value);
  } else {
    json_write(w, value);
  }
}

template <class T>
constexpr auto display_of() -> void (*)(std::string&, const T&) {
  if constexpr (requires(std::string& out, const T& value) { display(out, value); }) {
    return [](std::string& out, const T& value) { display(out, value); };
  } else {
    return nullptr;
  }
}

template <class T>
inline constexpr ErasedOps<T> kOps{
    [](const T& value) { return new T(value); },
    [](T* value) { delete value; },
    [](const T& a, const T& b) { return a == b; },
    &debug<T>,
    &write<T>,
    display_of<T>(),
};

}  // namespace erased_detail

template <class T>
class ErasedBox {
 public:
  // A box of T{}; needs the complete T.
  template <class U = T>
  ErasedBox() : ErasedBox(U{}) {}
  ErasedBox(const T& value) : p_(new T(value)), ops_(&erased_detail::kOps<T>) {}
  ErasedBox(T&& value) : p_(new T(std::move(value))), ops_(&erased_detail::kOps<T>) {}
  ErasedBox(const ErasedBox& other) : p_(other.ops_->copy(other.get())), ops_(other.ops_) {}
  ErasedBox(ErasedBox&& other) noexcept
      : p_(std::exchange(other.p_, nullptr)), ops_(other.ops_) {}
  ErasedBox& operator=(const ErasedBox& other) {
    if (this != &other) *this = ErasedBox(other);
    return *this;
  }
  // `other` may live inside the current pointee: it is taken over before the old one dies.
  ErasedBox& operator=(ErasedBox&& other) noexcept {
    if (this != &other) {
      T* old = std::exchange(p_, std::exchange(other.p_, nullptr));
      const ErasedOps<T>* old_ops = std::exchange(ops_, other.ops_);
      if (old != nullptr) old_ops->release(old);
    }
    return *this;
  }
  ~ErasedBox() {
    if (p_ != nullptr) ops_->release(p_);
  }

  T& operator*() { return get(); }
  const T& operator*() const { return get(); }
  T* operator->() { return &get(); }
  const T* operator->() const { return &get(); }
  T& get() {
    if (p_ == nullptr) panic("use of a moved-from Box");
    return *p_;
  }
  const T& get() const {
    if (p_ == nullptr) panic("use of a moved-from Box");
    return *p_;
  }
  const ErasedOps<T>& ops() const {
    get();
    return *ops_;
  }

  // Appends the pointee's display form; stops when T has none.
  void display_into(std::string& out) const {
    if (ops().display == nullptr) panic("no display form for this boxed value");
    ops_->display(out, get());
  }

  friend bool operator==(const ErasedBox& a, const ErasedBox& b) {
    return a.ops().equal(a.get(), b.get());
  }

 private:
  T* p_;
  const ErasedOps<T>* ops_;
};

// The forms of the pointee, found by argument-dependent lookup as the engines' hooks.
template <class T>
void debug_fmt(DebugFormatter& f, const ErasedBox<T>& box) {
  box.ops().debug(f, box.get());
}
template <class T>
void write_json(JsonWriter& w, const ErasedBox<T>& box) {
  box.ops().write_json(w, box.get());
}

}  // namespace npu::base
