#pragma once
// The response bodies the stand-in sends. Valid answers are encoded with the libprotobuf classes
// generated from the reference .proto, so this end of the pipe shares no code with the client's
// codec; the bodies that are no valid message are written byte by byte.

#include <string>

#include "bridge.pb.h"
#include "tools/compiler_standin/knobs.h"

namespace npu::standin {

std::string serialized(const google::protobuf::Message& message);

std::string version_body(const Knobs& knobs);

// The answer to a compile: the first model's own bytes (`echo`), the reply file's bytes or the
// first model lowered to the target; number_of_models counts every model, inputs and outputs are
// the first model's. A refused lowering is
// answered with its error kind and explained on standard error. An echo moves the first model
// out of `compile` rather than copying it.
bridge_proto::CompileResponse compile_answer(bridge_proto::Compile& compile, const Knobs& knobs, bool echo);

std::string error_body(std::uint32_t kind);
// A CompileResponse with no result, carrying an unknown field 1 so that the body is not empty.
std::string no_result_body();
// A compiler output followed by the error kind 3: the oneof's later member wins.
std::string output_then_error_body(const std::string& output_body);
// number_of_models with the length-delimited wire type.
std::string wrong_wire_type_body();
std::string non_utf8_version_body();
// An error key whose varint value ends after a continuation byte.
std::string truncated_varint_body();
// Unknown groups nested 101 deep, one past the decoders' limit of 100.
std::string deep_nesting_body();

}  // namespace npu::standin
