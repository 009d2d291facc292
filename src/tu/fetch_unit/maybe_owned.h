#pragma once
// A value that is either borrowed from a record or computed for the caller:
// what a fetch sequencer of either kind hands out for a shape it may hold or
// may have to derive. A borrowed value must not outlive its record.

#include <utility>
#include <variant>

namespace npu::tu {

template <class T>
class MaybeOwned {
 public:
  static MaybeOwned borrowed(const T &value) { return MaybeOwned(&value); }
  static MaybeOwned owned(T value) { return MaybeOwned(std::move(value)); }

  const T &get() const {
    if (const T *const *pointer = std::get_if<const T *>(&held_)) return **pointer;
    return std::get<T>(held_);
  }
  const T &operator*() const { return get(); }
  const T *operator->() const { return &get(); }
  bool is_borrowed() const { return std::holds_alternative<const T *>(held_); }

 private:
  explicit MaybeOwned(const T *pointer) : held_(pointer) {}
  explicit MaybeOwned(T value) : held_(std::move(value)) {}
  std::variant<const T *, T> held_;
};

}  // namespace npu::tu
