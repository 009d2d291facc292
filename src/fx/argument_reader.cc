// Sorting a Python argument value into an Argument: a fixed sequence of tests, the first that
// accepts the value decides. Values of no recognised kind stay opaque references.

#include <algorithm>
#include <optional>

#include "fx/argument.h"
#include "fx/py_read.h"
#include "pyutil/interrupts.h"

namespace npu::fx {

using namespace detail;

namespace {

// The element rule of node sequences: each element is None (absent) or an FX node (its name).
// Returns nothing when any element is neither.
std::optional<std::vector<std::optional<std::string>>> node_entries(const py::tuple& items) {
  std::vector<std::optional<std::string>> entries;
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  entries.reserve(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    // A borrowed reference, kept alive by the tuple for the whole loop.
    py::handle item = PyTuple_GET_ITEM(items.ptr(), i);
    if (item.is_none()) {
      entries.emplace_back();
      continue;
    }
    try {
      // Nodes are recognised by the name of their class, so no torch.fx type object is needed
      // here.
      if (class_name(item) != "Node") return std::nullopt;
      entries.emplace_back(to_string(attr(item, "name")));
    } catch (py::error_already_set& error) {
      // Only an ordinary error means "not a node"; the others must reach the caller and not be
      // taken for a failed test.
      if (!pyutil::is_ordinary(error)) throw;
      return std::nullopt;
    }
  }
  return entries;
}

// How many entries of a sequence name a node; it chooses between the plain, None and optional
// kinds.
enum class Presence { AllPresent, AllAbsent, Mixed };

Presence presence(const std::vector<std::optional<std::string>>& entries) {
  const auto present =
      std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.has_value(); });
  // Tested before the zero case, so an empty sequence counts as all present. With 1 of 3 entries
  // present neither test holds and the result is Mixed.
  if (present == static_cast<std::ptrdiff_t>(entries.size())) return Presence::AllPresent;
  if (present == 0) return Presence::AllAbsent;
  return Presence::Mixed;
}

// Call only when every entry is present: each one is dereferenced unchecked. Taking the vector by
// value lets the strings be moved out.
std::vector<std::string> all_names(std::vector<std::optional<std::string>> entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (auto& entry : entries) names.push_back(std::move(*entry));
  return names;
}

// Tuples may hold only nodes and None. A tuple such as (1, 2) is refused with an error, where the
// list [1, 2] would become an ArgVecInt.
Argument read_tuple(py::handle tuple) {
  auto entries = node_entries(py::reinterpret_borrow<py::tuple>(tuple));
  if (!entries) {
    raise_type_error("PyTuple, but none of NodeTuple, OptionalNodeTuple, NoneTuple, " +
                     repr_text(tuple));
  }
  switch (presence(*entries)) {
    case Presence::AllPresent:  // the empty tuple too
      return {ArgNodeTuple{all_names(std::move(*entries))}};
    case Presence::AllAbsent:
      return {ArgNoneTuple{entries->size()}};
    case Presence::Mixed:
      break;
  }
  return {ArgOptionalNodeTuple{std::move(*entries)}};
}

// Converts every element with `convert`; nothing when one fails (its exception discarded).
template <class T, class F>
std::optional<std::vector<T>> convert_all(const py::tuple& items, F&& convert) {
  std::vector<T> values;
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  values.reserve(static_cast<std::size_t>(size));
  // One failing element drops the whole attempt, including the values already converted, so the
  // caller can try the next kind on the same items.
  try {
    for (Py_ssize_t i = 0; i < size; ++i) values.push_back(convert(PyTuple_GET_ITEM(items.ptr(), i)));
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return std::nullopt;
  }
  return values;
}

// The predicates passed here look only at the element's type and run no Python code, so a list can
// be ruled out without raising and discarding an exception.
template <class P>
bool all_items(const py::tuple& items, P&& predicate) {
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  for (Py_ssize_t i = 0; i < size; ++i) {
    if (!predicate(PyTuple_GET_ITEM(items.ptr(), i))) return false;
  }
  return true;
}

