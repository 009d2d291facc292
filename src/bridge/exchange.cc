#include "bridge/exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "base/trace.h"
#include "bridge/codec.h"
#include "bridge/messages.h"
#include "bridge/response_frame_reader.h"
#include "bridge/terminal_modes.h"

namespace npu::bridge {
namespace {

IoError exchange_eof_error() {
  return IoError::with_message(std::errc::io_error, std::string(messages::kOutputEnded));
}

// How long a child is given to end by itself once it answered, or once its exchange failed (so
// its exit status can say what happened); then it is killed.
constexpr std::chrono::milliseconds kChildGrace{1000};

// Blocks SIGPIPE in this thread for the exchange, so a write to a child that closed its input
// fails with EPIPE; a SIGPIPE the exchange caused is consumed before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_set_);
    sigaddset(&pipe_set_, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &pipe_set_, &old_mask_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pending;
      sigemptyset(&pending);
      ::sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        timespec zero{0, 0};
        while (::sigtimedwait(&pipe_set_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &old_mask_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_set_;
  sigset_t old_mask_;
  bool was_pending_ = false;
};

// The request and its frame as runs written in turn: the 8-byte length, then the encoding's
// runs. Built in place: the runs point into it.
class RequestFrame {
 public:
  explicit RequestFrame(protocol::Request request)
      : request_(std::move(request)), body_(encode_request_runs(request_)) {
    std::uint64_t size = body_.size();
    for (std::size_t i = 0; i < 8; ++i) length_[7 - i] = static_cast<std::uint8_t>(size >> (8 * i));
    runs_.push_back(std::span<const std::uint8_t>(length_));
    runs_.insert(runs_.end(), body_.runs().begin(), body_.runs().end());
  }
  RequestFrame(const RequestFrame&) = delete;
  RequestFrame& operator=(const RequestFrame&) = delete;

  bool done() const { return run_ == runs_.size(); }
  // The rest of the current run.
  std::span<const std::uint8_t> next() const { return runs_[run_].subspan(written_in_run_); }
  void advance(std::size_t written) {
    written_in_run_ += written;
    while (run_ < runs_.size() && written_in_run_ == runs_[run_].size()) {
      ++run_;
      written_in_run_ = 0;
    }
  }
  // Gives up the request once it is written, so that no model is held while the answer is read.
  void release() {
    runs_.clear();
    run_ = 0;
    written_in_run_ = 0;
    body_ = EncodedRequest();
    request_ = protocol::Request();
  }

 private:
  protocol::Request request_;
  EncodedRequest body_;
  std::array<std::uint8_t, 8> length_{};
  std::vector<std::span<const std::uint8_t>> runs_;
  std::size_t run_ = 0;
  std::size_t written_in_run_ = 0;
};

// Writes what the pipe takes now; false on EAGAIN. A write accepting nothing is an error.
base::Result<void, IoError> exchange_write_some(int fd, RequestFrame& frame) {
  while (!frame.done()) {
    std::span<const std::uint8_t> rest = frame.next();
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n > 0) {
      frame.advance(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return {};
    if (n == 0) {
      return IoError::with_message(std::errc::io_error,
                                   std::string(messages::kWriteAcceptedNothing));
    }
    return IoError::from_errno(errno);
  }
  return {};
}

// The most one read step takes before the caller's check is asked again, so a child that
// floods its output cannot keep the check from being asked.
constexpr std::size_t kReadStepBytes = std::size_t{1} << 20;

// Reads at most `limit` bytes of what is there now into the reader, the body straight into its
// buffer, and stops once the frame is complete; `eof` set when the child closed its output.
base::Result<void, IoError> exchange_read_some(int fd, ResponseFrameReader& reader,
                                               std::vector<std::uint8_t>& chunk,
                                               std::size_t limit, bool& eof) {
  while (!reader.complete() && limit > 0) {
    ssize_t n = 0;
    if (reader.in_body()) {
      std::span<std::uint8_t> space = reader.body_space(std::min(kExchangeReadChunk, limit));
      n = ::read(fd, space.data(), space.size());
      reader.commit(space.size(), n > 0 ? static_cast<std::size_t>(n) : 0);
    } else {
      n = ::read(fd, chunk.data(), std::min(chunk.size(), limit));
      if (n > 0) {
        auto fed = reader.feed(chunk.data(), static_cast<std::size_t>(n));
        if (fed.is_error()) return fed.error();
      }
    }
    if (n > 0) {
      limit -= static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      eof = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return IoError::from_errno(errno);
  }
  return {};
}

// The bytes in the pipe now, which a read takes without waiting.
base::Result<std::size_t, IoError> exchange_bytes_waiting(int fd) {
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) return IoError::from_errno(errno);
  return static_cast<std::size_t>(std::max(waiting, 0));
}

// Reads and drops at most one read step of what the child writes after its frame, so it never
// blocks on a full pipe; closes the output at its end or on a failure, which the ignored bytes
// cannot cause.
void exchange_discard_output(OwnedFd& output, std::vector<std::uint8_t>& chunk) {
  for (std::size_t taken = 0; taken < kReadStepBytes;) {
    const ssize_t n = ::read(output.get(), chunk.data(), chunk.size());
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    output.reset();
    return;
  }
}

// Asks the caller's check, if there is one; its error ends the exchange.
base::Result<void, BridgeError> exchange_ask(const InterruptCheck& interrupt) {
  if (!interrupt) return {};
  base::Status answer = interrupt();
  if (answer.is_error()) return BridgeError{BridgeError::Interrupted{std::move(answer).error()}};
  return {};
}

// The frame phase's failures: the exchange's own error, to which the child's end may add the
// cause, or an error that ends everything at once (the caller's interruption, a stopped child).
struct FrameFailure {
  BridgeError error;
  bool final = false;
};

// A stopped child ends nothing by itself: the exchange fails naming the signal.
BridgeError exchange_stopped_error(const ChildExit& stop) {
  return BridgeError::from_io(IoError::with_message(std::errc::io_error, stop.describe()));
}

// A look at the child that failed: it can no longer be waited for. One that something else in
// this process reaped is named as such.
BridgeError exchange_lost_child(IoError error) {
  const bool reaped_elsewhere = error.code == std::errc::no_child_process && !error.message;
  BridgeError lost = BridgeError::from_io(std::move(error));
  if (reaped_elsewhere) lost.cause = std::string(messages::kReapedElsewhere);
  return lost;
}

// A start that failed: the system's error, and what it stopped (a missing program says it all).
BridgeError exchange_start_error(ChildStartError failure) {
  BridgeError error = BridgeError::from_io(std::move(failure.error));
  if (std::holds_alternative<BridgeError::Io>(error.value)) error.cause = std::move(failure.cause);
  return error;
}

// What a reap that did not finish says: the check's error as Interrupted, else the child given up.
BridgeError exchange_reap_error(ReapFailure failure) {
  if (auto* report = std::get_if<base::ErrorReport>(&failure)) {
    return BridgeError{BridgeError::Interrupted{std::move(*report)}};
  }
  return BridgeError::from_io(std::get<IoError>(std::move(failure)));
}

// Kills and reaps a child the exchange is done with, then hands back `error`: the check's error
// meanwhile replaces it, and a child given up is named in its cause.
BridgeError exchange_kill_child(ChildProcess& child, BridgeError error,
                                const InterruptCheck& interrupt) {
  auto reaped = child.kill_and_reap(interrupt);
  if (!reaped.is_error()) return error;
  BridgeError reap_error = exchange_reap_error(std::move(reaped).error());
  if (std::holds_alternative<BridgeError::Interrupted>(reap_error.value)) return reap_error;
  const std::string given_up = reap_error.to_string();
  error.cause = error.cause.empty() ? given_up : error.cause + "; " + given_up;
  return error;
}

// Writes the request and reads the response together until the response frame is complete.
// No wait is longer than kInterruptPollInterval; after each the caller's check is asked and the
// child looked at. A child that ended while another process holds its output gives no end of
// file, but all it wrote is in the pipe by then: what the pipe holds settles its frame.
base::Result<std::vector<std::uint8_t>, FrameFailure> exchange_frames(
    ChildProcess& child, RequestFrame& frame, std::vector<std::uint8_t>& chunk,
    const InterruptCheck& interrupt) {
  auto io_failure = [](IoError error) { return FrameFailure{BridgeError::from_io(error)}; };
  if (::fcntl(child.input().get(), F_SETFL, O_NONBLOCK) != 0 ||
      ::fcntl(child.output().get(), F_SETFL, O_NONBLOCK) != 0) {
    return io_failure(IoError::from_errno(errno));
  }
  ResponseFrameReader reader;
  bool eof = false;
  while (!reader.complete() && !eof) {
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    fds[count++] = pollfd{child.output().get(), POLLIN, 0};
    if (child.input().is_open()) fds[count++] = pollfd{child.input().get(), POLLOUT, 0};
    const int ready =
        ::poll(fds.data(), count, static_cast<int>(kInterruptPollInterval.count()));
    if (ready < 0 && errno != EINTR) return io_failure(IoError::from_errno(errno));
    auto asked = exchange_ask(interrupt);
    if (asked.is_error()) return FrameFailure{std::move(asked).error(), true};
    if (ready > 0 && count == 2 && fds[1].revents != 0) {
      auto written = exchange_write_some(child.input().get(), frame);
      if (written.is_error()) return io_failure(written.error());
      if (frame.done()) {
        child.input().reset();
        frame.release();
      }
    }
    if (ready > 0 && fds[0].revents != 0) {
      auto read = exchange_read_some(child.output().get(), reader, chunk, kReadStepBytes, eof);
      if (read.is_error()) return io_failure(read.error());
    }
    if (reader.complete() || eof) break;
    auto ended = child.peek_exit();
    if (ended.is_error()) return FrameFailure{exchange_lost_child(ended.error()), true};
    if (!*ended) continue;
    if ((*ended)->stopped()) return FrameFailure{exchange_stopped_error(**ended), true};
    auto waiting = exchange_bytes_waiting(child.output().get());
    if (waiting.is_error()) return io_failure(waiting.error());
    auto read = exchange_read_some(child.output().get(), reader, chunk, *waiting, eof);
    if (read.is_error()) return io_failure(read.error());
    eof = true;  // nothing the child wrote is left to come
  }
  if (!reader.complete()) return io_failure(exchange_eof_error());
  return reader.take_body();
}

// After the complete frame: nothing more is sent, and the child is given kChildGrace to end, its
// further output read and dropped, never to its end, which another process holding it could
// withhold. How it ended or stopped; nothing when it ran on past the grace. The pauses between
// looks grow from 1 ms to kInterruptPollInterval; the caller's check is asked after each.
base::Result<std::optional<ChildExit>, BridgeError> exchange_wait(
    ChildProcess& child, std::vector<std::uint8_t>& chunk, const InterruptCheck& interrupt) {
  child.input().reset();
  const auto deadline = std::chrono::steady_clock::now() + kChildGrace;
  std::chrono::milliseconds pause{1};
  while (true) {
    auto ended = child.peek_exit();
    if (ended.is_error()) return exchange_lost_child(ended.error());
    if (*ended) return *ended;
    if (std::chrono::steady_clock::now() >= deadline) return std::optional<ChildExit>();
    pollfd output{child.output().get(), POLLIN, 0};
    const int ready =
        ::poll(&output, child.output().is_open() ? 1 : 0, static_cast<int>(pause.count()));
    if (ready > 0) exchange_discard_output(child.output(), chunk);
    auto asked = exchange_ask(interrupt);
    if (asked.is_error()) return asked.error();
    pause = std::min(pause * 2, kInterruptPollInterval);
  }
}

// How a child whose exchange failed ended, given kChildGrace to end by itself; a child still
// running then is killed, which the text says. Its input and output are closed first, so a child
// blocked on either can go on. An interruption meanwhile comes back as the error.
base::Result<std::string, BridgeError> exchange_failed_child_end(ChildProcess& child,
                                                                const InterruptCheck& interrupt) {
  child.input().reset();
  child.output().reset();
  const auto deadline = std::chrono::steady_clock::now() + kChildGrace;
  std::chrono::milliseconds pause{1};
  while (true) {
    auto ended = child.peek_exit();
    if (ended.is_error()) return exchange_lost_child(ended.error());
    if (*ended) return (*ended)->describe();
    if (std::chrono::steady_clock::now() >= deadline) {
      return fmt::format(fmt::runtime(messages::kStillRunning), kChildGrace.count());
    }
    ::poll(nullptr, 0, static_cast<int>(pause.count()));
    auto asked = exchange_ask(interrupt);
    if (asked.is_error()) return asked.error();
    pause = std::min(pause * 2, kInterruptPollInterval);
  }
}

// The answer of a child that answered in full and then ran on past the grace: it is killed, and
// the answer taken.
base::Result<std::vector<std::uint8_t>, BridgeError> exchange_answer_of_lingering_child(
    ChildProcess& child, std::vector<std::uint8_t> body, const InterruptCheck& interrupt) {
  NPU_TRACE(base::TraceLevel::Warn, std::string(messages::kApiTraceTarget),
            fmt::format(fmt::runtime(messages::kNoExitAfterAnswer), kChildGrace.count()), {});
  auto reaped = child.kill_and_reap(interrupt);
  if (reaped.is_error()) return exchange_reap_error(std::move(reaped).error());
  return body;
}

}  // namespace

base::Result<std::vector<std::uint8_t>, BridgeError> run_exchange(
    protocol::Request request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt) {
  std::vector<std::string> child_env = child_environment(environment);
  auto path = find_on_search_path(kCompilerProgram, child_env);
  if (path.is_error()) return BridgeError::from_io(path.error());
  // Put back after the child below is done with, on every path.
  const TerminalModes terminal_modes = TerminalModes::record();
  auto child = ChildProcess::spawn(*path, kCompilerProgram, child_env);
  if (child.is_error()) return exchange_start_error(std::move(child).error());

  // Every failure below kills the child and its group and reaps it (its destructor would too,
  // but could not say so when the child outlived the kill).
  SigpipeBlock sigpipe_block;
  RequestFrame frame(std::move(request));
  std::vector<std::uint8_t> chunk(kExchangeReadChunk);
  auto body = exchange_frames(*child, frame, chunk, interrupt);
  if (body.is_error()) {
    FrameFailure failure = std::move(body).error();
    if (failure.final) return exchange_kill_child(*child, std::move(failure.error), {});
    auto end = exchange_failed_child_end(*child, interrupt);
    if (end.is_error()) return exchange_kill_child(*child, std::move(end).error(), {});
    failure.error.cause = std::move(*end);
    return exchange_kill_child(*child, std::move(failure.error), interrupt);
  }
  auto ended = exchange_wait(*child, chunk, interrupt);
  if (ended.is_error()) return exchange_kill_child(*child, std::move(ended).error(), {});
  if (!*ended) return exchange_answer_of_lingering_child(*child, std::move(*body), interrupt);
  if ((*ended)->stopped()) {
    return exchange_kill_child(*child, exchange_stopped_error(**ended), interrupt);
  }
  if (!(*ended)->succeeded()) {
    return exchange_kill_child(
        *child, BridgeError{BridgeError::InvalidResponse{}, (*ended)->describe()}, interrupt);
  }
  // A compiler that answered and ended well may leave processes of its own (a cache server):
  // they are its business, as after any program that ended well.
  child->reap();
  return std::move(*body);
}

}  // namespace npu::bridge
