#pragma once
// Compiler: the builder of one external compile. It collects the options, the configuration, the
// log and working paths and the environment switches, and `compile` runs the whole road: the
// version query (without the switches), the version check, the compile exchange (with them), the
// read-back of the returned container and its hand-over as a RuntimeIr. The target and the number
// of models are checked before any child starts. A Compiler is only read by `compile`, so one
// builder can run several compiles (DFG to LIR, then that LIR to EDF).

#include <yaml-cpp/node/node.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/bridge_error.h"
#include "bridge/child_process.h"
#include "bridge/interrupt.h"
#include "bridge/ir_kind.h"
#include "bridge/model.h"
#include "bridge/protocol.h"
#include "bridge/runtime_ir.h"

namespace npu::bridge {

// The environment switches a Compiler hands to the compile child.
inline constexpr const char* kSkipAtenKernelizationVar = "SKIP_ATEN_KERNELIZATION";
inline constexpr const char* kLowerOnlyEinsumByDpeVar = "EXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE";
inline constexpr const char* kDumpPeProgramVar = "DUMP_PE_PROGRAM";

// What is known of a compiled model besides its source. The compile fills none of the lists and
// maps; they keep the record's shape for callers that describe models further.
struct ModelInfo {
  std::vector<std::string> inputs;
  std::vector<std::string> outputs;
  ModelSource source;
  std::map<std::string, std::string> input_shapes;
  std::map<std::string, std::string> output_shapes;
  std::map<std::string, std::string> metadata;

  bool operator==(const ModelInfo&) const = default;
};

struct CompiledArtifact {
  std::vector<ModelInfo> models;  // exactly one entry
  RuntimeIr ir;
};

class Compiler {
 public:
  // The defaults: target_ir "edf", enable_cache true, verbose false, no paths, no configuration,
  // no switches.
  Compiler() = default;

  Compiler& set_target_ir(IrKind kind);
  Compiler& set_target_npu(std::string target_npu);
  Compiler& set_config(YAML::Node config);
  Compiler& set_skip_aten_kernelization(bool skip);
  Compiler& set_experimental_lower_only_einsum_by_dpe(std::uint64_t value);
  Compiler& set_dump_pe_program(bool dump);
  Compiler& set_working_dir(std::filesystem::path dir);
  // The path goes into the options as text: one that is not UTF-8 stops with "path is not
  // encoded in UTF-8".
  Compiler& set_graph_path(const std::filesystem::path& path);
  Compiler& set_log_path(std::filesystem::path path);
  // Asked while both children run; an error it returns ends the compile as Interrupted.
  Compiler& set_interrupt_check(InterruptCheck check);

  // The options' target; edf when absent.
  IrKind target_ir() const;

  // Compiles exactly one model (more is a broken invariant of the caller). A target other than
  // lir or edf is UnsupportedTarget before any child starts; a reply that is no container, or one
  // of a level a runtime does not load, is Incompatible after an ERROR event. The models are
  // given to the compile exchange (bridge_compile): moved in, their bytes are freed once sent.
  base::Result<CompiledArtifact, BridgeError> compile(std::vector<Model> models) const;

  // The compiler's version, revision and build time, asked without any switch.
  static base::Result<protocol::GetVersionResponse, BridgeError> compiler_version(
      const InterruptCheck& interrupt = {});

  // Written directly by the compile driver: the verbose flag and enable_cache.
  CompileOptions compile_options;
  std::optional<std::filesystem::path> log_path;
  std::optional<std::filesystem::path> working_dir;
  std::optional<YAML::Node> config;
  EnvironmentMap env;
  InterruptCheck interrupt;
};

// The fingerprint of a compile's output: SipHash-1-3 under a zero key over the output's length
// as 8 little-endian bytes, then the bytes. The same output gives the same value in every process.
std::uint64_t output_fingerprint(const std::vector<std::uint8_t>& output);

}  // namespace npu::bridge
