#pragma once
// A strong reference to a Python object, counted through the interpreter's reference count.
// Holders need not include Python: the object type is only declared here. A copy or release
// without the interpreter lock is queued and carried out the next time a reference is taken
// with the lock held, so FX models may be dropped on any thread.

#include <cstdint>

struct _object;

namespace npu::base {
class DebugFormatter;
}

namespace npu::fx {

class PyRef {
 public:
  PyRef() = default;
  // Takes over a reference the caller owns (a new reference from the C API).
  static PyRef steal(_object* object);
  // Takes a new reference to an object the caller only borrows.
  static PyRef borrow(_object* object);

  PyRef(const PyRef& other);
  PyRef(PyRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  PyRef& operator=(const PyRef& other);
  PyRef& operator=(PyRef&& other) noexcept;
  ~PyRef();

  _object* get() const { return object_; }
  // Gives up ownership without touching the count; the caller now owns the reference.
  _object* release() {
    _object* object = object_;
    object_ = nullptr;
    return object;
  }
  explicit operator bool() const { return object_ != nullptr; }
  std::uintptr_t address() const { return reinterpret_cast<std::uintptr_t>(object_); }

  // Identity: two references are equal when they hold the same object.
  bool operator==(const PyRef& other) const { return object_ == other.object_; }

  // Carries out the queued count changes; the caller holds the interpreter lock.
  static void drain_pending();

 private:
  explicit PyRef(_object* object) : object_(object) {}
  _object* object_ = nullptr;
};

// Debug form: "Py(0x7f...)", the object's address in lowercase hexadecimal.
void debug_fmt(base::DebugFormatter& f, const PyRef& ref);

}  // namespace npu::fx
