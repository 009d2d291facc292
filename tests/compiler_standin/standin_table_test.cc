// The stand-in compiler driven directly as a child process, raw bytes in, raw bytes and exit
// status out: one row per answer and failure mode, naming the row of the client's failure tables
// (exchange and bridge errors) that the mode lets a client meet.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bridge.pb.h"
#include "bridge/codec.h"
#include "tests/compiler_standin/run_standin.h"
#include "tests/compiler_standin/standin_files.h"

namespace npu::standin::testing {
namespace {

// The default version answer: "2024.2.0", revision "5a7e1d0c3", build time "2024-06-03T12:00:00Z".
const std::string kDefaultVersionBody =
    "\x0A\x08" "2024.2.0" "\x12\x09" "5a7e1d0c3" "\x1A\x14" "2024-06-03T12:00:00Z";
// The compile answer when the reply file holds "RIR" and the model is no container:
// compiler_output { output "RIR", number_of_models 1 }.
const std::string kReplyBody = "\x1A\x07\x0A\x03RIR\x10\x01";
// The echo of the model "abc".
const std::string kEchoBody = "\x1A\x07\x0A\x03" "abc" "\x10\x01";

std::string bytes_of(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

enum class Sent { Version, Compile, Raw };
// How the client's decoder reads the body after the 8 length bytes.
enum class Reference { NotChecked, Parses, Refused };

struct StandinRow {
  const char* name;
  const char* client_row;  // what a client meets
  const char* mode;        // NPU_STANDIN_MODE; null for none
  const char* fail_on;     // NPU_STANDIN_FAIL_ON; null for none
  Sent sent;
  std::string output;
  int exit_code = 0;
  int signal = 0;
  Reference reference = Reference::NotChecked;
  std::map<std::string, std::string> knobs = {};  // besides the mode and the reply file
};

std::vector<StandinRow> standin_rows() {
  const std::string version = framed(kDefaultVersionBody);
  const std::string reply = framed(kReplyBody);
  const std::string flood(std::size_t{1} << 20, 'x');
  return {
      {"version", "version query answered", nullptr, nullptr, Sent::Version, version, 0, 0, Reference::Parses},
      {"compile", "read-back: output no IR container -> Incompatible (build time#revision)", nullptr, nullptr,
       Sent::Compile, reply, 0, 0, Reference::Parses},
      {"version_outside_range", "version check: outside the toolchain range -> Incompatible", nullptr, nullptr,
       Sent::Version, framed("\x0A\x08" "2024.3.0" "\x12\x07" "0123abc" "\x1A\x14" "2024-06-03T12:00:00Z"), 0, 0,
       Reference::Parses, {{"NPU_STANDIN_VERSION", "2024.3.0"}, {"NPU_STANDIN_GIT_REVISION", "0123abc"}}},
      {"version_not_semantic", "version check: not a semantic version -> stops \"invalid compiler version\"",
       nullptr, nullptr, Sent::Version, framed("\x0A\x06" "2024.2" "\x12\x09" "5a7e1d0c3" "\x1A\x14" "2024-06-03T12:00:00Z"),
       0, 0, Reference::Parses, {{"NPU_STANDIN_VERSION", "2024.2"}}},
      {"error_7", "decode: error kind 0..16 -> Compile (\"Out of DRAM\")", "error:7", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0x07})), 0, 0, Reference::Parses},
      {"error_0", "decode: error kind 0..16 -> Compile (\"Other error\")", "error:0", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0x00})), 0, 0, Reference::Parses},
      {"error_16", "decode: error kind 0..16 -> Compile", "error:16", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0x10})), 0, 0, Reference::Parses},
      {"error_17", "error kind above 16: reported, never a crash", "error:17", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0x11})), 0, 0, Reference::Parses},
      {"error_300", "error kind above 16, two-byte varint", "error:300", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0xAC, 0x02})), 0, 0, Reference::Parses},
      {"error_spares_version", "the version query of a failing compile passes", "error:7", nullptr, Sent::Version,
       version, 0, 0, Reference::Parses},
      {"exit_1", "wait: exit status not success -> InvalidResponse", "exit:1", nullptr, Sent::Version, version, 1},
      {"exit_on_compile_spares_version", "FAIL_ON=compile leaves the version query alone", "exit:1", "compile",
       Sent::Version, version, 0},
      {"exit_on_version_spares_compile", "FAIL_ON=version leaves the compile alone", "exit:3", "version",
       Sent::Compile, reply, 0},
      {"exit_on_compile", "wait: exit status not success, compile exchange", "exit:3", "compile", Sent::Compile, reply,
       3},
      {"signal_9", "wait: ended by a signal -> InvalidResponse", "signal:9", nullptr, Sent::Version, version, 0, 9},
      {"signal_15", "wait: ended by a signal -> InvalidResponse", "signal:15", nullptr, Sent::Version, version, 0, 15},
      {"garbage_before", "leading non-zero bytes are skipped", "garbage-before", nullptr, Sent::Version,
       "stand-in compiler starting\n" + version},
      {"zero_among_leading", "a 0x00 among leading bytes starts the length: misread frame", "zero-among-leading",
       nullptr, Sent::Version, bytes_of({'a', 'b', 0x00, 'c', 'd'}) + version},
      {"close_before_zero", "read: output closed before the 0x00 byte -> Io", "close-before-zero", nullptr,
       Sent::Version, "no frame follows\n"},
      {"close_in_length", "read: output closed inside the 7 length bytes -> Io", "close-in-length", nullptr,
       Sent::Version, bytes_of({0, 0, 0, 0})},
      {"close_in_body", "read: output closed inside the body -> Io", "close-in-body", nullptr, Sent::Version,
       version.substr(0, 8 + kDefaultVersionBody.size() / 2)},
      {"empty_body_version", "length 0: a version with three empty texts", "empty-body", nullptr, Sent::Version,
       std::string(8, '\0'), 0, 0, Reference::Parses},
      {"empty_body_compile", "decode: CompileResponse without result (empty) -> InvalidResponse", "empty-body",
       nullptr, Sent::Compile, std::string(8, '\0'), 0, 0, Reference::Parses},
      {"no_result", "decode: CompileResponse without result -> InvalidResponse", "no-result", nullptr, Sent::Compile,
       framed(bytes_of({0x08, 0x01})), 0, 0, Reference::Parses},
      {"output_then_error", "compiler_output then error 3 -> Compile (\"Configuration mismatch\")",
       "output-then-error", nullptr, Sent::Compile, framed(kReplyBody + bytes_of({0x10, 0x03})), 0, 0,
       Reference::Parses},
      {"wrong_wire_type", "decode: number_of_models length-delimited -> Decode", "wrong-wire-type", nullptr,
       Sent::Compile, framed(bytes_of({0x1A, 0x03, 0x12, 0x01, 0x00})), 0, 0, Reference::Refused},
      {"non_utf8_version", "decode: version not UTF-8 -> Decode", "non-utf8-version", nullptr, Sent::Version,
       framed(bytes_of({0x0A, 0x02, 0xC3, 0x28})), 0, 0, Reference::Refused},
      {"non_utf8_version_spares_compile", "a version-only mode leaves the compile alone", "non-utf8-version",
       nullptr, Sent::Compile, reply, 0, 0, Reference::Parses},
      {"truncated_varint_version", "decode: truncated varint -> Decode", "truncated-varint", nullptr, Sent::Version,
       framed(bytes_of({0x10, 0xFF, 0xFF})), 0, 0, Reference::Refused},
      {"truncated_varint_compile", "decode: truncated varint -> Decode", "truncated-varint", nullptr, Sent::Compile,
       framed(bytes_of({0x10, 0xFF, 0xFF})), 0, 0, Reference::Refused},
      {"deep_nesting", "decode: nesting past the depth limit of 100 -> Decode", "deep-nesting", nullptr,
       Sent::Compile, framed(std::string(101, '\x4B') + std::string(101, '\x4C')), 0, 0, Reference::Refused},
      {"huge_length", "length near 2^56, then end of output: refused, never allocated", "huge-length", nullptr,
       Sent::Version, bytes_of({0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
      {"flood_before_read", "a pipe's worth before the request is read", "flood-before-read", nullptr,
       Sent::Version, flood + version},
      {"flood_after_response", "a pipe's worth after the response: drained or the wait blocks",
       "flood-after-response", nullptr, Sent::Version, version + flood},
      {"close_unread", "write: broken pipe -> Io; or read: closed before the 0x00 byte", "close-unread", nullptr,
       Sent::Version, ""},
      {"echo", "the model's bytes back as output", "echo", nullptr, Sent::Compile, framed(kEchoBody), 0, 0,
       Reference::Parses},
      {"raw", "input copied to output unread", "raw", nullptr, Sent::Raw, bytes_of({'a', 0x00, 0xFF, 'z'})},
  };
}

class StandinTableTest : public ::testing::TestWithParam<StandinRow> {};

TEST_P(StandinTableTest, AnswersWithTheListedBytesAndStatus) {
  const StandinRow& row = GetParam();
  ScratchDir scratch;
  std::string reply_file = scratch.file("reply");
  write_scratch_file(reply_file, "RIR");
  std::map<std::string, std::string> knobs = row.knobs;
  knobs["NPU_STANDIN_REPLY_FILE"] = reply_file;
  if (row.mode != nullptr) knobs["NPU_STANDIN_MODE"] = row.mode;
  if (row.fail_on != nullptr) knobs["NPU_STANDIN_FAIL_ON"] = row.fail_on;
  std::string input = row.sent == Sent::Version   ? kVersionRequestFrame
                      : row.sent == Sent::Compile ? compile_request_frame("lir", {"abc"})
                                                  : bytes_of({'a', 0x00, 0xFF, 'z'});

  ChildResult result = run_standin(input, knobs);

  SCOPED_TRACE(row.client_row);
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.output, row.output);
  if (row.signal != 0) {
    EXPECT_EQ(result.signal, row.signal);
  } else {
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_code, row.exit_code);
  }
  if (row.reference == Reference::NotChecked) return;
  std::string body = result.output.substr(8);
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  bool parsed = row.sent == Sent::Version ? bridge::decode_get_version_response(bytes).has_value()
                                          : bridge::decode_compile_response(bytes).has_value();
  EXPECT_EQ(parsed, row.reference == Reference::Parses);
}

