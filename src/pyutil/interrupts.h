#pragma once
// Python errors a reader may turn into an absent value or a message of its own, and those it
// must not. Pending signals are handled in any Python code a reader calls, and what a signal's
// handler raises must reach the caller as itself, never as a missing value or a refusal: a
// KeyboardInterrupt or SystemExit (no Exception at all), and also an Exception that came out of a
// handler (a deadline's TimeoutError), told by the handler's frame in its traceback.
// Header-only, so the FX reader, which links no boundary, shares it.

#include <pybind11/pybind11.h>

#include <unordered_set>

namespace npu::pyutil {

namespace detail {

// How many frames of a traceback are looked at for a signal handler's.
inline constexpr int kTracebackFrames = 1024;

// The code objects of the signal handlers that are Python code, now.
inline std::unordered_set<PyObject*> signal_handler_codes() {
  namespace py = pybind11;
  std::unordered_set<PyObject*> codes;
  const py::module_ signal = py::module_::import("signal");
  for (const py::handle number : signal.attr("valid_signals")()) {
    const py::object handler = signal.attr("getsignal")(number);
    py::object function = handler;
    if (py::hasattr(handler, "__func__")) {
      function = handler.attr("__func__");
    } else if (!py::hasattr(handler, "__code__") && py::hasattr(handler, "__call__")) {
      function = py::getattr(py::type::of(handler), "__call__", py::none());
    }
    py::object code = py::getattr(function, "__code__", py::none());
    if (!code.is_none()) codes.insert(code.ptr());
  }
  return codes;
}

}  // namespace detail

// Whether the exception whose traceback is `traceback` passed through a Python signal handler.
// Never raises: a failure to tell counts as no.
inline bool raised_by_signal_handler(PyObject* traceback) {
  namespace py = pybind11;
  if (traceback == nullptr || traceback == Py_None) return false;
  try {
    const std::unordered_set<PyObject*> codes = detail::signal_handler_codes();
    if (codes.empty()) return false;
    py::object entry = py::reinterpret_borrow<py::object>(traceback);
    for (int i = 0; i < detail::kTracebackFrames && !entry.is_none(); ++i) {
      if (codes.count(entry.attr("tb_frame").attr("f_code").ptr()) != 0) return true;
      entry = entry.attr("tb_next");
    }
  } catch (const py::error_already_set&) {
    PyErr_Clear();
  }
  return false;
}

// Whether `error` is an ordinary failure: an Exception that no signal handler raised.
inline bool is_ordinary(const pybind11::error_already_set& error) {
  return error.matches(PyExc_Exception) && !raised_by_signal_handler(error.trace().ptr());
}

// Clears the Python error now set (if any) when it is ordinary; throws it when it is not.
inline void clear_ordinary_error() {
  if (PyErr_Occurred() == nullptr) return;
  if (PyErr_ExceptionMatches(PyExc_Exception) == 0) throw pybind11::error_already_set();
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  const bool from_handler = raised_by_signal_handler(traceback);
  PyErr_Restore(type, value, traceback);
  if (from_handler) throw pybind11::error_already_set();
  PyErr_Clear();
}

}  // namespace npu::pyutil
