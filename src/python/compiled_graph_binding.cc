#include "python/compiled_graph_binding.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/compiled_graph.h"
#include "driver/compiled_ir.h"
#include "driver/python_bytes.h"
#include "pyutil/boundary.h"
#include "python/arguments.h"

namespace npu::python {

namespace py = pybind11;
using driver::CompiledGraph;

namespace {

constexpr std::string_view kClassName = "native_compiler.CompiledGraph";

py::object optional_count(std::optional<std::uint64_t> count) {
  return count ? py::object(py::int_(*count)) : py::object(py::none());
}

// Every method takes its arguments as given and checks them itself, so that no refusal shows
// an argument's value (pybind11's own refusal prints every argument's repr, a container's
// whole bytes among them).
template <class F>
auto method_without_arguments(std::string_view name, F read) {
  return [name, read](const py::handle& self, const py::args& args, const py::kwargs& kwargs) {
    const CompiledGraph& graph = self_argument<CompiledGraph>(name, kClassName, self);
    refuse_arguments(name, args, kwargs);
    return read(graph);
  };
}

CompiledGraph deserialize_entry(const py::args& args, const py::kwargs& kwargs) {
  constexpr std::array<const char*, 2> kPositional = {"bytes", "tag"};
  const BoundArguments bound = bind_arguments("deserialize", kPositional, 2, {}, args,
                                              kwargs, OtherKeywords::Refused);
  const py::bytes bytes = bytes_argument("bytes", bound.positional[0]);
  const std::string tag = text_argument("tag", bound.positional[1]);
  // Read in place: the caller holds the bytes object for the whole call.
  const std::span<const std::uint8_t> view(
      reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr())),
      static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  return pyutil::unwrap(CompiledGraph::deserialize(view, tag));
}

}  // namespace

void bind_compiled_graph(py::module_& m) {
  py::class_<CompiledGraph>(m, "CompiledGraph")
      .def("is_edf",
           method_without_arguments("is_edf", [](const CompiledGraph& g) { return g.is_edf(); }),
           "is_edf($self)\n--\n\n")
      .def("task_num", method_without_arguments("task_num", [](const CompiledGraph& g) {
             return optional_count(g.task_num());
           }),
           "task_num($self)\n--\n\n")
      .def("npu_task_num", method_without_arguments("npu_task_num", [](const CompiledGraph& g) {
             return optional_count(g.npu_task_num());
           }),
           "npu_task_num($self)\n--\n\n")
      .def("cpu_task_num", method_without_arguments("cpu_task_num", [](const CompiledGraph& g) {
             return optional_count(g.cpu_task_num());
           }),
           "cpu_task_num($self)\n--\n\n")
      .def("serialize", method_without_arguments("serialize", [](const CompiledGraph& g) {
             return driver::to_python_bytes(pyutil::unwrap(g.serialize()));
           }),
           "serialize($self)\n--\n\n")
      .def_static("deserialize", &deserialize_entry, "deserialize(bytes, tag)\n--\n\n")
      // A copy of the IR (its tensor buffers shared, nothing else) and of the tag.
      .def("encapsulate", method_without_arguments("encapsulate", [](const CompiledGraph& g) {
             return driver::CompiledIr::into_capsule(g.ir(), g.tag());
           }),
           "encapsulate($self)\n--\n\n");
}

}  // namespace npu::python