INSTANTIATE_TEST_SUITE_P(Modes, StandinTableTest, ::testing::ValuesIn(standin_rows()),
                         [](const ::testing::TestParamInfo<StandinRow>& info) { return std::string(info.param.name); });

TEST(StandinVersionTest, DefaultTextsDecodeWithTheReferenceClasses) {
  ChildResult result = run_standin(kVersionRequestFrame, {});
  ASSERT_EQ(result.exit_code, 0);
  bridge_proto::GetVersionResponse answer;
  ASSERT_TRUE(answer.ParseFromString(result.output.substr(8)));
  EXPECT_EQ(answer.version(), "2024.2.0");
  EXPECT_EQ(answer.git_revision(), "5a7e1d0c3");
  EXPECT_EQ(answer.build_time(), "2024-06-03T12:00:00Z");
}

TEST(StandinVersionTest, OutputThenErrorDecodesToTheErrorKind) {
  ScratchDir scratch;
  write_scratch_file(scratch.file("reply"), "RIR");
  ChildResult result = run_standin(compile_request_frame("lir", {"abc"}),
                                   {{"NPU_STANDIN_MODE", "output-then-error"}, {"NPU_STANDIN_REPLY_FILE", scratch.file("reply")}});
  bridge_proto::CompileResponse answer;
  ASSERT_TRUE(answer.ParseFromString(result.output.substr(8)));
  EXPECT_EQ(answer.result_case(), bridge_proto::CompileResponse::kError);
  EXPECT_EQ(answer.error(), bridge_proto::CONFIGURATION_MISMATCH);
}

