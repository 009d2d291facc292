#include "python/compiled_graph_binding.h"

#include <cstdint>
#include <span>
#include <string>

#include "driver/compiled_graph.h"
#include "driver/compiled_ir.h"
#include "driver/python_bytes.h"
#include "pyutil/boundary.h"

namespace npu::python {

namespace py = pybind11;
using driver::CompiledGraph;

namespace {

py::object optional_count(std::optional<std::uint64_t> count) {
  return count ? py::object(py::int_(*count)) : py::object(py::none());
}

CompiledGraph deserialize_entry(const py::object& bytes, const py::object& tag) {
  if (!py::isinstance<py::bytes>(bytes)) throw py::type_error("argument 'bytes' must be bytes");
  if (!py::isinstance<py::str>(tag)) throw py::type_error("argument 'tag' must be str");
  // Read in place: the caller holds the bytes object for the whole call.
  const std::span<const std::uint8_t> view(
      reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(bytes.ptr())),
      static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  return pyutil::unwrap(CompiledGraph::deserialize(view, tag.cast<std::string>()));
}

}  // namespace

void bind_compiled_graph(py::module_& m) {
  py::class_<CompiledGraph>(m, "CompiledGraph")
      .def("is_edf", &CompiledGraph::is_edf, "is_edf($self)\n--\n\n")
      .def("task_num", [](const CompiledGraph& g) { return optional_count(g.task_num()); },
           "task_num($self)\n--\n\n")
      .def("npu_task_num",
           [](const CompiledGraph& g) { return optional_count(g.npu_task_num()); },
           "npu_task_num($self)\n--\n\n")
      .def("cpu_task_num",
           [](const CompiledGraph& g) { return optional_count(g.cpu_task_num()); },
           "cpu_task_num($self)\n--\n\n")
      .def("serialize",
           [](const CompiledGraph& g) {
             return driver::to_python_bytes(pyutil::unwrap(g.serialize()));
           },
           "serialize($self)\n--\n\n")
      .def_static("deserialize", &deserialize_entry, "deserialize(bytes, tag)\n--\n\n")
      // A copy of the IR (its tensor buffers shared, nothing else) and of the tag.
      .def("encapsulate",
           [](const CompiledGraph& g) { return driver::CompiledIr::into_capsule(g.ir(), g.tag()); },
           "encapsulate($self)\n--\n\n");
}

}  // namespace npu::python
