/*
 * Wraps each operation's single run_exchange() call in encoding before and decoding after. A
 * failing step returns its BridgeError at once, so later steps see only good values.
 * bridge_compile() settles the target, configuration and paths before it takes over the models'
 * bytes, then sorts a decoded response into no result, a compile error or an output.
 */
#include "bridge/bridge_client.h"

#include <yaml-cpp/emitter.h>
#include <yaml-cpp/node/emit.h>

#include "base/panic.h"
#include "base/utf8.h"
#include "bridge/codec.h"
#include "bridge/exchange.h"
#include "bridge/messages.h"

namespace npu::bridge {
namespace {

base::Result<std::optional<std::string>, BridgeError> client_utf8_path(
    const std::optional<std::filesystem::path>& path) {
  // An absent path stays absent instead of becoming empty text. Binding native() to a std::string
  // relies on POSIX paths, whose bytes are passed on unchanged.
  if (!path) return std::optional<std::string>();
  const std::string& text = path->native();
  if (!base::is_valid_utf8(text)) return BridgeError{BridgeError::NonUtf8Config{}};
  return std::optional<std::string>(text);
}

std::vector<std::size_t> client_widened(const std::vector<std::uint32_t>& values) {
  return std::vector<std::size_t>(values.begin(), values.end());
}

}  // namespace

base::Result<protocol::GetVersionResponse, BridgeError> bridge_get_version(
    const protocol::Request& request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt) {
  auto body = run_exchange(request, environment, interrupt);
  if (body.is_error()) return body.error();
  auto response = decode_get_version_response(*body);
  if (response.is_error()) return BridgeError{BridgeError::Decode{response.error()}};
  return std::move(*response);
}

base::Result<BridgeOutput, BridgeError> bridge_compile(
    const CompileOptions& options, const std::optional<YAML::Node>& config,
    const std::optional<std::filesystem::path>& log_path,
    const std::optional<std::filesystem::path>& working_dir, std::vector<Model> models,
    const EnvironmentMap* environment, const InterruptCheck& interrupt) {
  IrKind ir_kind = IrKind::Edf;
  if (options.options.target_ir) {
    auto parsed = ir_kind_from_str(*options.options.target_ir);
    // An unknown name breaks the caller's contract, so it is asserted and not returned as a
    // BridgeError.
    NPU_ASSERT_TEXT(parsed.has_value(), "target_ir holds an IR kind name");
    ir_kind = *parsed;
  }
  protocol::Compile compile;
  compile.options = options.options;
  if (config) {
    YAML::Emitter emitter;
    emitter << *config;
    // The emitter records a failure in its state, so it has to be asked before its text is used.
    if (!emitter.good()) return BridgeError{BridgeError::Yaml{emitter.GetLastError()}};
    compile.config = std::string(emitter.c_str(), emitter.size());
  }
  auto log_text = client_utf8_path(log_path);
  if (log_text.is_error()) return log_text.error();
  compile.log_path = std::move(*log_text);
  auto dir_text = client_utf8_path(working_dir);
  if (dir_text.is_error()) return dir_text.error();
  compile.working_dir = std::move(*dir_text);
  // The request takes the models' bytes over: once it is written, nothing here holds them.
  for (Model& model : models) {
    // A model without bytes still gets an entry, which keeps the request's models in the number
    // and order given.
    compile.models.push_back(model.bytes ? protocol::ModelBytes(std::move(model.bytes))
                                         : protocol::ModelBytes());
  }
  models.clear();
  compile.verbose = options.verbose;

  protocol::Request request;
  request.request = std::move(compile);
  auto body = run_exchange(std::move(request), environment, interrupt);
  if (body.is_error()) return body.error();
  auto response = decode_compile_response(std::move(*body));
  if (response.is_error()) return BridgeError{BridgeError::Decode{response.error()}};
  // A response can decode well and still hold no result. The cause text tells this case apart from
  // Decode, which displays the same.
  if (!response->result) {
    return BridgeError{BridgeError::InvalidResponse{}, std::string(messages::kNoResult)};
  }
  // The error case has to leave first, since std::get below throws when the variant holds another
  // type.
  if (auto* error = std::get_if<protocol::CompileErrorValue>(&*response->result)) {
    return BridgeError::from_compile_error(*error);
  }
  auto& output = std::get<protocol::CompilerOutput>(*response->result);
  // ir_kind repeats what the options asked for; it is not read from the answer.
  return BridgeOutput{std::move(output.output), client_widened(output.inputs),
                      client_widened(output.outputs), output.number_of_models, ir_kind};
}

}  // namespace npu::bridge
