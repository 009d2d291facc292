#include "python/compile_binding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/compile_driver.h"

namespace npu::python {

namespace py = pybind11;

const char* const kCompileDoc =
    "compile(model, input_args, target_npu=\"corvane\", *, input_kwargs=None, "
    "target_ir=\"edf\", config=None, verbose=False, enable_cache=False, "
    "ignore_compile_error=False, skip_trace=False, skip_preprocess=False, print_fx_graph=False, "
    "only_cpu_tasks=False, experimental_lower_only_einsum_by_dpe=None, dump_tag=None, "
    "dump_path=None, dump_lir=True, **kwargs)\n--\n\n";

namespace {

[[noreturn]] void wrong_type(std::string_view name, std::string_view expected,
                             const py::handle& value) {
  throw py::type_error("argument '" + std::string(name) + "' must be " + std::string(expected) +
                       ", not " + py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>());
}

std::string text_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::str>(value)) wrong_type(name, "str", value);
  return value.cast<std::string>();
}
std::optional<std::string> optional_text(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  return text_argument(name, value);
}
bool flag_argument(std::string_view name, const py::handle& value) {
  if (!py::isinstance<py::bool_>(value)) wrong_type(name, "bool", value);
  return value.cast<bool>();
}
std::optional<py::dict> optional_dict(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  if (!py::isinstance<py::dict>(value)) wrong_type(name, "dict or None", value);
  return py::reinterpret_borrow<py::dict>(value);
}
std::optional<std::uint64_t> optional_index(std::string_view name, const py::handle& value) {
  if (value.is_none()) return std::nullopt;
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    wrong_type(name, "int or None", value);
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
  static const py::object sequence_type =
      py::module_::import("collections.abc").attr("Sequence");
  if (!py::isinstance<py::list>(value) && !py::isinstance<py::tuple>(value) &&
      !py::isinstance(value, sequence_type)) {
    wrong_type(name, "a sequence", value);
  }
  return py::reinterpret_borrow<py::object>(value);
}

// Keyword-only arguments, in signature order.
constexpr std::array<std::string_view, 14> kKeywordOnly = {
    "input_kwargs",    "target_ir",      "config",         "verbose",
    "enable_cache",    "ignore_compile_error", "skip_trace", "skip_preprocess",
    "print_fx_graph",  "only_cpu_tasks", "experimental_lower_only_einsum_by_dpe",
    "dump_tag",        "dump_path",      "dump_lir"};

}  // namespace

py::object compile_entry(py::args args, py::kwargs kwargs) {
  constexpr std::array<const char*, 3> kPositional = {"model", "input_args", "target_npu"};
  if (args.size() > kPositional.size()) {
    throw py::type_error("compile() takes at most 3 positional arguments (" +
                         std::to_string(args.size()) + " given)");
  }
  std::array<py::object, 3> positional;
  for (std::size_t i = 0; i < args.size(); ++i) positional[i] = args[i];
  py::dict rest;
  py::dict named;
  for (auto [key, value] : kwargs) {
    const std::string name = py::str(key).cast<std::string>();
    bool is_positional = false;
    for (std::size_t i = 0; i < kPositional.size(); ++i) {
      if (name != kPositional[i]) continue;
      if (positional[i]) throw py::type_error("compile() got multiple values for argument '" + name + "'");
      positional[i] = py::reinterpret_borrow<py::object>(value);
      is_positional = true;
    }
    if (is_positional) continue;
    bool known = false;
    for (std::string_view keyword : kKeywordOnly) known = known || name == keyword;
    (known ? named : rest)[key] = value;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (!positional[i]) {
      throw py::type_error(std::string("compile() missing required argument '") + kPositional[i] + "'");
    }
  }

  driver::CompileRequest request;
  request.model = positional[0];
  request.input_args = sequence_argument("input_args", positional[1]);
  if (positional[2]) request.target_npu = text_argument("target_npu", positional[2]);
  auto get = [&](const char* name) -> std::optional<py::object> {
    if (!named.contains(name)) return std::nullopt;
    return py::reinterpret_borrow<py::object>(named[name]);
  };
  if (auto v = get("input_kwargs")) request.input_kwargs = optional_dict("input_kwargs", *v);
  if (auto v = get("target_ir")) request.target_ir = text_argument("target_ir", *v);
  if (auto v = get("config")) request.config = optional_dict("config", *v);
  if (auto v = get("verbose")) request.verbose = flag_argument("verbose", *v);
  if (auto v = get("enable_cache")) request.enable_cache = flag_argument("enable_cache", *v);
  if (auto v = get("ignore_compile_error")) {
    request.ignore_compile_error = flag_argument("ignore_compile_error", *v);
  }
  if (auto v = get("skip_trace")) request.skip_trace = flag_argument("skip_trace", *v);
  if (auto v = get("skip_preprocess")) request.skip_preprocess = flag_argument("skip_preprocess", *v);
  if (auto v = get("print_fx_graph")) request.print_fx_graph = flag_argument("print_fx_graph", *v);
  if (auto v = get("only_cpu_tasks")) request.only_cpu_tasks = flag_argument("only_cpu_tasks", *v);
  if (auto v = get("experimental_lower_only_einsum_by_dpe")) {
    request.experimental_lower_only_einsum_by_dpe =
        optional_index("experimental_lower_only_einsum_by_dpe", *v);
  }
  if (auto v = get("dump_tag")) request.dump_tag = optional_text("dump_tag", *v);
  if (auto v = get("dump_path")) request.dump_path = optional_text("dump_path", *v);
  if (auto v = get("dump_lir")) request.dump_lir = flag_argument("dump_lir", *v);
  request.kwargs = std::move(rest);
  driver::CompileResult result = driver::compile_impl(std::move(request));
  if (auto* module = std::get_if<py::object>(&result)) return std::move(*module);
  return py::cast(std::move(std::get<driver::CompiledGraph>(result)));
}

}  // namespace npu::python
