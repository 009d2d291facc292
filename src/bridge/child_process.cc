/*
 * Builds a child's environment, finds its program, starts it with pipes on its standard input and
 * output, and guards it until it is reaped. The search and spawn both read a list of name=value
 * strings such as child_environment builds, so an override of PATH can steer the search too. After
 * spawn everything turns on pid_: while positive it names a child that may be signalled and waited
 * for, and once it is -1 the destructor only closes pipes. peek_exit looks without reaping, so
 * that id stays reserved until reap or kill_and_reap collects the child.
 */
#include "bridge/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fmt/format.h>

#include "bridge/messages.h"

extern char** environ;

namespace npu::bridge {
namespace {

constexpr std::string_view kColorVariable = "CLICOLOR_FORCE";

// "PATH=/bin" gives "PATH"; an entry without '=' is a name as a whole, since substr takes npos as
// "to the end".
std::string_view child_env_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

bool child_is_executable_file(const std::string& path) {
  struct stat info {};
  // The regular-file test is needed because access with X_OK also succeeds on a directory that may
  // be searched.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// Closes both ends of a pipe pair still owned by the spawner.
struct ChildPipe {
  OwnedFd read_end;
  OwnedFd write_end;
};

base::Result<ChildPipe, ChildStartError> child_pipe() {
  int fds[2];
  // Close-on-exec is set as the pipe is made, so a program started by another thread cannot
  // inherit an end and hold back the end-of-file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return pipes_not_made(errno);
  return ChildPipe{OwnedFd(fds[0]), OwnedFd(fds[1])};
}

// Whether the kernel reaps this process's children unseen: SIGCHLD ignored, or SA_NOCLDWAIT.
bool child_end_unseen() {
  struct sigaction action {};
  if (::sigaction(SIGCHLD, nullptr, &action) != 0) return false;
  return action.sa_handler == SIG_IGN || (action.sa_flags & SA_NOCLDWAIT) != 0;
}

IoError child_end_unseen_error() {
  return IoError::with_message(std::errc::no_child_process,
                               std::string(messages::kSigchldIgnored));
}

// "SIG" and the signal's abbreviation, or a text saying it is unknown.
std::string child_signal_name(int number) {
  // The abbreviation comes without its prefix: 9 gives "KILL", hence "SIGKILL" here.
  const char* abbreviation = ::sigabbrev_np(number);
  return abbreviation != nullptr ? std::string("SIG") + abbreviation
                                 : std::string(messages::kUnknownSignal);
}

}  // namespace

std::vector<std::string> child_environment(const EnvironmentMap* overrides) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string name(child_env_name(text));
    if (name == kColorVariable) continue;
    // Dropped here and added from the map below, so an overridden name does not appear twice,
    // where the child might read the old value.
    if (overrides != nullptr && overrides->contains(name)) continue;
    environment.emplace_back(text);
  }
  if (overrides != nullptr) {
    for (const auto& [name, value] : *overrides) {
      if (name != kColorVariable) environment.push_back(name + "=" + value);
    }
  }
  environment.push_back(std::string(kColorVariable) + "=1");
  return environment;
}

base::Result<std::string, IoError> find_on_search_path(
    std::string_view program, const std::vector<std::string>& environment) {
  std::string_view search_path;
  for (const std::string& entry : environment) {
    // There is no break, so the last PATH entry wins. The view points into `environment`, which
    // outlives the search.
    if (child_env_name(entry) == "PATH") search_path = std::string_view(entry).substr(5);
  }
  std::size_t start = 0;
  // For "/a:/b" (size 5) the first round takes "/a" and sets start to 3, the second takes "/b" and
  // sets it to 6, which ends the loop.
  while (start <= search_path.size()) {
    std::size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    std::string_view dir = search_path.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += program;
    if (child_is_executable_file(candidate)) return candidate;
  }
  return IoError::from_errno(ENOENT);
}

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept {
  // On self-assignment reset would close the very descriptor that is to be kept.
  if (this != &other) {
    reset();
    fd_ = other.release();
  }
  return *this;
}

int OwnedFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the number makes a second reset harmless: a closed number may already belong to
  // another open file.
  fd_ = -1;
}

base::Result<ChildProcess, ChildStartError> ChildProcess::spawn(
    const std::string& path, std::string_view name, const std::vector<std::string>& environment) {
  // Asked before anything is made. Later failures return with the pipes made so far closed by
  // their OwnedFd members.
  if (child_end_unseen()) return ChildStartError{child_end_unseen_error(), {}};
  auto input = child_pipe();
  if (input.is_error()) return input.error();
  auto output = child_pipe();
  if (output.is_error()) return output.error();

  std::string argv0(name);
  char* argv[] = {argv0.data(), nullptr};
  // execve's arrays hold pointers to mutable chars, so the const entries are copied. env_copy must
  // not change once envp points into it.
  std::vector<std::string> env_copy = environment;
  std::vector<char*> envp;
  envp.reserve(env_copy.size() + 1);
  for (std::string& entry : env_copy) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Only the numbers are passed; ownership stays here. The parent must drop its copy of the
  // output's write end on return, or reading the output would never reach end-of-file.
  auto pid = start_child(path, argv, envp.data(), input->read_end.get(), output->write_end.get());
  if (pid.is_error()) return pid.error();
  // The child's ends close here; the parent keeps the other two.
  return ChildProcess(*pid, std::move(input->write_end), std::move(output->read_end));
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), input_(std::move(other.input_)), output_(std::move(other.output_)) {
  // Otherwise the moved-from object's destructor would kill the child that now belongs to this
  // one.
  other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
  input_.reset();
  output_.reset();
  // A destructor cannot report a failed reap, so the result is dropped. With an empty check, only
  // the time bound cuts the wait short.
  if (pid_ > 0) (void)kill_and_reap({});
}

