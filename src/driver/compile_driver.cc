#include "driver/compile_driver.h"

#include <fmt/format.h>

#include <yaml-cpp/yaml.h>

#include <stdexcept>
#include <utility>

#include "driver/call_interrupt.h"
#include "driver/compiled_ir_input.h"
#include "driver/config_conversion.h"
#include "driver/dump_files.h"
#include "driver/external_compile.h"
#include "driver/host_inputs.h"
#include "driver/import_dfg.h"
#include "driver/lazy_imports.h"
#include "driver/messages.h"
#include "driver/target_ir.h"
#include "driver/training_mode.h"
#include "pyutil/boundary.h"

namespace npu::driver {

namespace {

namespace py = pybind11;

// Step 7: the graph module, by the two skip flags.
py::object obtain_graph_module(const CompileRequest& request, const py::dict& input_kwargs,
                               const py::dict& kwargs) {
  if (!request.skip_trace) {
    if (request.skip_preprocess) throw pyutil::ArgumentError(std::string(messages::kSkipPreprocess));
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

// The DFG as the compiler's model: the container in memory, each buffer copied into it once.
bridge::Model dfg_to_model(const ir::Graph& dfg) {
  auto prepared = container::VelmoraIR{dfg}.prepare_container();
  if (prepared.is_error()) {
    throw std::runtime_error(fmt::format(messages::kSerializeDfg, prepared.error().message()));
  }
  return bridge::Model::from_bytes(prepared->to_bytes(), bridge::ModelFormat::Dfg);
}

}  // namespace

CompileResult compile_impl(CompileRequest request) {
  // From the call's start: the trace that runs the model's forward asks it too (a Ctrl-C ends a
  // trace in any thread).
  const CallInterrupt interrupt;
  const py::dict input_kwargs = request.input_kwargs.value_or(py::dict());
  const py::dict kwargs = request.kwargs.value_or(py::dict());
  const TargetIr target = parse_target_ir(request.target_ir);
  const std::optional<DumpOptions> dump = check_dump_options(request.dump_tag, request.dump_path);
  if (dump) create_dump_directory(*dump);
  std::optional<YAML::Node> config;
  if (request.config) {
    ConfigValue converted = convert_config(*request.config);
    if (dump) write_config_dump(*dump, converted.yaml_text);
    config = std::move(converted.value);
  }

  // Models that are compiled IR already (capsules, LIR bytes) are taken before any tracing.
  if (std::optional<std::vector<std::uint8_t>> lir = compiled_lir_of(request.model, target)) {
    return compile_lir_capsule(request, std::move(config), std::move(*lir));
  }
  // A tensor off the host has no memory the import could read: refused by name before tracing
  // runs the model on it. The FX road returns PyTorch's own module and reads no tensor.
  if (target != TargetIr::Fx) check_inputs_on_host(request.input_args, input_kwargs);
  py::object graph_module = obtain_graph_module(request, input_kwargs, kwargs);
  if (request.print_fx_graph) graph_module.attr("print_readable")();
  if (target == TargetIr::Fx) return graph_module;

  // A graph module taken as it is was traced already: its own training flag tells nothing.
  const std::optional<std::string> training_module =
      request.skip_trace && request.skip_preprocess ? std::nullopt
                                                    : module_in_training(request.model);
  ir::Graph dfg = pyutil::unwrap(
      import_dfg(graph_module, request.ignore_compile_error, training_module));
  if (target == TargetIr::Dfg) {
    if (dump) {
      // Nothing else needs the container, so it goes straight to the file.
      stream_dfg_dump(*dump, dfg);
      write_dfg_dot_dump(*dump, dfg);
    }
    return CompiledGraph::from_dfg(std::move(dfg), request.dump_tag);
  }
  // With dumping, the file and the compiler's model are the same bytes.
  std::optional<std::vector<std::uint8_t>> dfg_bytes;
  if (dump) {
    dfg_bytes = write_dfg_dump(*dump, dfg);
    if (target == TargetIr::DfgEdf) write_dfg_dot_dump(*dump, dfg);
  }

  bridge::Model model =
      dfg_bytes ? bridge::Model::from_bytes(std::move(*dfg_bytes), bridge::ModelFormat::Dfg)
                : dfg_to_model(dfg);
  ExternalCompileSettings settings;
  settings.target_npu = request.target_npu;
  settings.target_ir = target == TargetIr::Lir ? bridge::IrKind::Lir : bridge::IrKind::Edf;
  settings.verbose = request.verbose;
  settings.enable_cache = request.enable_cache;
  settings.config = std::move(config);
  settings.only_cpu_tasks = request.only_cpu_tasks;
  settings.experimental_lower_only_einsum_by_dpe = request.experimental_lower_only_einsum_by_dpe;
  settings.dump = dump;
  settings.dump_lir = request.dump_lir;
  CompiledGraph compiled =
      compile_externally(settings, std::move(model), request.dump_tag, interrupt.function());
  if (target == TargetIr::DfgEdf) {
    // The DFG's lent parameter memory is copied only now, as the graph leaves the call.
    return CompiledPair(CompiledGraph::from_dfg(std::move(dfg), request.dump_tag),
                        std::move(compiled));
  }
  return compiled;
}

}  // namespace npu::driver
