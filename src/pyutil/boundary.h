#pragma once
// The Python boundary: every entry point from Python runs inside it, so no C++ exception
// unwinds into the interpreter. Error reports become RuntimeError with their full printed form,
// a report holding only a Python exception re-raises that exception, argument faults become
// ValueError, operating-system errors (std::system_error) the OSError subclass of their errno
// (std::filesystem::filesystem_error with its first path as the filename), and panics become
// native_compiler_runtime.PanicException (a BaseException). A message longer than 64 KiB keeps
// its first and last 32 KiB around "... (N bytes left out) ...".

#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "base/error.h"
#include "base/result.h"

namespace npu::pyutil {

// Thrown to carry an error report through pybind11's dispatcher.
class ReportError : public std::exception {
 public:
  explicit ReportError(base::ErrorReport report) : report_(std::move(report)) {}
  const char* what() const noexcept override { return report_.message().c_str(); }
  const base::ErrorReport& report() const { return report_; }

 private:
  base::ErrorReport report_;
};

// An argument fault: raised as ValueError. The text is kept whole: it may quote the caller's
// text, NULs included, which what() would cut.
class ArgumentError : public std::invalid_argument {
 public:
  explicit ArgumentError(std::string message)
      : std::invalid_argument(message), message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The PanicException class, created on first use in the module native_compiler_runtime.
PyObject* panic_exception_type();

// Installs the translator for the extension module being initialised (local to it) and
// registers the runtime module.
void install_boundary();

// Sets the Python error for the exception in flight; used by entry points outside pybind11.
void set_python_error(std::exception_ptr error);

// Runs `body` inside the boundary: returns its result, or nullptr with a Python error set.
template <class F>
PyObject* guarded(F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    set_python_error(std::current_exception());
    return nullptr;
  }
}

// The Python error currently set, taken into an error report that holds it.
base::ErrorReport take_python_error();

// Unwraps a result at the boundary, throwing ReportError on failure.
template <class T>
T unwrap(base::Result<T> result) {
  if (result.is_error()) throw ReportError(std::move(result).error());
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

}  // namespace npu::pyutil