IoError ChildProcess::lost_child(int error_number) {
  // Other errors keep pid_, so the destructor still kills and reaps the child.
  if (error_number != ECHILD) return IoError::from_errno(error_number);
  // Reaped elsewhere (a host ignoring SIGCHLD, a waitpid(-1) of another thread): its id, and so
  // its group's, may already name other processes, which must not be killed.
  pid_ = -1;
  return child_end_unseen() ? child_end_unseen_error() : IoError::from_errno(error_number);
}

void ChildProcess::reap() {
  // The child has already ended, so WNOHANG finds it at once. pid_ must still name it: waitpid on
  // -1 would take any child of this process.
  while (::waitpid(pid_, nullptr, WNOHANG) < 0 && errno == EINTR) {
  }
  pid_ = -1;
}

base::Result<void, ReapFailure> ChildProcess::kill_and_reap(const InterruptCheck& interrupt) {
  // With -1 the second kill below would signal every process we may signal, and with 0 our own
  // group.
  if (pid_ <= 0) return {};
  // The group's signal reaches what the child started and left in it, the child's own reaches
  // the child in whatever group it is. The unreaped child keeps both ids ours.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + kKilledChildBound;
  // The pauses grow 1, 2, 4, 8 ms and so on up to kInterruptPollInterval: a quick death is noticed
  // quickly, a slow one costs few wakeups.
  std::chrono::milliseconds pause{1};
  while (true) {
    const pid_t reaped = ::waitpid(pid_, nullptr, WNOHANG);
    // ECHILD means the child was reaped elsewhere, which leaves nothing to wait for and counts as
    // success.
    if (reaped == pid_ || (reaped < 0 && errno == ECHILD)) {
      pid_ = -1;
      return {};
    }
    if (reaped < 0 && errno != EINTR) {
      pid_ = -1;
      return ReapFailure(IoError::from_errno(errno));
    }
    // Tested after the look, so a child that ended just before the deadline is still reaped.
    if (std::chrono::steady_clock::now() >= deadline) {
      const pid_t given_up = std::exchange(pid_, -1);
      return ReapFailure(IoError::with_message(
          std::errc::timed_out, fmt::format(fmt::runtime(messages::kOutlivedKill), given_up,
                                            kKilledChildBound.count())));
    }
    ::poll(nullptr, 0, static_cast<int>(pause.count()));
    if (interrupt) {
      base::Status answer = interrupt();
      if (answer.is_error()) {
        // Forgotten before returning, so the destructor does not start a second wait after the
        // caller asked to stop.
        pid_ = -1;
        return ReapFailure(std::move(answer).error());
      }
    }
    pause = std::min(pause * 2, kInterruptPollInterval);
  }
}

base::Result<std::optional<ChildExit>, IoError> ChildProcess::peek_exit() {
  siginfo_t info{};
  // WNOWAIT leaves the child waitable, so repeated peeks see the same end; WSTOPPED reports a
  // stopped child too, which would otherwise look like a running one.
  while (::waitid(P_PID, static_cast<id_t>(pid_), &info,
                  WEXITED | WSTOPPED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return lost_child(errno);
  }
  // WNOHANG leaves si_pid 0 while the child runs.
  if (info.si_pid == 0) return std::optional<ChildExit>();
  return std::optional<ChildExit>(ChildExit::of_siginfo(info));
}

ChildExit ChildExit::of_siginfo(const siginfo_t& info) {
  // si_status is a signal number for the codes named here and the exit status for CLD_EXITED,
  // which takes the default: a SIGKILL gives Ended with 9, exit(3) gives Exited with 3.
  switch (info.si_code) {
    case CLD_KILLED:
    case CLD_DUMPED:
      return ChildExit(Kind::Ended, info.si_status);
    case CLD_STOPPED:
    case CLD_TRAPPED:
      return ChildExit(Kind::Stopped, info.si_status);
    default:
      return ChildExit(Kind::Exited, info.si_status);
  }
}

std::string ChildExit::describe() const {
  switch (kind_) {
    case Kind::Exited:
      return fmt::format(fmt::runtime(messages::kExitedWithStatus), number_);
    case Kind::Ended:
      return fmt::format(fmt::runtime(messages::kEndedBySignal), number_,
                         child_signal_name(number_));
    case Kind::Stopped:
      return fmt::format(fmt::runtime(messages::kStoppedBySignal), number_,
                         child_signal_name(number_));
  }
  return {};
}

}  // namespace npu::bridge
