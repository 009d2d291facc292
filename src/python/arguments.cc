#include "python/arguments.h"

#include "pyutil/interrupts.h"

namespace npu::python {

namespace py = pybind11;

namespace {

// Keyword names are the caller's texts: a message shows at most this many characters of one.
constexpr std::size_t kShownKeyword = 64;

[[noreturn]] void wrong_argument_type(std::string_view name, std::string_view expected,
                                      const py::handle& value) {
  throw py::type_error("argument '" + std::string(name) + "' must be " + std::string(expected) +
                       ", not " + type_name(value));
}

// A keyword as a message shows it: its first characters, "..." after a longer one, a character
// UTF-8 cannot encode (a lone surrogate) as its escape.
std::string shown_keyword(const py::handle& key) {
  const py::str text(key);
  const bool long_key = PyUnicode_GetLength(text.ptr()) > static_cast<Py_ssize_t>(kShownKeyword);
  py::object head =
      long_key ? text[py::slice(0, static_cast<Py_ssize_t>(kShownKeyword), 1)] : py::object(text);
  const py::bytes encoded = py::reinterpret_steal<py::bytes>(
      PyUnicode_AsEncodedString(head.ptr(), "utf-8", "backslashreplace"));
  if (!encoded) throw py::error_already_set();
  return encoded.cast<std::string>() + (long_key ? "..." : "");
}

// The keyword's text; nothing for one UTF-8 cannot encode, which names no parameter.
std::optional<std::string> keyword_text(const py::handle& key) {
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(key.ptr(), &size);
  if (data == nullptr) {
    pyutil::clear_ordinary_error();
    return std::nullopt;
  }
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

std::string type_name(const py::handle& value) {
  return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

std::string text_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::str>(value)) wrong_argument_type(name, "str", value);
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
  if (data == nullptr) {
    // A lone surrogate: the encoder's UnicodeEncodeError names the character and its position.
    const py::error_already_set error;
    throw py::value_error("argument '" + std::string(name) + "' is not encodable as UTF-8: " +
                          py::str(error.value()).cast<std::string>());
  }
  return std::string(data, static_cast<std::size_t>(size));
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
    pyutil::clear_ordinary_error();
    wrong_argument_type(name, "int or None", value);
  }
  const unsigned long long number = PyLong_AsUnsignedLongLong(index);
  Py_DECREF(index);
  if (PyErr_Occurred() != nullptr) {
    pyutil::clear_ordinary_error();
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
                              const py::kwargs& kwargs, OtherKeywords others) {
  const std::string prefix = std::string(function) + "() ";
  if (args.size() > positional_names.size()) {
    throw py::type_error(prefix + "takes at most " + std::to_string(positional_names.size()) +
                         " positional arguments (" + std::to_string(args.size()) + " given)");
  }
  BoundArguments bound;
  bound.positional.resize(positional_names.size());
  for (std::size_t i = 0; i < args.size(); ++i) bound.positional[i] = args[i];
  for (auto [key, value] : kwargs) {
    const std::optional<std::string> text = keyword_text(key);
    if (!text) {
      bound.rest[key] = value;
      continue;
    }
    const std::string& name = *text;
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
  if (others == OtherKeywords::Refused) {
    for (auto [key, value] : bound.rest) {
      throw py::type_error(prefix + "got an unexpected keyword argument '" + shown_keyword(key) +
                           "'");
    }
  }
  for (std::size_t i = 0; i < required_count; ++i) {
    if (!bound.positional[i]) {
      throw py::type_error(prefix + "missing required argument '" + positional_names[i] + "'");
    }
  }
  return bound;
}

void refuse_arguments(std::string_view function, const py::args& args, const py::kwargs& kwargs) {
  const std::size_t given = args.size() + kwargs.size();
  if (given == 0) return;
  throw py::type_error(std::string(function) + "() takes no arguments (" + std::to_string(given) +
                       " given)");
}

void refuse_self(std::string_view method, std::string_view class_name, const py::handle& self) {
  throw py::type_error("descriptor '" + std::string(method) + "' for '" +
                       std::string(class_name) + "' objects doesn't apply to a '" +
                       type_name(self) + "' object");
}

}  // namespace npu::python
