/*
 * Fills a bridge compiler from the settings, runs it once or twice and wraps the answer as a
 * CompiledGraph. compile_externally drives the order: working directory, compiler, optional LIR
 * stage, final stage, statistics, copy of the working files. Both stages share one compiler
 * object, whose target is switched between them, and go through compile_one_stage, which checks
 * the returned level. Failures leave as exceptions, so later steps are skipped.
 */
#include "driver/external_compile.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/trace.h"
#include "bridge/compiler.h"
#include "bridge/runtime_ir.h"
#include "driver/call_interrupt.h"
#include "driver/messages.h"
#include "driver/working_dir.h"
#include "pyutil/boundary.h"

namespace npu::driver {
namespace {

// Raises the bridge's refusal as `message`: an interrupted exchange re-raises the exception of
// the signal's handler, as it is; an error that says what happened carries it as its cause.
[[noreturn]] void raise_bridge_error(const bridge::BridgeError& error, std::string message) {
  if (const auto* interrupted = std::get_if<bridge::BridgeError::Interrupted>(&error.value)) {
    throw pyutil::ReportError(interrupted->report);
  }
  if (error.cause.empty()) throw std::runtime_error(message);
  throw pyutil::ReportError(base::ErrorReport(error.cause).context(std::move(message)));
}

// The one check of what a compile returned against what it asked, on every road: the compiler's
// word is not taken for it.
void require_asked_level(bridge::IrKind asked, const container::VelmoraIR& returned) {
  // The level is read from the position of the alternative held in the variant, so reordering the
  // alternatives means changing runtime_kind_of_level with them.
  const bridge::IrKind received = bridge::runtime_kind_of_level(returned.value.index());
  if (received == asked) return;
  const std::string_view refusal =
      asked == bridge::IrKind::Lir ? messages::kUnexpectedIr : messages::kNotEdfResult;
  throw pyutil::ReportError(
      base::ErrorReport(fmt::format(messages::kLevelReturned, bridge::ir_kind_name(asked),
                                    bridge::ir_kind_name(received)))
          .context(std::string(refusal)));
}

// working_dir may be null only when settings.dump is empty: the dump branch dereferences it
// unchecked.
bridge::Compiler compiler_of(const ExternalCompileSettings& settings,
                             const CompilerWorkingDir* working_dir,
                             const bridge::InterruptCheck& interrupt) {
  bridge::Compiler compiler;
  compiler.set_target_npu(settings.target_npu).set_target_ir(settings.target_ir);
  compiler.set_interrupt_check(interrupt);
  compiler.compile_options.verbose = settings.verbose;
  compiler.compile_options.options.enable_cache = settings.enable_cache;
  if (settings.config) compiler.set_config(*settings.config);
  if (settings.dump) {
    const DumpOptions& dump = *settings.dump;
    compiler.set_working_dir(working_dir->path());
    // Named after settings.target_ir and set once, so in a two-stage compile the LIR stage gets
    // the same graph path as the EDF stage.
    compiler.set_graph_path(
        dump.file(fmt::format(".{}.dot", bridge::ir_kind_name(settings.target_ir))));
    // Dumping turns verbose on even when settings.verbose is false, so this must follow the
    // assignment above.
    compiler.compile_options.verbose = true;
    compiler.set_log_path(dump.file(".log"));
    compiler.set_dump_pe_program(true);
  }
  compiler.set_skip_aten_kernelization(settings.only_cpu_tasks);
  if (settings.experimental_lower_only_einsum_by_dpe) {
    compiler.set_experimental_lower_only_einsum_by_dpe(
        *settings.experimental_lower_only_einsum_by_dpe);
  }
  return compiler;
}

// One compile, whose result is of the level asked: an LIR for the target lir, else an EDF. The
// compiler's refusal of a model already at that level does not say so: its cause does.
container::VelmoraIR compile_one_stage(const bridge::Compiler& compiler, bridge::Model model) {
  const std::string_view asked = bridge::ir_kind_name(compiler.target_ir());
  // Taken now because model is moved into the vector below.
  const bool at_asked_level = model.format == bridge::model_format_from_name(asked);
  std::vector<bridge::Model> models;
  models.push_back(std::move(model));
  auto artifact = compiler.compile(std::move(models));
  if (artifact.is_error()) {
    bridge::BridgeError error = std::move(artifact).error();
    // The hint is added only to a compile refusal without a cause, so a cause the bridge did give
    // is kept.
    if (at_asked_level && error.cause.empty() &&
        std::holds_alternative<bridge::BridgeError::Compile>(error.value)) {
      error.cause = fmt::format(messages::kAlreadyAtLevel, asked);
    }
    raise_bridge_error(error, fmt::format(messages::kCompile, error.to_string()));
  }
  container::VelmoraIR ir = std::move(artifact->ir).into_ir();
  require_asked_level(compiler.target_ir(), ir);
  return ir;
}

// The first of two stages: the DFG to LIR, dumped; its bytes are the second stage's model.
bridge::Model lir_stage(bridge::Compiler& compiler, bridge::Model dfg, const DumpOptions& dump) {
  // compile_one_stage reads the level to check from the compiler, so the target is set before the
  // call and put back to Edf for the second stage.
  compiler.set_target_ir(bridge::IrKind::Lir);
  const container::VelmoraIR lir = compile_one_stage(compiler, std::move(dfg));
  auto bytes = lir.to_bytes();
  if (bytes.is_error()) {
    throw std::runtime_error(fmt::format(messages::kSerialize, bytes.error().message()));
  }
  // Written before the bytes are moved into the next model, and before the second stage runs, so
  // the LIR file remains if that stage fails.
  write_lir_dump(dump, *bytes);
  compiler.set_target_ir(bridge::IrKind::Edf);
  return bridge::Model::from_bytes(std::move(*bytes), bridge::ModelFormat::Lir);
}

}  // namespace

bridge::protocol::GetVersionResponse compiler_version_or_raise() {
  const CallInterrupt interrupt;
  auto version = bridge::Compiler::compiler_version(interrupt.function());
  if (version.is_error()) raise_bridge_error(version.error(), version.error().to_string());
  return std::move(version).value();
}

void report_edf_stats(const CompiledGraph& graph) {
  // The task counts are dereferenced below, so other levels must leave here.
  if (!graph.is_edf()) return;
  NPU_TRACE(base::TraceLevel::Info, std::string(messages::kCompilerTraceTarget),
            fmt::format(messages::kEdfStats, *graph.cpu_task_num(), *graph.npu_task_num()), {});
}

CompiledGraph compile_externally(const ExternalCompileSettings& settings, bridge::Model model,
                                 std::optional<std::string> tag,
                                 const bridge::InterruptCheck& interrupt) {
  std::optional<CompilerWorkingDir> working_dir;
  if (settings.dump) working_dir.emplace(CompilerWorkingDir::create());
  bridge::Compiler compiler =
      compiler_of(settings, working_dir ? &*working_dir : nullptr, interrupt);

  // Evaluated while model still holds its format. With dumping on, a Dfg model for Edf takes two
  // stages; an Lir model for Edf takes one, and so does a Dfg model for Lir, which leaves no LIR
  // dump.
  const bool two_stages = settings.dump && settings.dump_lir &&
                          settings.target_ir == bridge::IrKind::Edf &&
                          model.format == bridge::ModelFormat::Dfg;
  if (two_stages) model = lir_stage(compiler, std::move(model), *settings.dump);
  CompiledGraph result =
      CompiledGraph::from_ir(compile_one_stage(compiler, std::move(model)), std::move(tag));
  report_edf_stats(result);
  // Reached only after a successful compile, and while working_dir is still in scope, as its files
  // are copied from there.
  if (working_dir) copy_working_dir(working_dir->path(), *settings.dump);
  return result;
}

}  // namespace npu::driver
