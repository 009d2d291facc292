#include "python/arguments.h"

namespace npu::python {

namespace py = pybind11;

namespace {

[[noreturn]] void wrong_argument_type(std::string_view name, std::string_view expected,
                                      const py::handle& value) {
  throw py::type_error("argument '" + std::string(name) + "' must be " + std::string(expected) +
                       ", not " +
                       py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

}  // namespace

std::string text_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::str>(value)) wrong_argument_type(name, "str", value);
  return value.cast<std::string>();
}

std::optional<std::string> optional_text(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  return text_argument(name, value);
}

bool flag_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::bool_>(value)) wrong_argument_type(name, "bool", value);
  return value.cast<bool>();
}

std::optional<py::dict> optional_dict(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  if (!py::isinstance<py::dict>(value)) wrong_argument_type(name, "dict or None", value);
  return py::reinterpret_borrow<py::dict>(value);
}

std::optional<std::uint64_t> optional_index(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    wrong_argument_type(name, "int or None", value);
  }
  const unsigned long long number = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  if (PyErr_Occurred() != nullptr) {
    PyErr_Clear();
    throw py::type_error("argument '" + std::string(name) +
                         "' must be an integer in the unsigned 64-bit range");
  }
  return static_cast<std::uint64_t>(number);
}

py::object sequence_argument(std::string_view name, const py::handle& value) {
  static const py::object sequence_type = py::module_::import("collections.abc").attr("Sequence");
  if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value) &&
      !py::isinstance(value, sequence_type)) {
    wrong_argument_type(name, "a sequence", value);
  }
  return py::reinterpret_borrow<py::object>(value);
}

py::bytes bytes_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::bytes>(value)) wrong_argument_type(name, "bytes", value);
  return py::reinterpret_borrow<py::bytes>(value);
}

std::optional<py::object> BoundArguments::get(const char* name) const {
  if (!named.contains(name)) return std::nullopt;
  return py::reinterpret_borrow<py::object>(named[name]);
}

BoundArguments bind_arguments(std::string_view function,
                              std::span<const char* const> positional_names,
                              std::size_t required_count,
                              std::span<const std::string_view> keyword_only, const py::args& args,
                              const py::kwargs& kwargs) {
  const std::string prefix = std::string(function) + "() ";
  if (args.size() > positional_names.size()) {
    throw py::type_error(prefix + "takes at most " + std::to_string(positional_names.size()) +
                         " positional arguments (" + std::to_string(args.size()) + " given)");
  }
  BoundArguments bound;
  bound.positional.resize(positional_names.size());
  for (std::size_t i = 0; i < args.size(); ++i) bound.positional[i] = args[i];
  for (auto [key, value] : kwargs) {
    const std::string name = py::str(key).cast<std::string>();
    bool is_positional = false;
    for (std::size_t i = 0; i < positional_names.size(); ++i) {
      if (name != positional_names[i]) continue;
      if (bound.positional[i]) {
        throw py::type_error(prefix + "got multiple values for argument '" + name + "'");
      }
      bound.positional[i] = py::reinterpret_borrow<py::object>(value);
      is_positional = true;
    }
    if (is_positional) continue;
    bool known = false;
    for (std::string_view keyword : keyword_only) known = known || name == keyword;
    (known ? bound.named : bound.rest)[key] = value;
  }
  for (std::size_t i = 0; i < required_count; ++i) {
    if (!bound.positional[i]) {
      throw py::type_error(prefix + "missing required argument '" + positional_names[i] + "'");
    }
  }
  return bound;
}

}  // namespace npu::python