// All or nothing: the first element that is no expression ends the walk. Unlike convert_all it
// catches nothing, so an exception from try_sym_expr goes to the caller.
std::optional<std::vector<SymExpr>> try_all_sym_exprs(const py::tuple& items) {
  std::vector<SymExpr> values;
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  for (Py_ssize_t i = 0; i < size; ++i) {
    auto value = try_sym_expr(PyTuple_GET_ITEM(items.ptr(), i));
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  return values;
}

Argument read_list(py::handle list) {
  // A list subclass may define its own __len__, which can raise. The length only decides the empty
  // case; the loops below take theirs from the snapshot.
  const Py_ssize_t size = PyObject_Length(list.ptr());
  if (size < 0) throw_current();
  if (size == 0) return {ArgEmptyList{}};
  // The conversions below may run Python code that changes the list: they read a snapshot.
  const py::tuple items = snapshot(list, "argument list");

  if (auto entries = node_entries(items)) {
    // Comes before the node kinds, since a node can also stand for a symbolic value. If one
    // element does not convert, the whole list is sorted as nodes and None.
    if (auto exprs = try_all_sym_exprs(items)) return {ArgVecSymExpr{std::move(*exprs)}};
    switch (presence(*entries)) {
      case Presence::AllPresent:
        return {ArgNodeList{all_names(std::move(*entries))}};
      case Presence::AllAbsent:
        return {ArgNoneList{entries->size()}};
      case Presence::Mixed:
        break;
    }
    return {ArgOptionalNodeList{std::move(*entries)}};
  }
  // Elements that cannot convert are seen before converting, so that the usual lists (of
  // ints) do not raise an exception per discarded attempt.
  if (all_items(items, [](PyObject* item) { return PyBool_Check(item); })) {
    // When a conversion fails the list is not refused yet but falls through to the next kind.
    if (auto bools = convert_all<bool>(items, [](py::handle item) { return to_bool(item); })) {
      return {ArgVecBool{std::move(*bools)}};
    }
  }
  // Bools pass this check too, as does any object with __index__, so [True, 2] is tried here after
  // failing the bool test. The bool test must therefore stay first.
  if (all_items(items, [](PyObject* item) { return PyIndex_Check(item) != 0; })) {
    if (auto ints =
            convert_all<std::int64_t>(items, [](py::handle item) { return to_i64(item); })) {
      return {ArgVecInt{std::move(*ints)}};
    }
  }
  auto to_f64 = [](py::handle item) {
    double value = PyFloat_AsDouble(item.ptr());
    // -1.0 is both a valid value and the error signal, so only a pending Python error tells them
    // apart.
    if (value == -1.0 && PyErr_Occurred()) throw_current();
    return value;
  };
  // Has no type check before it, because PyFloat_AsDouble also accepts ints and objects with
  // __float__. It has to follow the integer test, or [1, 2] would become floats.
  if (auto floats = convert_all<double>(items, to_f64)) return {ArgVecFloat{std::move(*floats)}};
  // The last attempt, for lists that node_entries rejected; the earlier call saw only lists of
  // nodes and None.
  if (auto exprs = try_all_sym_exprs(items)) return {ArgVecSymExpr{std::move(*exprs)}};
  raise_type_error(
      "PyList, but none of EmptyList, NodeList, OptionalNodeList, NoneList, VecBool, VecInt, "
      "VecFloat, VecSymExpr: " +
      repr_text(list));
}

// Runs one discarding test: its result, or nothing when it raised.
template <class F>
auto attempt(F&& read) -> std::optional<decltype(read())> {
  // Discards only ordinary Python errors. If the test itself returns an optional, the result has
  // two layers: the outer is empty when it raised, the inner when it said no.
  try {
    return read();
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return std::nullopt;
  }
}

}  // namespace

Argument Argument::extract(const py::handle& value) {
  PyObject* object = value.ptr();
  // Both checks accept subclasses, so a named tuple is read as a tuple and refused unless it holds
  // only nodes and None.
  if (PyTuple_Check(object)) return read_tuple(value);
  if (PyList_Check(object)) return read_list(value);
  // Must precede the integer test, which True and False would pass as well.
  if (PyBool_Check(object)) return {ArgBool{object == Py_True}};
  // Not wrapped in attempt: an error from the conversion reaches the caller instead of turning the
  // int into an ArgValue.
  if (PyLong_Check(object)) return {ArgInt{to_i64(value)}};
  if (PyFloat_Check(object)) {
    double number = PyFloat_AsDouble(object);
    if (number == -1.0 && PyErr_Occurred()) throw_current();
    return {ArgFloat{number}};
  }
  // Before the node test for the same reason as in lists: a node that converts to an expression is
  // kept as one.
  if (auto expr = try_sym_expr(value)) return {ArgSymExpr{std::move(*expr)}};
  if (auto name = attempt([&] {
        return class_name(value) == "Node" ? std::optional(to_string(attr(value, "name")))
                                           : std::nullopt;
      });
      name && *name) {
    // The first dereference opens the layer of attempt, the second the optional name.
    return {ArgNode{std::move(**name)}};
  }
  // The class check comes first so that other values cost no discarded exception. If the
  // extraction raises an ordinary error, the value goes on through the remaining tests and may end
  // as an ArgValue.
  if (has_torch_class(value, "dtype")) {
    if (auto v = attempt([&] { return extract_dtype(value); })) return {ArgDtype{*v}};
  }
  if (has_torch_class(value, "layout")) {
    if (auto v = attempt([&] { return extract_layout(value); })) return {ArgLayout{*v}};
  }
  if (has_torch_class(value, "device")) {
    if (auto v = attempt([&] { return Device::extract(value); })) return {ArgDevice{*v}};
  }
  if (has_torch_class(value, "memory_format")) {
    if (auto v = attempt([&] { return extract_memory_format(value); })) {
      return {ArgMemoryFormat{*v}};
    }
  }
  // Without this test None would be kept as an opaque ArgValue.
  if (value.is_none()) return {ArgNone{}};
  return {ArgValue{ref(value)}};
}

// Adds to the end of `names` without clearing it, in argument order and with repeats: the tuple
// (a, a) adds "a" twice.
void append_node_names(const Argument& argument, std::vector<std::string>& names) {
  std::visit(
      [&](const auto& arg) {
        using T = std::decay_t<decltype(arg)>;
        // Kinds matching no branch add nothing. That includes ArgValue, whose object is not
        // searched for nodes.
        if constexpr (std::is_same_v<T, ArgNode>) {
          names.push_back(arg.name);
        } else if constexpr (std::is_same_v<T, ArgNodeList> || std::is_same_v<T, ArgNodeTuple>) {
          names.insert(names.end(), arg.names.begin(), arg.names.end());
        } else if constexpr (std::is_same_v<T, ArgOptionalNodeList> ||
                             std::is_same_v<T, ArgOptionalNodeTuple>) {
          for (const auto& entry : arg.names) {
            if (entry) names.push_back(*entry);
          }
        }
      },
      argument.value);
}

}  // namespace npu::fx
