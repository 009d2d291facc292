#pragma once
// Every text the compile driver emits ({} marks a value, formatted with fmt).

#include <string_view>

namespace npu::driver::messages {

inline constexpr std::string_view kInvalidTargetIr = "invalid target_ir: {}";
inline constexpr std::string_view kDumpOptions =
    "both dump_prefix and dump_path must be set together.";
inline constexpr std::string_view kConvertConfig = "fail to convert config: {}";
inline constexpr std::string_view kWriteConfig = "fail to write a config file: {}";
inline constexpr std::string_view kSkipPreprocess = "skip_preprocess requires skip_trace";
inline constexpr std::string_view kNotGraphModule =
    "model must be a torch.fx.GraphModule when skip_trace and skip_preprocess are set";
// The targets whose road runs through the external compiler, which this build does not have.
inline constexpr std::string_view kExternalRoad =
    "target_ir {} needs the external compiler, which is not available in this build";
inline constexpr std::string_view kSerialize = "fail to serialize: {}";
inline constexpr std::string_view kDeserialize = "fail to deserialize: {}";
inline constexpr std::string_view kDumpDfg = "fail to dump out a dfg into {}: {}";
inline constexpr std::string_view kWriteDot = "fail to write a dot graph file: {}";

}  // namespace npu::driver::messages
