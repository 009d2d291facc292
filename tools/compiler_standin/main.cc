// velmora-compiler-bridge, the stand-in: a test double of the maker's external compiler, which
// this machine lacks. One run reads one request frame from standard input, answers with one
// frame on standard output and exits 0 — or fails in the way the NPU_STANDIN_MODE knob asks
// (knobs.h, modes.h). It is built into the build tree's tools/bin, never installed.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "bridge.pb.h"
#include "tools/compiler_standin/answers.h"
#include "tools/compiler_standin/knobs.h"
#include "tools/compiler_standin/pipe_io.h"
#include "tools/compiler_standin/run_record.h"
#include "tools/compiler_standin/work_files.h"

namespace npu::standin {
namespace {

constexpr int kStandinFailure = 2;       // a bad knob, request or record directory
constexpr int kSignalSurvived = 125;     // the asked signal did not end the process
constexpr std::size_t kFloodBytes = std::size_t{1} << 20;  // well past a pipe's 64 KiB
constexpr std::uint64_t kHugeLength = (std::uint64_t{1} << 56) - 1;

int fail(const std::string& why) {
  std::fprintf(stderr, "velmora-compiler-bridge (stand-in): %s\n", why.c_str());
  return kStandinFailure;
}

enum class RequestKind { Version, Compile };

bool mode_bends(const Knobs& knobs, RequestKind request) {
  switch (scope_of(knobs.mode.kind)) {
    case ModeScope::Always:
      return false;  // acted already, before the request was read
    case ModeScope::Compile:
      return request == RequestKind::Compile;
    case ModeScope::Version:
      return request == RequestKind::Version;
    case ModeScope::Frame:
      return knobs.fail_on == FailOn::Every ||
             (knobs.fail_on == FailOn::Version) == (request == RequestKind::Version);
  }
  return false;
}

int write_or_fail(std::string_view bytes) {
  return write_all(STDOUT_FILENO, bytes) ? 0 : fail("writing the response failed");
}

// The valid answer, written without copying it into a frame first (an echo is the whole model).
int write_frame_or_fail(std::string_view body) {
  return write_frame(STDOUT_FILENO, body) ? 0 : fail("writing the response failed");
}

// Sends `body` (the valid answer) bent by `mode`; the exit status.
int send_answer(Mode mode, const std::string& body) {
  switch (mode.kind) {
    case ModeKind::Normal:
    case ModeKind::Echo:
    case ModeKind::FloodBeforeRead:
    case ModeKind::CloseUnread:
    case ModeKind::RawCopy:
      return write_frame_or_fail(body);
    case ModeKind::ErrorKind:
      return write_or_fail(frame_of(error_body(mode.number)));
    case ModeKind::ExitStatus: {
      int written = write_or_fail(frame_of(body));
      return written != 0 ? written : static_cast<int>(mode.number);
    }
    case ModeKind::KillSelf: {
      int written = write_or_fail(frame_of(body));
      if (written != 0) return written;
      std::signal(static_cast<int>(mode.number), SIG_DFL);
      std::raise(static_cast<int>(mode.number));
      fail("signal " + std::to_string(mode.number) + " did not end the process");
      return kSignalSurvived;
    }
    case ModeKind::GarbageBefore:
      return write_or_fail("stand-in compiler starting\n" + frame_of(body));
    case ModeKind::ZeroAmongLeading:
      return write_or_fail(std::string("ab\0cd", 5) + frame_of(body));
    case ModeKind::CloseBeforeZero:
      return write_or_fail("no frame follows\n");
    case ModeKind::CloseInLength:
      return write_or_fail(frame_of(body).substr(0, 4));
    case ModeKind::CloseInBody:
      return write_or_fail(frame_of(body).substr(0, 8 + body.size() / 2));
    case ModeKind::EmptyBody:
      return write_or_fail(frame_of(""));
    case ModeKind::NoResult:
      return write_or_fail(frame_of(no_result_body()));
    case ModeKind::OutputThenError:
      return write_or_fail(frame_of(output_then_error_body(body)));
    case ModeKind::WrongWireType:
      return write_or_fail(frame_of(wrong_wire_type_body()));
    case ModeKind::NonUtf8Version:
      return write_or_fail(frame_of(non_utf8_version_body()));
    case ModeKind::TruncatedVarint:
      return write_or_fail(frame_of(truncated_varint_body()));
    case ModeKind::DeepNesting:
      return write_or_fail(frame_of(deep_nesting_body()));
    case ModeKind::HugeLength:
      return write_or_fail(length_bytes(kHugeLength));
    case ModeKind::FloodAfterResponse:
      return write_or_fail(frame_of(body) + std::string(kFloodBytes, 'x'));
  }
  return fail("unknown mode");
}

int run() {
  // A client that stops reading makes our writes fail instead of killing us unannounced.
  std::signal(SIGPIPE, SIG_IGN);
  KnobsOrError read = read_knobs();
  if (!read.knobs) return fail(read.error);
  const Knobs& knobs = *read.knobs;

  std::optional<RunRecord> record;
  if (knobs.record_dir) {
    std::string error;
    record = RunRecord::start(*knobs.record_dir, error);
    if (!record) return fail(error);
  }

  switch (knobs.mode.kind) {
    case ModeKind::CloseUnread:
      ::close(STDIN_FILENO);
      return 0;
    case ModeKind::RawCopy:
      return copy_input_to_output(STDIN_FILENO, STDOUT_FILENO) ? 0 : fail("copying the input failed");
    case ModeKind::FloodBeforeRead:
      if (!write_all(STDOUT_FILENO, std::string(kFloodBytes, 'x'))) return fail("writing the flood failed");
      break;
    default:
      break;
  }

  std::string error;
  auto frame = read_request_frame(STDIN_FILENO, error);
  if (!frame) return fail(error);
  if (record) {
    error = record->save_frame(frame->frame());
    if (!error.empty()) return fail(error);
  }
  bridge_proto::Request request;
  if (!request.ParseFromString(frame->body)) return fail("the request body is no Request message");

  RequestKind kind;
  std::string body;
  if (request.has_get_version()) {
    kind = RequestKind::Version;
  } else if (request.has_compile_request()) {
    kind = RequestKind::Compile;
  } else {
    return fail("the Request holds neither get_version nor compile_request");
  }
  Mode mode = mode_bends(knobs, kind) ? knobs.mode : Mode{};

  if (kind == RequestKind::Version) {
    body = version_body(knobs);
  } else {
    auto& compile = *request.mutable_compile_request();
    std::string failure = write_work_files(compile, knobs.work_entry);
    bridge_proto::CompileResponse answer;
    if (!failure.empty()) {
      std::fprintf(stderr, "velmora-compiler-bridge (stand-in): %s\n", failure.c_str());
      answer.set_error(bridge_proto::FILE_IO);
    } else {
      answer = compile_answer(compile, knobs, mode.kind == ModeKind::Echo);
    }
    body = serialized(answer);
  }
  return send_answer(mode, body);
}

}  // namespace
}  // namespace npu::standin

int main() { return npu::standin::run(); }
