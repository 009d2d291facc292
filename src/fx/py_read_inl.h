#pragma once
// Template bodies of py_read.h.

namespace npu::fx::detail {

[[noreturn]] void raise_too_many_items(const char* what);
// RuntimeError naming `what`, whose entries changed while it was read (Python's `text`).
[[noreturn]] void raise_changed_while_read(const char* what, const char* text);

template <class F>
void for_each_iterated(py::handle iterable, const char* what, F&& body) {
  py::object iterator = py::reinterpret_steal<py::object>(PyObject_GetIter(iterable.ptr()));
  if (!iterator) throw_current();
  std::size_t count = 0;
  while (PyObject* item = PyIter_Next(iterator.ptr())) {
    py::object held = py::reinterpret_steal<py::object>(item);
    if (PyErr_CheckSignals() != 0) throw_current();
    if (++count > kMaxIterableItems) raise_too_many_items(what);
    body(held);
  }
  if (PyErr_Occurred()) throw_current();
}

template <class F>
void for_each_dict_item(const py::dict& dict, const char* what, F&& body) {
  const Py_ssize_t size = PyDict_Size(dict.ptr());
  Py_ssize_t position = 0;
  Py_ssize_t seen = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(dict.ptr(), &position, &key, &value)) {
    if (++seen > size) raise_changed_while_read(what, "dictionary keys changed during iteration");
    // The body may run Python code: hold the entry while it does.
    py::object k = py::reinterpret_borrow<py::object>(key);
    py::object v = py::reinterpret_borrow<py::object>(value);
    body(k, v);
    if (PyDict_Size(dict.ptr()) != size) {
      raise_changed_while_read(what, "dictionary changed size during iteration");
    }
  }
}

}  // namespace npu::fx::detail
