#pragma once
// Python errors a reader may turn into an absent value or a message of its own, and those it
// must not: a KeyboardInterrupt (or SystemExit) can be raised by any Python code a reader calls,
// since pending signals are handled there, and it must reach the caller as itself, never as a
// missing value or a refusal. Header-only, so the FX reader, which links no boundary, shares it.

#include <pybind11/pybind11.h>

namespace npu::pyutil {

// Whether `error` is an ordinary failure: an Exception, not an interrupt.
inline bool is_ordinary(const pybind11::error_already_set& error) {
  return error.matches(PyExc_Exception);
}

// Clears the Python error now set (if any) when it is ordinary; throws it when it is an
// interrupt.
inline void clear_ordinary_error() {
  if (PyErr_Occurred() == nullptr) return;
  if (PyErr_ExceptionMatches(PyExc_Exception) == 0) throw pybind11::error_already_set();
  PyErr_Clear();
}

}  // namespace npu::pyutil
