// Reading the two responses. Fields may come in any order and more than once: a repeated string,
// bytes or integer keeps its last value, `inputs` and `outputs` append every occurrence, packed or
// not, and the `result` oneof follows the protocol's merge rule (an `error` replaces the result, a
// `compiler_output` merges into a present output and starts afresh after an error).

#include <cstring>

#include "bridge/wire_reader.h"

namespace npu::bridge {

namespace {

using wire::Decoded;
using wire::Key;
using wire::WireReader;
using wire::WireType;

// Appends one occurrence of a repeated uint32: a single varint, or a packed run of them that
// must fill its length exactly.
Decoded<bool> append_uint32s(WireReader& reader, Key key, std::vector<std::uint32_t>& values) {
  if (key.type == WireType::Varint) {
    auto value = reader.read_varint();
    if (!value) return value.error();
    values.push_back(static_cast<std::uint32_t>(*value));
    return true;
  }
  auto checked = wire::expect_wire_type(key, WireType::LengthDelimited);
  if (!checked) return checked;
  auto packed = reader.read_length_delimited();
  if (!packed) return packed.error();
  WireReader run(*packed);
  while (!run.at_end()) {
    auto value = run.read_varint();
    if (!value) return value.error();
    values.push_back(static_cast<std::uint32_t>(*value));
  }
  return true;
}

Decoded<std::span<const std::uint8_t>> read_bytes_field(WireReader& reader, Key key) {
  auto checked = wire::expect_wire_type(key, WireType::LengthDelimited);
  if (!checked) return checked.error();
  return reader.read_length_delimited();
}

// Merges one occurrence of a CompilerOutput body into `output`, except the output bytes: their
// last occurrence is left in `output_bytes`, to be copied or moved once decoding succeeded.
Decoded<bool> merge_compiler_output(std::span<const std::uint8_t> body, int depth,
                                    protocol::CompilerOutput& output,
                                    std::span<const std::uint8_t>& output_bytes) {
  WireReader reader(body);
  while (!reader.at_end()) {
    auto key = reader.read_key();
    if (!key) return key.error();
    switch (key->field) {
      case 1: {
        auto bytes = read_bytes_field(reader, *key);
        if (!bytes) return bytes.error();
        output_bytes = *bytes;
        break;
      }
      case 2: {
        auto checked = wire::expect_wire_type(*key, WireType::Varint);
        if (!checked) return checked;
        auto value = reader.read_varint();
        if (!value) return value.error();
        output.number_of_models = static_cast<std::uint32_t>(*value);
        break;
      }
      case 3:
      case 4: {
        auto appended =
            append_uint32s(reader, *key, key->field == 3 ? output.inputs : output.outputs);
        if (!appended) return appended;
        break;
      }
      case 5: {
        auto summary = read_bytes_field(reader, *key);
        if (!summary) return summary.error();
        break;
      }
      default: {
        auto skipped = reader.skip_field(*key, depth);
        if (!skipped) return skipped;
      }
    }
  }
  return true;
}

}  // namespace

base::Result<protocol::GetVersionResponse, DecodeError> decode_get_version_response(
    std::span<const std::uint8_t> body) {
  protocol::GetVersionResponse response;
  WireReader reader(body);
  while (!reader.at_end()) {
    auto key = reader.read_key();
    if (!key) return key.error();
    std::string* target = key->field == 1   ? &response.version
                          : key->field == 2 ? &response.git_revision
                          : key->field == 3 ? &response.build_time
                                            : nullptr;
    if (target == nullptr) {
      auto skipped = reader.skip_field(*key, 0);
      if (!skipped) return skipped.error();
      continue;
    }
    auto bytes = read_bytes_field(reader, *key);
    if (!bytes) return bytes.error();
    auto text = wire::utf8_text(*bytes);
    if (!text) return text.error();
    *target = std::move(*text);
  }
  return response;
}

namespace {

// The compile response with its output bytes still in `body`: they are the returned span.
base::Result<protocol::CompileResponse, DecodeError> decode_compile_response_in_place(
    std::span<const std::uint8_t> body, std::span<const std::uint8_t>& output_bytes) {
  protocol::CompileResponse response;
  WireReader reader(body);
  while (!reader.at_end()) {
    auto key = reader.read_key();
    if (!key) return key.error();
    if (key->field == 2) {
      auto checked = wire::expect_wire_type(*key, WireType::Varint);
      if (!checked) return checked.error();
      auto value = reader.read_varint();
      if (!value) return value.error();
      response.result = protocol::CompileErrorValue{static_cast<std::int32_t>(*value)};
    } else if (key->field == 3) {
      auto body_bytes = read_bytes_field(reader, *key);
      if (!body_bytes) return body_bytes.error();
      auto* present =
          response.result ? std::get_if<protocol::CompilerOutput>(&*response.result) : nullptr;
      protocol::CompilerOutput output = present ? std::move(*present) : protocol::CompilerOutput{};
      if (present == nullptr) output_bytes = {};
      // The output is one level below the response: its groups nest one level less deep.
      auto merged = merge_compiler_output(*body_bytes, 1, output, output_bytes);
      if (!merged) return merged.error();
      response.result = std::move(output);
    } else {
      auto skipped = reader.skip_field(*key, 0);
      if (!skipped) return skipped.error();
    }
  }
  return response;
}

protocol::CompilerOutput* decoded_compiler_output(protocol::CompileResponse& response) {
  return response.result ? std::get_if<protocol::CompilerOutput>(&*response.result) : nullptr;
}

}  // namespace

base::Result<protocol::CompileResponse, DecodeError> decode_compile_response(
    std::span<const std::uint8_t> body) {
  std::span<const std::uint8_t> output_bytes;
  auto response = decode_compile_response_in_place(body, output_bytes);
  if (response.is_error()) return response;
  if (auto* output = decoded_compiler_output(*response)) {
    output->output.assign(output_bytes.begin(), output_bytes.end());
  }
  return response;
}

base::Result<protocol::CompileResponse, DecodeError> decode_compile_response(
    std::vector<std::uint8_t>&& body) {
  std::span<const std::uint8_t> output_bytes;
  auto response = decode_compile_response_in_place(body, output_bytes);
  if (response.is_error()) return response;
  if (auto* output = decoded_compiler_output(*response)) {
    // The output is most of the body: it moves to the front of the body's own buffer, which
    // then becomes the output, instead of being copied into fresh memory.
    const std::size_t size = output_bytes.size();
    if (size != 0) std::memmove(body.data(), output_bytes.data(), size);
    body.resize(size);
    output->output = std::move(body);
  }
  return response;
}

}  // namespace npu::bridge
