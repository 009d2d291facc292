#pragma once
// The two operations of the compiler bridge client: the version query and the compile. Each
// runs one exchange with a fresh child process (exchange.h) and blocks the calling thread until
// the child has answered and ended.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <yaml-cpp/node/node.h>

#include "base/result.h"
#include "bridge/bridge_error.h"
#include "bridge/child_process.h"
#include "bridge/interrupt.h"
#include "bridge/ir_kind.h"
#include "bridge/model.h"
#include "bridge/protocol.h"

namespace npu::bridge {

// What a successful compile returns.
struct BridgeOutput {
  std::vector<std::uint8_t> output;   // the compiled IR as an IR container
  std::vector<std::size_t> inputs;
  std::vector<std::size_t> outputs;
  std::uint32_t number_of_models = 0;
  IrKind ir_kind = IrKind::Edf;       // the options' target_ir; edf when absent

  bool operator==(const BridgeOutput&) const = default;
};

// `request` holds GetVersion. The child sees the caller's environment, `environment`'s entries,
// then CLICOLOR_FORCE=1. `interrupt` is asked while the exchange waits (exchange.h).
base::Result<protocol::GetVersionResponse, BridgeError> bridge_get_version(
    const protocol::Request& request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt = {});

// Builds the compile request (a configuration the YAML writer refuses is Yaml, a path that is not
// UTF-8 NonUtf8Config, both before any child starts) and runs the exchange. The models' bytes go
// to the request, which gives them up once written: bytes that no other Model shares are freed
// before the answer is read.
base::Result<BridgeOutput, BridgeError> bridge_compile(
    const CompileOptions& options, const std::optional<YAML::Node>& config,
    const std::optional<std::filesystem::path>& log_path,
    const std::optional<std::filesystem::path>& working_dir, std::vector<Model> models,
    const EnvironmentMap* environment, const InterruptCheck& interrupt = {});

}  // namespace npu::bridge
