/*
 * Collects compile settings through chained setters and runs one compile through the bridge.
 * compile first rejects what cannot succeed, then asks the compiler for its version and checks it,
 * and only then hands over the model. The returned bytes are read into an IR, which must be at a
 * runtime level before it becomes the artifact. The version reply is kept to the end, because a
 * refused output is reported as an incompatibility between our IR library and that compiler build.
 */
#include "bridge/compiler.h"

#include <fmt/format.h>
#include <yaml-cpp/yaml.h>

#include <utility>

#include "base/assert.h"
#include "base/bounded_text.h"
#include "base/hash.h"
#include "base/panic.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "bridge/bridge_client.h"
#include "bridge/messages.h"
#include "bridge/required_versions.h"
#include "build_info/version_info.h"
#include "container/velmora_ir.h"

namespace npu::bridge {
namespace {

protocol::Request compiler_version_request() { return protocol::Request{protocol::GetVersion{}}; }

// The refusal of a reply the runtime cannot take: the ERROR event, then Incompatible naming our
// IR library against the compiler's build, with the reader's reason as its cause.
BridgeError refused_reply(const std::string& reason, const protocol::GetVersionResponse& version) {
  NPU_TRACE(base::TraceLevel::Error, std::string(messages::kApiTraceTarget),
            fmt::format(fmt::runtime(messages::kDeserializeFailed), reason), {});
  // The compiler's own build strings come from another program, so their length is bounded before
  // they enter the error; ours are build constants.
  return BridgeError{
      BridgeError::Incompatible{
          std::string(build_info::kIrVersion) + "#" + build_info::kIrGitShortHash,
          base::bounded_text(version.build_time) + "#" + base::bounded_text(version.git_revision)},
      reason};
}

}  // namespace

std::uint64_t output_fingerprint(const std::vector<std::uint8_t>& output) {
  base::SipHasher13 hasher(0, 0);
  // The length goes in ahead of the bytes, so the fingerprint covers both.
  hasher.write_u64(output.size());
  hasher.write_bytes(output.data(), output.size());
  return hasher.finish();
}

Compiler& Compiler::set_target_ir(IrKind kind) {
  compile_options.options.target_ir = std::string(ir_kind_name(kind));
  return *this;
}

Compiler& Compiler::set_target_npu(std::string target_npu) {
  compile_options.options.target_npu = std::move(target_npu);
  return *this;
}

Compiler& Compiler::set_config(YAML::Node value) {
  config = std::move(value);
  return *this;
}

Compiler& Compiler::set_skip_aten_kernelization(bool skip) {
  // A repeated call replaces the earlier value; false is stored as a value too, not removed.
  env.insert_or_assign(kSkipAtenKernelizationVar, skip ? "true" : "false");
  return *this;
}

Compiler& Compiler::set_experimental_lower_only_einsum_by_dpe(std::uint64_t value) {
  env.insert_or_assign(kLowerOnlyEinsumByDpeVar, std::to_string(value));
  return *this;
}

Compiler& Compiler::set_dump_pe_program(bool dump) {
  if (dump) {
    env.insert_or_assign(kDumpPeProgramVar, "1");
  } else {
    // Turning the dump off removes the variable instead of storing a value for "off".
    env.erase(kDumpPeProgramVar);
  }
  return *this;
}

Compiler& Compiler::set_working_dir(std::filesystem::path dir) {
  working_dir = std::move(dir);
  return *this;
}

Compiler& Compiler::set_graph_path(const std::filesystem::path& path) {
  // Checked before the assignment, so a path that is not UTF-8 never reaches the options.
  if (!base::is_valid_utf8(path.native())) base::panic(std::string(messages::kPathNotUtf8));
  compile_options.options.graph_path = path.native();
  return *this;
}

Compiler& Compiler::set_log_path(std::filesystem::path path) {
  log_path = std::move(path);
  return *this;
}

Compiler& Compiler::set_interrupt_check(InterruptCheck check) {
  interrupt = std::move(check);
  return *this;
}

IrKind Compiler::target_ir() const {
  const auto& name = compile_options.options.target_ir;
  // Without a chosen target the compile is for Edf, which compile accepts.
  if (!name) return IrKind::Edf;
  auto kind = ir_kind_from_str(*name);
  // set_target_ir stores a name made by ir_kind_name, which has to parse back to a kind here.
  NPU_ASSERT_TEXT(kind.has_value(), "target_ir holds an IR kind name");
  return *kind;
}

base::Result<protocol::GetVersionResponse, BridgeError> Compiler::compiler_version(
    const InterruptCheck& interrupt) {
  return bridge_get_version(compiler_version_request(), nullptr, interrupt);
}

base::Result<CompiledArtifact, BridgeError> Compiler::compile(std::vector<Model> models) const {
  // Both are known before the compiler runs: no child is started for a call that cannot succeed.
  const IrKind target = target_ir();
  if (target != IrKind::Lir && target != IrKind::Edf) {
    return BridgeError{BridgeError::UnsupportedTarget{target}};
  }
  // An empty list fails here just as two models do, so models.front() below has an element.
  NPU_ASSERT_EQ_MSG(fmt::format(fmt::runtime(messages::kMultipleModels), ir_kind_name(target)),
                    models.size(), std::size_t{1});

  auto version = compiler_version(interrupt);
  if (version.is_error()) return std::move(version).error();
  // An unaccepted version returns here, before the models are handed to bridge_compile.
  auto accepted = check_compiler_version(*version, required_versions());
  if (accepted.is_error()) return std::move(accepted).error();

  // Copied now because the models are moved into bridge_compile, while the artifact's ModelInfo
  // still needs the source.
  const ModelSource source = models.front().source;
  auto compiled = bridge_compile(compile_options, config, log_path, working_dir,
                                 std::move(models), &env, interrupt);
  if (compiled.is_error()) return std::move(compiled).error();

  // The output is given up to its reading, which returns its memory as the IR takes its data:
  // what a span shows of it is known before.
  const bool traced = base::trace_enabled(messages::kTelemetryTarget, base::TraceLevel::Info);
  // Hashed before the next statement moves the output away. Without tracing the pass over all its
  // bytes is skipped and 0 takes its place.
  const std::uint64_t fingerprint = traced ? output_fingerprint(compiled->output) : 0;
  auto ir = container::VelmoraIR::from_given_bytes(std::move(compiled->output));
  if (ir.is_error()) return refused_reply(ir.error().message(), *version);
  const std::size_t level = ir->value.index();
  // An output can read well and still be at a level the runtime does not take; it is refused in
  // the same way as an unreadable one, with the level's name in the reason.
  if (!is_runtime_level(level)) {
    return refused_reply(
        fmt::format(fmt::runtime(messages::kNotARuntimeLevel), ir_level_name(level)), *version);
  }

  // Created, never entered by work of its own: it marks this compile's output until we return.
  const base::TraceSpan span = base::TraceSpan::enter(
      messages::kTelemetryTarget, base::TraceLevel::Info, messages::kCompilerSpan, [&] {
        return base::TraceFields{{"cat", std::string(messages::kCompilerSpanCategory)},
                                 {"enf_fingerprint", std::to_string(fingerprint)}};
      });

  std::vector<ModelInfo> infos;
  // One entry is enough, since exactly one model was asserted above; only its source is filled in
  // here.
  infos.push_back(ModelInfo{{}, {}, source, {}, {}, {}});
  return CompiledArtifact{std::move(infos), RuntimeIr::from_ir(std::move(ir).value())};
}

}  // namespace npu::bridge
