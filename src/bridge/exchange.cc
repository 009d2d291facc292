#include "bridge/exchange.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <string>

#include "bridge/codec.h"
#include "bridge/response_frame_reader.h"

namespace npu::bridge {
namespace {

IoError exchange_eof_error() {
  return IoError::with_message(std::errc::io_error,
                               "the compiler's output ended before its response was complete");
}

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

// The request frame as runs written in turn: the 8-byte length, then the encoding's runs.
class RequestFrame {
 public:
  explicit RequestFrame(EncodedRequest encoded) : body_(std::move(encoded)) {
    std::uint64_t size = body_.size();
    for (std::size_t i = 0; i < 8; ++i) length_[7 - i] = static_cast<std::uint8_t>(size >> (8 * i));
    runs_.push_back(std::span<const std::uint8_t>(length_));
    runs_.insert(runs_.end(), body_.runs().begin(), body_.runs().end());
  }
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

 private:
  std::array<std::uint8_t, 8> length_{};
  EncodedRequest body_;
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
    if (n == 0) return IoError::with_message(std::errc::io_error, "failed to write whole buffer");
    return IoError::from_errno(errno);
  }
  return {};
}

// Reads what is there now into the reader, the body straight into its buffer; `eof` set when
// the child closed its output.
base::Result<void, IoError> exchange_read_some(int fd, ResponseFrameReader& reader,
                                               std::vector<std::uint8_t>& chunk, bool& eof) {
  while (true) {
    ssize_t n = 0;
    if (reader.in_body()) {
      std::span<std::uint8_t> space = reader.body_space(kExchangeReadChunk);
      n = ::read(fd, space.data(), space.size());
      reader.commit(space.size(), n > 0 ? static_cast<std::size_t>(n) : 0);
      if (n > 0) continue;
    } else {
      n = ::read(fd, chunk.data(), chunk.size());
      if (n > 0) {
        auto fed = reader.feed(chunk.data(), static_cast<std::size_t>(n));
        if (fed.is_error()) return fed.error();
        continue;
      }
    }
    if (n == 0) {
      eof = true;
      return {};
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {};
    return IoError::from_errno(errno);
  }
}

// Asks the caller's check, if there is one; its error ends the exchange.
base::Result<void, BridgeError> exchange_ask(const InterruptCheck& interrupt) {
  if (!interrupt) return {};
  base::Status answer = interrupt();
  if (answer.is_error()) return BridgeError{BridgeError::Interrupted{std::move(answer).error()}};
  return {};
}

// Writes the request and reads the response together, then reads the rest of the output to its
// end. Returns the body; the child is still to be waited for. With an interrupt check, no poll
// waits longer than kInterruptPollInterval before the check is asked.
base::Result<std::vector<std::uint8_t>, BridgeError> exchange_frames(
    ChildProcess& child, RequestFrame& frame, const InterruptCheck& interrupt) {
  SigpipeBlock sigpipe_block;
  if (::fcntl(child.input().get(), F_SETFL, O_NONBLOCK) != 0 ||
      ::fcntl(child.output().get(), F_SETFL, O_NONBLOCK) != 0) {
    return BridgeError::from_io(IoError::from_errno(errno));
  }
  const int timeout = interrupt ? static_cast<int>(kInterruptPollInterval.count()) : -1;
  ResponseFrameReader reader;
  std::vector<std::uint8_t> chunk(kExchangeReadChunk);
  bool eof = false;
  while (!eof) {
    // Once the response is complete nothing more is sent; the rest of the output is drained.
    if (reader.complete() && child.input().is_open()) child.input().reset();
    std::array<pollfd, 2> fds{};
    nfds_t count = 0;
    fds[count++] = pollfd{child.output().get(), POLLIN, 0};
    if (child.input().is_open()) fds[count++] = pollfd{child.input().get(), POLLOUT, 0};
    const int ready = ::poll(fds.data(), count, timeout);
    if (ready < 0 && errno != EINTR) return BridgeError::from_io(IoError::from_errno(errno));
    auto asked = exchange_ask(interrupt);
    if (asked.is_error()) return asked.error();
    if (ready <= 0) continue;
    if (count == 2 && fds[1].revents != 0) {
      auto written = exchange_write_some(child.input().get(), frame);
      if (written.is_error()) return BridgeError::from_io(written.error());
      if (frame.done()) child.input().reset();
    }
    if (fds[0].revents != 0) {
      auto read = exchange_read_some(child.output().get(), reader, chunk, eof);
      if (read.is_error()) return BridgeError::from_io(read.error());
    }
  }
  if (!reader.complete()) return BridgeError::from_io(exchange_eof_error());
  child.output().reset();
  return reader.take_body();
}

// Waits for the child's end: true when it exited with status 0. With an interrupt check the wait
// is a series of pauses, from 1 ms growing to kInterruptPollInterval, each followed by the check,
// so a child that closed its output but goes on running cannot hold the caller.
base::Result<bool, BridgeError> exchange_wait(ChildProcess& child,
                                              const InterruptCheck& interrupt) {
  if (!interrupt) {
    auto succeeded = child.wait();
    if (succeeded.is_error()) return BridgeError::from_io(succeeded.error());
    return *succeeded;
  }
  std::chrono::milliseconds pause{1};
  while (true) {
    auto ended = child.try_wait();
    if (ended.is_error()) return BridgeError::from_io(ended.error());
    if (*ended) return **ended;
    ::poll(nullptr, 0, static_cast<int>(pause.count()));
    auto asked = exchange_ask(interrupt);
    if (asked.is_error()) return asked.error();
    pause = std::min(pause * 2, kInterruptPollInterval);
  }
}

}  // namespace

base::Result<std::vector<std::uint8_t>, BridgeError> run_exchange(
    const protocol::Request& request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt) {
  std::vector<std::string> child_env = child_environment(environment);
  auto path = find_on_search_path(kCompilerProgram, child_env);
  if (path.is_error()) return BridgeError::from_io(path.error());
  auto child = ChildProcess::spawn(*path, kCompilerProgram, child_env);
  if (child.is_error()) return BridgeError::from_io(child.error());

  RequestFrame frame(encode_request_runs(request));
  auto body = exchange_frames(*child, frame, interrupt);
  if (body.is_error()) return body.error();
  auto succeeded = exchange_wait(*child, interrupt);
  if (succeeded.is_error()) return succeeded.error();
  if (!*succeeded) return BridgeError{BridgeError::InvalidResponse{}};
  return std::move(*body);
}

}  // namespace npu::bridge
