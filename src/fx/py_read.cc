/*
 * Reads Python objects into C++ values through the C API, and turns failures into a pending Python
 * error that throw_current then throws. Larger reads are built from smaller ones: class_name and
 * host_storage chain attr, call_method and to_string, so an error in an inner step reaches the
 * caller unchanged. The functions touch reference counts and the interpreter's error state, so the
 * caller must hold the interpreter lock.
 */
#include "fx/py_read.h"

#include <fmt/format.h>

#include "base/bounded_text.h"
#include "pyutil/interrupts.h"

namespace npu::fx::detail {

void raise(PyObject* type, const std::string& message) {
  PyErr_SetString(type, message.c_str());
  // The thrown object takes the pending error out of the interpreter, so the error must be set
  // before this call.
  throw_current();
}

void raise_conversion_error(py::handle object, const char* expected) {
  const char* type_name = Py_TYPE(object.ptr())->tp_name;
  // tp_name may carry a module prefix; the binding layer shows the bare name.
  std::string_view bare(type_name);
  // Cuts after the last dot: "torch.fx.node.Node" becomes "Node", and a name without a dot stays
  // whole.
  if (auto dot = bare.rfind('.'); dot != std::string_view::npos) bare.remove_prefix(dot + 1);
  raise_type_error(fmt::format("'{}' object cannot be converted to '{}'", bare, expected));
}

void raise_from(py::error_already_set& cause, const std::string& message) {
  if (!pyutil::is_ordinary(cause)) throw cause;  // an interrupt is not a failure to read
  // Puts the caught error back as the pending one, because py::raise_from needs it there to chain
  // from.
  cause.restore();
  // Chains the new TypeError to the restored exception as its __cause__.
  py::raise_from(PyExc_TypeError, message.c_str());
  throw_current();
}

void raise_too_many_items(const char* what) {
  raise(PyExc_ValueError, fmt::format("{} has more than {} items", what, kMaxIterableItems));
}

void raise_changed_while_read(const char* what, const char* text) {
  raise(PyExc_RuntimeError, fmt::format("{} changed while it was read: {}", what, text));
}

py::tuple snapshot(py::handle sequence, const char* what) {
  // A list or tuple copies at its present length; anything else is iterated, within the bound.
  if (PyList_Check(sequence.ptr()) || PyTuple_Check(sequence.ptr())) {
    // An exact tuple comes back as itself with a new reference, which serves as a copy because a
    // tuple's items cannot be replaced.
    PyObject* tuple = PySequence_Tuple(sequence.ptr());
    if (tuple == nullptr) throw_current();
    return py::reinterpret_steal<py::tuple>(tuple);
  }
  py::list items;
  for_each_iterated(sequence, what, [&](py::handle item) { items.append(item); });
  PyObject* tuple = PySequence_Tuple(items.ptr());
  if (tuple == nullptr) throw_current();
  return py::reinterpret_steal<py::tuple>(tuple);
}

py::object attr(py::handle object, const char* name) {
  PyObject* result = PyObject_GetAttrString(object.ptr(), name);
  if (result == nullptr) throw_current();
  return py::reinterpret_steal<py::object>(result);
}

py::object call_method(py::handle object, const char* name) {
  py::object method = attr(object, name);
  PyObject* result = PyObject_CallNoArgs(method.ptr());
  if (result == nullptr) throw_current();
  return py::reinterpret_steal<py::object>(result);
}

std::string class_name(py::handle object) {
  return to_string(attr(attr(object, "__class__"), "__name__"));
}

std::string to_string(py::handle object) {
  if (!PyUnicode_Check(object.ptr())) raise_conversion_error(object, "PyString");
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
  if (data == nullptr) throw_current();
  // The buffer belongs to the str object, so it is copied, with its explicit size so that embedded
  // NUL characters survive.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string repr_text(py::handle object) {
  PyObject* text = PyObject_Repr(object.ptr());
  if (text == nullptr) {
    // The binding layer's fallback when repr_text() itself fails.
    pyutil::clear_ordinary_error();
    return "<unprintable object>";
  }
  py::object repr = py::reinterpret_steal<py::object>(text);
  // Length and cut both count code points, not UTF-8 bytes, so a multi-byte character is never
  // split.
  const Py_ssize_t length = PyUnicode_GetLength(repr.ptr());
  constexpr auto shown = static_cast<Py_ssize_t>(base::kShownTextLength);
  if (length <= shown) return to_string(repr);
  PyObject* head = PyUnicode_Substring(repr.ptr(), 0, shown);
  if (head == nullptr) throw_current();
  return to_string(py::reinterpret_steal<py::object>(head)) +
         base::shown_length_note(static_cast<std::size_t>(length));
}

std::int64_t to_i64(py::handle object) {
  // Accepts ints and objects with __index__; a float such as 2.0 raises TypeError instead of being
  // truncated.
  PyObject* index = PyNumber_Index(object.ptr());
  if (index == nullptr) throw_current();
  long long value = PyLong_AsLongLong(index);
  Py_DECREF(index);
  // -1 is both a valid result and the failure mark, so only a pending error tells them apart.
  if (value == -1 && PyErr_Occurred()) throw_current();
  return value;
}

std::uint64_t to_u64(py::handle object) {
  PyObject* index = PyNumber_Index(object.ptr());
  if (index == nullptr) throw_current();
  unsigned long long value = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  // The failure mark equals 2^64 - 1, itself a valid value. A negative int ends here with
  // OverflowError.
  if (value == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw_current();
  return value;
}

bool to_bool(py::handle object) {
  if (!PyBool_Check(object.ptr())) raise_conversion_error(object, "PyBool");
  return object.ptr() == Py_True;
}

py::dict to_dict(py::handle object) {
  if (!PyDict_Check(object.ptr())) raise_conversion_error(object, "PyDict");
  return py::reinterpret_borrow<py::dict>(object);
}

py::object host_storage(py::handle tensor, std::string_view name) {
  const std::string device = to_string(attr(attr(tensor, "device"), "type"));
  if (device != "cpu") {
    raise(PyExc_ValueError,
          fmt::format("tensor `{}` is on the {} device, without host memory to read: parameters, "
                      "buffers and inputs must be CPU tensors",
                      name, device));
  }
  if (PyObject_HasAttrString(tensor.ptr(), "untyped_storage")) {
    return call_method(tensor, "untyped_storage");
  }
  return call_method(call_method(tensor, "storage"), "untyped");
}

std::string exception_text(const py::error_already_set& error) {
  py::object value = error.value();
  // With no exception value to print, the text comes from what().
  if (!value) return error.what();
  return repr_text(value);
}

}  // namespace npu::fx::detail
