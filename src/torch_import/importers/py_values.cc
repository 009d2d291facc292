// The Python value readers: each read runs under the interpreter lock and turns a Python
// exception into the reader's error report.

#include "torch_import/importers/py_values.h"

#include <pybind11/pybind11.h>

#include <limits>

#include "base/debug.h"
#include "fx/py_read.h"
#include "pyutil/boundary.h"
#include "pyutil/interrupts.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

namespace {

namespace py = pybind11;
namespace imsg = importer_messages;

// "TypeError: ..." of the exception in flight.
std::string py_exception_text(py::error_already_set& error) {
  // `__name__` carries no module, so a `json.JSONDecodeError` is shown as "JSONDecodeError". These
  // reads touch Python objects, so the caller must hold the interpreter lock.
  std::string type = py::str(error.type().attr("__name__"));
  std::string value = py::str(error.value());
  // An exception raised without a message, such as `ValueError()`, gives the bare type name with
  // no trailing colon.
  return value.empty() ? type : type + ": " + value;
}

// Shared by Python exceptions and by the range check in extract_py_i32, so both failures read
// alike.
base::ErrorReport py_extract_failed(const fx::Argument& argument, std::string_view cause) {
  return base::make_error(std::string(imsg::kCantExtract) + base::bounded_debug_string(argument) +
                          std::string(imsg::kExtractCause) + std::string(cause));
}

// Runs `read` on the Value's object under the lock; a non-Value argument or a raised Python
// exception is the reader's error.
template <class T, class F>
base::Result<T> read_py_value(const fx::Argument& argument, F&& read) {
  const auto* value = std::get_if<fx::ArgValue>(&argument.value);
  if (value == nullptr) {
    return base::make_error(std::string(imsg::kArgumentPrefix) + base::bounded_debug_string(argument) +
                            std::string(imsg::kNotPyValue));
  }
  // Taken outside the `try` so that the lock is still held in the handler, which reads the Python
  // exception.
  py::gil_scoped_acquire gil;
  try {
    // The handle borrows the object without adding a reference, so `read` should return a C++
    // value and keep no handle.
    return read(py::handle(reinterpret_cast<PyObject*>(value->object.get())));
  } catch (py::error_already_set& error) {
    // An exception that is not ordinary is not reworded as a failed extraction. It is put back as
    // the interpreter's current error first, so that take_python_error can find it there.
    if (!pyutil::is_ordinary(error)) {
      error.restore();
      return pyutil::take_python_error();
    }
    return py_extract_failed(argument, py_exception_text(error));
  }
}

}  // namespace

base::Result<std::string> extract_py_string(const fx::Argument& argument) {
  return read_py_value<std::string>(argument,
                                 [](py::handle object) { return fx::detail::to_string(object); });
}

base::Result<std::int32_t> extract_py_i32(const fx::Argument& argument) {
  auto wide = read_py_value<std::int64_t>(argument,
                                       [](py::handle object) { return fx::detail::to_i64(object); });
  if (wide.is_error()) return std::move(wide).error();
  // The value is read with 64 bits and narrowed only after this check: 2147483647 passes, while
  // 2147483648 is read without trouble and refused here.
  if (*wide < std::numeric_limits<std::int32_t>::min() ||
      *wide > std::numeric_limits<std::int32_t>::max()) {
    return py_extract_failed(argument, imsg::kOutOfRange);
  }
  return static_cast<std::int32_t>(*wide);
}

base::Result<std::uint64_t> extract_py_u64(const fx::Argument& argument) {
  // Read as unsigned from the start, because a signed 64-bit step would lose the values from 2^63
  // upwards.
  return read_py_value<std::uint64_t>(argument,
                                   [](py::handle object) { return fx::detail::to_u64(object); });
}

base::Result<std::optional<std::string>> extract_py_optional_string(const fx::Argument& argument) {
  // The lambda names its return type because its two returns, `nullopt` and a string, would not
  // deduce to one type. A None gives a successful result that holds an empty optional, which
  // callers must tell apart from an error.
  return read_py_value<std::optional<std::string>>(
      argument, [](py::handle object) -> std::optional<std::string> {
        if (object.is_none()) return std::nullopt;
        return fx::detail::to_string(object);
      });
}

std::optional<std::string> py_str_of(const fx::ArgValue& value) {
  py::gil_scoped_acquire gil;
  py::handle object(reinterpret_cast<PyObject*>(value.object.get()));
  // The null test comes first because PyUnicode_Check reads the object's type. Instances of `str`
  // subclasses pass too.
  if (object.ptr() == nullptr || !PyUnicode_Check(object.ptr())) return std::nullopt;
  return fx::detail::to_string(object);
}

}  // namespace npu::torch_import