// A knob the stand-in does not understand fails the run before anything is written.
TEST(StandinKnobTest, BadKnobValuesFailWithoutOutput) {
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"NPU_STANDIN_MODE", "exit"},
           {"NPU_STANDIN_MODE", "error:x"},
           {"NPU_STANDIN_MODE", "error:2147483648"},
           {"NPU_STANDIN_MODE", "exit:256"},
           {"NPU_STANDIN_MODE", "signal:65"},
           {"NPU_STANDIN_MODE", "exit:-1"},
           {"NPU_STANDIN_MODE", "echo:1"},
           {"NPU_STANDIN_MODE", "nonsense"},
           {"NPU_STANDIN_FAIL_ON", "sometimes"},
           {"NPU_STANDIN_WORK_ENTRY", "fifo"},
           {"NPU_STANDIN_EDF_NODES", "2"},
           {"NPU_STANDIN_EDF_NODES", "2,"},
           {"NPU_STANDIN_EDF_NODES", "-1,1"},
           {"NPU_STANDIN_EDF_NODES", "65,0"},
           {"NPU_STANDIN_EDF_NODES", "1,1,1"}}) {
    ChildResult result = run_standin(kVersionRequestFrame, {{name, value}});
    EXPECT_EQ(result.exit_code, 2) << name << "=" << value;
    EXPECT_EQ(result.output, "") << name << "=" << value;
  }
}

// Requests the stand-in cannot serve end the run with status 2 and no output, never a hang.
TEST(StandinKnobTest, UnusableRequestsFailWithoutOutput) {
  for (const std::string& input : {std::string(), std::string(5, '\0'), framed(""), framed("\x0A"),
                                   std::string("\x00\x00\x00\x00\x00\x00\x00\x09\x0A\x00", 10),
                                   std::string("\x00\x00\x00\x00\x40\x00\x00\x01", 8)}) {
    ChildResult result = run_standin(input, {});
    EXPECT_EQ(result.exit_code, 2) << ::testing::PrintToString(input);
    EXPECT_EQ(result.output, "") << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace npu::standin::testing
