#include "driver/compile_driver.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "driver/config_conversion.h"
#include "driver/dump_files.h"
#include "driver/import_dfg.h"
#include "driver/lazy_imports.h"
#include "driver/messages.h"
#include "driver/target_ir.h"
#include "python/boundary.h"

namespace npu::driver {

namespace {

namespace py = pybind11;

// Step 7: the graph module, by the two skip flags.
py::object obtain_graph_module(const CompileRequest& request, const py::dict& input_kwargs,
                               const py::dict& kwargs) {
  if (!request.skip_trace) {
    if (request.skip_preprocess) throw python::ArgumentError(std::string(messages::kSkipPreprocess));
    return torch_ext().trace_module(request.model, request.input_args, input_kwargs, **kwargs);
  }
  if (!request.skip_preprocess) {
    return torch_ext().preprocess(request.model, request.input_args, **kwargs);
  }
  if (!py::isinstance(request.model, torch_fx().graph_module)) {
    throw py::type_error(std::string(messages::kNotGraphModule));
  }
  return request.model;
}

}  // namespace

CompileResult compile_impl(CompileRequest request) {
  const py::dict input_kwargs = request.input_kwargs.value_or(py::dict());
  const py::dict kwargs = request.kwargs.value_or(py::dict());
  const TargetIr target = parse_target_ir(request.target_ir);
  const std::optional<DumpOptions> dump = check_dump_options(request.dump_tag, request.dump_path);
  if (target == TargetIr::Lir || target == TargetIr::Edf || target == TargetIr::DfgEdf) {
    throw std::runtime_error(fmt::format(messages::kExternalRoad, target_ir_name(target)));
  }
  if (dump) create_dump_directory(*dump);
  if (request.config) {
    const ConfigValue config = convert_config(*request.config);
    if (dump) write_config_dump(*dump, config.yaml_text);
  }

  py::object graph_module = obtain_graph_module(request, input_kwargs, kwargs);
  if (request.print_fx_graph) graph_module.attr("print_readable")();
  if (target == TargetIr::Fx) return graph_module;

  ir::Graph dfg = python::unwrap(import_dfg(graph_module, request.ignore_compile_error));
  if (dump) {
    write_dfg_dump(*dump, dfg);
    write_dfg_dot_dump(*dump, dfg);
  }
  return CompiledGraph::from_dfg(std::move(dfg), request.dump_tag);
}

}  // namespace npu::driver
