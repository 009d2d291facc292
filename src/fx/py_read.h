#pragma once
// Shared steps of the FX reader: attribute reads, conversions with the binding layer's error
// texts, and raising. Failures are thrown as pybind11::error_already_set holding the exception.
// Internal to the fx library and to the import, which reads parameters the same way.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fx/py_ref.h"
#include "fx/sym_expr.h"

namespace npu::fx::detail {

namespace py = pybind11;

[[noreturn]] void raise(PyObject* type, const std::string& message);
[[noreturn]] inline void raise_type_error(const std::string& message) {
  raise(PyExc_TypeError, message);
}
// The binding layer's type mismatch: "'int' object cannot be converted to 'PyString'".
[[noreturn]] void raise_conversion_error(py::handle object, const char* expected);
// Raises TypeError `message` whose cause is the exception in flight (`cause`).
[[noreturn]] void raise_from(py::error_already_set& cause, const std::string& message);
// Throws the Python error currently set.
[[noreturn]] inline void throw_current() { throw py::error_already_set(); }

py::object attr(py::handle object, const char* name);
py::object call_method(py::handle object, const char* name);
// __class__.__name__, which must be a string.
std::string class_name(py::handle object);
// A Python str (or subclass), else the conversion error naming "PyString".
std::string to_string(py::handle object);
// The object's repr for a message: its first base::kShownTextLength characters, then "... (N
// characters)" when longer (a list read from a graph may hold millions of items).
std::string repr_text(py::handle object);
// The interpreter's index conversion into 64 bits (OverflowError when out of range).
std::int64_t to_i64(py::handle object);
std::uint64_t to_u64(py::handle object);
// A Python bool, else the conversion error naming "PyBool".
bool to_bool(py::handle object);
// A dict (or subclass), else the conversion error naming "PyDict".
py::dict to_dict(py::handle object);

inline PyRef ref(py::handle object) { return PyRef::borrow(object.ptr()); }

// Most items read from one Python iterable: the nodes of a graph, the items of an argument list,
// the sizes of a tensor, the users of a node. Endless iterables are refused at this bound.
inline constexpr std::size_t kMaxIterableItems = 1'000'000;

// Calls body(item) for each item of iter(iterable), holding the item meanwhile. Pending signals
// are handled between items (Ctrl-C ends an endless read), and more than kMaxIterableItems items
// raise ValueError naming `what`.
template <class F>
void for_each_iterated(py::handle iterable, const char* what, F&& body);

// The items of a sequence as they are now, in a tuple that holds each of them: converting an item
// may run Python code (__index__, a property) that changes a list while it is being read.
py::tuple snapshot(py::handle sequence, const char* what);

// Iterates a dict in its order. Python code the body runs (a tensor's methods) may change the
// dict: a change of size or keys raises RuntimeError naming `what`, as Python's own iteration
// refuses it.
template <class F>
void for_each_dict_item(const py::dict& dict, const char* what, F&& body);

// The storage behind a tensor whose bytes are read in place: untyped_storage() where PyTorch has
// it, else storage().untyped(), which reports the same address and byte size. Only a CPU tensor
// has host memory there (a meta tensor's storage reports address 0), so a tensor on any other
// device raises ValueError naming it by `name` before its storage is touched.
py::object host_storage(py::handle tensor, std::string_view name);

// Whether the class test of the enumeration readers passes for `name` ("dtype", "device", ...);
// lets callers that discard failures skip building their messages.
bool has_torch_class(py::handle object, std::string_view name);

// SymExpr::extract, or nothing where it would raise (its exception discarded).
std::optional<SymExpr> try_sym_expr(py::handle object);

// The text of an exception for trace events: its type and value, "TypeError('...')".
std::string exception_text(const py::error_already_set& error);

}  // namespace npu::fx::detail

#include "fx/py_read_inl.h"
