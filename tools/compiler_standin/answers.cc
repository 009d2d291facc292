// Encoding the stand-in's response bodies.
#include "tools/compiler_standin/answers.h"

#include <google/protobuf/unknown_field_set.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "tools/compiler_standin/lowering.h"

namespace npu::standin {
namespace {

// Used for the opening and the closing keys alike, so the groups stay balanced and depth is the
// only thing unusual about the body.
constexpr int kNestingPastLimit = 101;

bool read_whole_file(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

std::string serialized(const google::protobuf::Message& message) {
  std::string out;
  message.SerializeToString(&out);
  return out;
}

namespace {

// The reason goes to standard error only; the answer itself carries just the kind. Each call
// builds a fresh response, so whatever the caller had already filled in is dropped.
bridge_proto::CompileResponse error_answer(bridge_proto::CompileErrorKind kind, const std::string& why) {
  std::fprintf(stderr, "velmora-compiler-bridge (stand-in): %s\n", why.c_str());
  bridge_proto::CompileResponse answer;
  answer.set_error(kind);
  return answer;
}

}  // namespace

std::string version_body(const Knobs& knobs) {
  bridge_proto::GetVersionResponse answer;
  answer.set_version(knobs.version);
  answer.set_git_revision(knobs.git_revision);
  answer.set_build_time(knobs.build_time);
  return serialized(answer);
}

bridge_proto::CompileResponse compile_answer(bridge_proto::Compile& compile, const Knobs& knobs, bool echo) {
  if (compile.models_size() == 0) return error_answer(bridge_proto::EMPTY_INPUT_FILE, "the request holds no model");
  const std::string& model = compile.models(0);
  const auto& options = compile.options();
  // Only an absent option falls back to "edf"; a text that is present goes to lower_model as it
  // is, which refuses the ones it doesn't know.
  std::string target = options.has_target_ir() ? options.target_ir() : "edf";
  bridge_proto::CompileResponse answer;
  auto* output = answer.mutable_compiler_output();
  std::vector<std::uint32_t> inputs;
  std::vector<std::uint32_t> outputs;
  if (echo) {
    // The ends must be read before the next statement, because `model` refers to the string that
    // is moved out there.
    read_model_ends(model, inputs, outputs);
    output->set_output(std::move(*compile.mutable_models(0)));
  } else if (knobs.reply_file) {
    // The file is read straight into the answer's output. On failure that half-filled answer is
    // abandoned for the one error_answer builds.
    if (!read_whole_file(*knobs.reply_file, *output->mutable_output())) {
      return error_answer(bridge_proto::FILE_IO, "cannot read the reply file " + *knobs.reply_file);
    }
    // The indices come from the request's model, not from the reply file, whose bytes are not
    // looked at. They stay empty when the model is no readable DFG.
    read_model_ends(model, inputs, outputs);
  } else {
    Lowering lowering = lower_model(model, target, knobs.edf_nodes);
    if (!lowering.ok) return error_answer(lowering.error, lowering.why);
    output->set_output(std::move(lowering.output));
    inputs = std::move(lowering.inputs);
    outputs = std::move(lowering.outputs);
  }
  // Moving the first model's bytes out leaves its entry in the list, so the count is still right
  // after an echo.
  output->set_number_of_models(static_cast<std::uint32_t>(compile.models_size()));
  for (std::uint32_t index : inputs) output->add_inputs(index);
  for (std::uint32_t index : outputs) output->add_outputs(index);
  return answer;
}

// Takes a plain number so that a mode can ask for kinds the enumeration doesn't name.
std::string error_body(std::uint32_t kind) {
  bridge_proto::CompileResponse answer;
  // The enumeration is open: values past the last kind are carried as they are.
  answer.set_error(static_cast<bridge_proto::CompileErrorKind>(static_cast<int>(kind)));
  return serialized(answer);
}

std::string no_result_body() {
  bridge_proto::CompileResponse answer;
  answer.GetReflection()->MutableUnknownFields(&answer)->AddVarint(1, 1);
  return serialized(answer);
}

// Relies on protobuf's rule that joined encodings parse as one merged message. The error must come
// second, since the last member of a oneof is the one kept.
std::string output_then_error_body(const std::string& output_body) {
  return output_body + error_body(bridge_proto::CONFIGURATION_MISMATCH);
}

// The length is given because the last byte is zero; without it the string would end there and
// lose that byte.
std::string wrong_wire_type_body() {
  // CompileResponse.compiler_output { field 2 as bytes of length 1 }.
  return std::string("\x1A\x03\x12\x01\x00", 5);
}

std::string non_utf8_version_body() {
  // GetVersionResponse.version = C3 28, a lead byte followed by no continuation byte.
  return std::string("\x0A\x02\xC3\x28", 4);
}

// Key 10 is field 2 as a varint. Both FF bytes have the continuation bit set, so the value never
// ends.
std::string truncated_varint_body() { return std::string("\x10\xFF\xFF", 3); }

std::string deep_nesting_body() {
  // Field 9 opened as a group (key 4B) and closed (key 4C), kNestingPastLimit deep.
  return std::string(kNestingPastLimit, '\x4B') + std::string(kNestingPastLimit, '\x4C');
}

}  // namespace npu::standin
