#pragma once
// Template bodies of py_read.h.

#include "base/panic.h"

namespace npu::fx::detail {

template <class F>
void for_each_dict_item(const py::dict& dict, F&& body) {
  const Py_ssize_t size = PyDict_Size(dict.ptr());
  Py_ssize_t position = 0;
  Py_ssize_t seen = 0;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  while (PyDict_Next(dict.ptr(), &position, &key, &value)) {
    if (++seen > size) base::panic("dictionary keys changed during iteration");
    // The body may run Python code: hold the entry while it does.
    py::object k = py::reinterpret_borrow<py::object>(key);
    py::object v = py::reinterpret_borrow<py::object>(value);
    body(k, v);
    if (PyDict_Size(dict.ptr()) != size) base::panic("dictionary changed size during iteration");
  }
}

}  // namespace npu::fx::detail
