#include "fx/py_ref.h"

#include <Python.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace npu::fx {

namespace {

// Count changes made without the interpreter lock, applied later under it. Increments are
// applied before decrements, so an object kept alive by a queued copy never dies early.
struct PendingCounts {
  std::mutex mutex;
  std::atomic<bool> any{false};  // lets the common case skip the mutex
  std::vector<PyObject*> increments;
  std::vector<PyObject*> decrements;
};

PendingCounts& pending() {
  static auto* counts = new PendingCounts();  // never destroyed: used during interpreter exit
  return *counts;
}

bool lock_held() { return Py_IsInitialized() != 0 && PyGILState_Check() != 0; }

void increment(PyObject* object) {
  if (object == nullptr) return;
  if (lock_held()) {
    Py_INCREF(object);
    return;
  }
  std::lock_guard guard(pending().mutex);
  pending().increments.push_back(object);
  pending().any = true;
}

void decrement(PyObject* object) {
  if (object == nullptr) return;
  if (lock_held()) {
    Py_DECREF(object);
    return;
  }
  std::lock_guard guard(pending().mutex);
  pending().decrements.push_back(object);
  pending().any = true;
}

}  // namespace

PyRef PyRef::steal(_object* object) {
  drain_pending();
  return PyRef(object);
}

PyRef PyRef::borrow(_object* object) {
  drain_pending();
  Py_XINCREF(object);
  return PyRef(object);
}

PyRef::PyRef(const PyRef& other) : object_(other.object_) { increment(object_); }

PyRef& PyRef::operator=(const PyRef& other) {
  if (this != &other) {
    increment(other.object_);
    decrement(std::exchange(object_, other.object_));
  }
  return *this;
}

PyRef& PyRef::operator=(PyRef&& other) noexcept {
  if (this != &other) decrement(std::exchange(object_, std::exchange(other.object_, nullptr)));
  return *this;
}

PyRef::~PyRef() { decrement(object_); }

void PyRef::drain_pending() {
  if (!pending().any.load()) return;
  std::vector<PyObject*> increments;
  std::vector<PyObject*> decrements;
  {
    std::lock_guard guard(pending().mutex);
    pending().any = false;
    increments.swap(pending().increments);
    decrements.swap(pending().decrements);
  }
  for (PyObject* object : increments) Py_INCREF(object);
  for (PyObject* object : decrements) Py_DECREF(object);
}

}  // namespace npu::fx
