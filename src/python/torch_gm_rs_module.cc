// The extension module torch_gm_rs: Python's direct view of the FX reader. It holds only the
// submodule `test`, with print_torch_gm (reads a GraphModule and prints what was read) and the
// class CustomFn (a named native callable, created only by native code).

#include <pybind11/pybind11.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/panic.h"
#include "fx/custom_fn.h"
#include "fx/graph_module.h"
#include "pyutil/boundary.h"
#include "python/arguments.h"

namespace py = pybind11;

namespace npu::python {
namespace {

// Writes to file descriptor 1 itself, not Python's sys.stdout; a failed write stops the call.
void write_stdout(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      base::panic(std::string("failed printing to stdout: ") + std::strerror(errno));
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Arguments are taken as given and checked here, so no refusal shows an argument's repr (a
// graph module's, or anything a caller passes by mistake).
void print_torch_gm(const py::args& args, const py::kwargs& kwargs) {
  constexpr std::array<const char*, 1> kPositional = {"gm"};
  const BoundArguments bound = bind_arguments("print_torch_gm", kPositional, 1, {}, args,
                                              kwargs, OtherKeywords::Refused);
  fx::PyRef::drain_pending();
  const fx::GraphModule module = fx::GraphModule::extract(bound.positional[0]);
  write_stdout("gm: " + base::debug_string(module) + "\n");
}

// A Python instance of CustomFn holds the native value.
struct CustomFnObject {
  fx::CustomFn fn;
};

constexpr std::string_view kCustomFnClass = "CustomFn";

py::object call_custom_fn(const py::handle& self, const py::args& args,
                          const py::kwargs& kwargs) {
  const CustomFnObject& fn = self_argument<CustomFnObject>("__call__", kCustomFnClass, self);
  // Keyword arguments are absent, not an empty dict, when none were given.
  fx::PyRef keywords = kwargs.empty() ? fx::PyRef() : fx::PyRef::borrow(kwargs.ptr());
  fx::PyRef result = (*fn.fn.func)(fx::PyRef::borrow(args.ptr()), keywords);
  return py::reinterpret_steal<py::object>(result.release());
}

// Instances read `__name__` from the class's dict; setting it as a class attribute would rename
// the class itself, so the property goes into the type's dict directly.
void add_instance_name(py::class_<CustomFnObject>& cls) {
  py::cpp_function getter([](const py::handle& self) {
    return self_argument<CustomFnObject>("__name__", kCustomFnClass, self).fn.name;
  });
  py::object property = py::module_::import("builtins").attr("property")(getter);
  auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
  if (PyDict_SetItemString(type->tp_dict, "__name__", property.ptr()) != 0) {
    throw py::error_already_set();
  }
  PyType_Modified(type);
}

// Adds `value` to `module` under `name`, listing the name in the module's __all__.
void add_exported(py::module_& module, const char* name, const py::object& value) {
  if (!py::hasattr(module, "__all__")) module.attr("__all__") = py::list();
  module.attr("__all__").cast<py::list>().append(name);
  module.attr(name) = value;
}

}  // namespace
}  // namespace npu::python

PYBIND11_MODULE(torch_gm_rs, m) {
  using namespace npu::python;
  npu::pyutil::install_boundary();
  py::options options;
  options.disable_function_signatures();
  m.doc() = "";

  static py::module_::module_def test_def;
  py::module_ test = py::module_::create_extension_module("test", nullptr, &test_def);

  // The class has no module name: created outside any scope, it reports "builtins" as its
  // module, as CPython does for every type whose name carries none.
  py::class_<CustomFnObject> custom_fn(py::handle(), "CustomFn", "");
  custom_fn.attr("__module__") = "builtins";
  custom_fn.def("__call__", &call_custom_fn);
  // Only native code makes instances; from Python the class refuses to be built, in its own words
  // rather than pybind11's ("CustomFn: No constructor defined!").
  custom_fn.def(py::init([](const py::args&, const py::kwargs&) -> CustomFnObject {
    throw py::type_error("No constructor defined for CustomFn");
  }));
  add_instance_name(custom_fn);
  add_exported(test, "CustomFn", custom_fn);

  py::cpp_function print(&print_torch_gm, py::name("print_torch_gm"), py::scope(test),
                         "print_torch_gm(gm: torch.fx.GraphModule)\n--\n\n");
  add_exported(test, "print_torch_gm", print);

  add_exported(m, "test", test);
}
