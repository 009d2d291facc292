/*
 * Turns a model file into a compiled graph through the external compiler, and tells whether bytes
 * hold an IR of a named kind. The file's checks run from cheap to costly: existence, format by
 * name, the read, the container's frame. Only then are target, dump options and config looked at,
 * so a bad file is reported ahead of a bad argument. One CallInterrupt covers both the read and
 * the compile.
 */
#include "driver/compile_from_path.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <yaml-cpp/yaml.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/bounded_text.h"
#include "base/debug.h"
#include "bridge/ir_kind.h"
#include "bridge/model.h"
#include "container/velmora_ir.h"
#include "driver/call_interrupt.h"
#include "driver/config_conversion.h"
#include "driver/dump_files.h"
#include "driver/external_compile.h"
#include "driver/messages.h"
#include "driver/target_ir.h"
#include "pyutil/boundary.h"

namespace npu::driver {
namespace {

// "dfg", "lir" or "edf" after lowercasing; anything else is the target error of compile.
bridge::IrKind from_path_target(const std::string& text) {
  const TargetIr target = parse_target_ir(text);
  switch (target) {
    case TargetIr::Dfg:
      return bridge::IrKind::Dfg;
    case TargetIr::Lir:
      return bridge::IrKind::Lir;
    case TargetIr::Edf:
      return bridge::IrKind::Edf;
    case TargetIr::Fx:
    case TargetIr::DfgEdf:
      break;
  }
  // Fx and DfgEdf are targets that parse_target_ir accepts, but this function has no kind for
  // them, so both end here.
  throw pyutil::ArgumentError(fmt::format(messages::kInvalidTargetIr, target_ir_name(target)));
}

[[noreturn]] void raise_model_file_error(const FromPathRequest& request, int error_number) {
  const std::error_code code(error_number, std::generic_category());
  throw std::filesystem::filesystem_error(code.message(), request.model_path, code);
}

}  // namespace

CompiledGraph compile_from_path_impl(const FromPathRequest& request) {
  refuse_embedded_nul("model_path", request.model_path);
  // That the file is there is the first report; its name's format the second, so a file of
  // another format is refused without being read.
  struct stat status {};
  if (::stat(request.model_path.c_str(), &status) != 0) raise_model_file_error(request, errno);
  const std::optional<bridge::ModelFormat> source =
      bridge::model_format_of_path(request.model_path);
  // A name without a known format gives an empty optional, which differs from both values and so
  // is refused too; past this check *source can be read.
  if (source != bridge::ModelFormat::Dfg && source != bridge::ModelFormat::Lir) {
    throw pyutil::ArgumentError(fmt::format(messages::kSourceFormat, base::debug_string(source)));
  }
  // Lives to the end of the function because the callbacks from function() hold a pointer to it.
  const CallInterrupt interrupt;
  auto read = bridge::Model::read_file(
      bridge::ModelInput{bridge::ModelInput::Path{request.model_path}}, interrupt.function());
  if (read.is_error()) {
    const bridge::ModelReadError& error = read.error();
    if (const bridge::IoError* io = error.io()) {
      throw std::filesystem::filesystem_error(io->to_string(), request.model_path, io->code);
    }
    throw pyutil::ReportError(std::get<base::ErrorReport>(error.value));
  }
  bridge::Model model = std::move(read).value();
  // Judged here, naming the file, rather than by the compiler's "Invalid format".
  if (base::Status frame = container::check_container_frame(*model.bytes); frame.is_error()) {
    throw pyutil::ArgumentError(
        fmt::format(messages::kModelFileNoContainer, request.model_path, frame.error().message()));
  }
  const bridge::IrKind target = from_path_target(request.target_ir);
  const bridge::ModelFormat target_format =
      bridge::model_format_from_name(bridge::ir_kind_name(target));
  // Compares by the order of ModelFormat's values: a target equal to the source's format passes,
  // an earlier one is refused.
  if (target_format < *source) {
    throw pyutil::ArgumentError(fmt::format(messages::kCannotCompile, base::debug_string(source),
                                            base::debug_string(target_format)));
  }
  const std::optional<DumpOptions> dump = check_dump_options(request.dump_tag, request.dump_path);
  // No refusal above this line leaves a dump directory behind.
  if (dump) create_dump_directory(*dump);

  ExternalCompileSettings settings;
  settings.target_npu = request.target_npu;
  settings.target_ir = target;
  settings.verbose = request.verbose;
  settings.enable_cache = request.enable_cache;
  if (request.config) {
    ConfigValue converted = convert_config(*request.config);
    // Written before the compiler starts, so a failed compile still leaves the config dump.
    if (dump) write_config_dump(*dump, converted.yaml_text);
    settings.config = std::move(converted.value);
  }
  settings.only_cpu_tasks = request.only_cpu_tasks;
  settings.experimental_lower_only_einsum_by_dpe = request.experimental_lower_only_einsum_by_dpe;
  settings.dump = dump;
  settings.dump_lir = request.dump_lir;
  return compile_externally(settings, std::move(model), request.dump_tag, interrupt.function());
}

bool check_velmora_ir_impl(std::span<const std::uint8_t> bytes, const std::string& ir_kind) {
  // In any case, as compile takes its target; the level names are ASCII.
  std::string lowered = ir_kind;
  // std::tolower is undefined for negative values other than EOF, which a plain char above 0x7F
  // may become, hence the cast to unsigned char.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto kind = bridge::ir_kind_from_str(lowered);
  if (kind.is_error()) {
    throw pyutil::ArgumentError(
        fmt::format(messages::kUnknownIrLevel, base::bounded_text(ir_kind)));
  }
  // Reads the whole value, not just the frame, so bytes with a broken payload raise instead of
  // giving false, whatever kind was asked for.
  auto ir = container::VelmoraIR::from_bytes(bytes);
  if (ir.is_error()) throw pyutil::ArgumentError(ir.error().message());
  switch (*kind) {
    case bridge::IrKind::Dfg:
      return std::holds_alternative<ir::Graph>(ir->value);
    case bridge::IrKind::Lir:
      return std::holds_alternative<container::Lir>(ir->value);
    case bridge::IrKind::Edf:
      return std::holds_alternative<container::EdfGraph>(ir->value);
    case bridge::IrKind::Ldfg:
    case bridge::IrKind::Cdfg:
    case bridge::IrKind::Gir:
      // These kinds pass the name check, but the answer is false whatever level the bytes hold.
      return false;
  }
  return false;
}

}  // namespace npu::driver
