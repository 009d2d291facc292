#include "bridge/child_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "base/bounded_text.h"
#include "bridge/messages.h"

namespace npu::bridge {
namespace {

// The child's stack until the program runs, a guard page below it.
constexpr std::size_t kChildStackBytes = std::size_t{128} << 10;
constexpr std::size_t kChildGuardBytes = std::size_t{4} << 10;

// The exit status of a child whose step failed; the parent has its errno.
constexpr int kStepFailedStatus = 127;

// What the child does, prepared before it starts, and the errno of the step that failed, which
// the child writes into this memory it shares with the parent.
struct ChildPlan {
  const char* path;
  char* const* argv;
  char* const* environment;
  int input_read;
  int output_write;
  pid_t parent;
  int error_number = 0;
};

// The child runs on its own stack in the parent's memory until the program replaces it, the
// parent's thread suspended meanwhile: nothing in it is instrumented, and it makes
// async-signal-safe calls only, every signal blocked on entry (the parent blocked them around
// the start).
#define NPU_CHILD_CODE __attribute__((no_sanitize("address", "undefined")))

[[noreturn]] NPU_CHILD_CODE void child_fail(ChildPlan& plan, int error_number) {
  plan.error_number = error_number;
  ::_exit(kStepFailedStatus);
}

// Gives the child default dispositions: a handler of the caller must never run in it (its
// table is the child's own copy), and a SIGPIPE the caller ignores ends the compiler as it
// would any program.
NPU_CHILD_CODE void child_default_signals() {
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction action {};
    if (::sigaction(number, nullptr, &action) != 0) continue;
    const bool handled = (action.sa_flags & SA_SIGINFO) != 0 ||
                         (action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN);
    if (!handled && number != SIGPIPE) continue;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(number, &fallback, nullptr);
  }
}

NPU_CHILD_CODE int child_run(void* argument) {
  ChildPlan& plan = *static_cast<ChildPlan*>(argument);
  child_default_signals();
  if (::setsid() < 0) child_fail(plan, errno);
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) child_fail(plan, errno);
  // The caller ended before the signal was set, so it will never be sent: nobody is left to
  // compile for. (Its starting thread cannot have ended alone: it is suspended until the
  // program runs.)
  if (::getppid() != plan.parent) ::_exit(kStepFailedStatus);
  // Both pipe ends move above 2 first, so that neither dup2 onto 0 or 1 can overwrite the
  // other, and each dup2 makes a copy whose close-on-exec flag is clear.
  const int input = ::fcntl(plan.input_read, F_DUPFD_CLOEXEC, 3);
  if (input < 0) child_fail(plan, errno);
  const int output = ::fcntl(plan.output_write, F_DUPFD_CLOEXEC, 3);
  if (output < 0) child_fail(plan, errno);
  if (::dup2(input, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0) {
    child_fail(plan, errno);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.path, plan.argv, plan.environment);
  const int error_number = errno;
  sigset_t all;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, nullptr);
  child_fail(plan, error_number);
}

#undef NPU_CHILD_CODE

// Why the caller's limits stopped a step, for the errors that mean one.
std::optional<std::string_view> start_limit_reached(int error_number) {
  switch (error_number) {
    case EMFILE:
      return messages::kOpenFilesLimit;
    case ENFILE:
      return messages::kSystemFilesLimit;
    case EAGAIN:
      return messages::kProcessLimit;
    default:
      return std::nullopt;
  }
}

ChildStartError start_step_failed(std::string step, int error_number) {
  if (auto limit = start_limit_reached(error_number)) step += fmt::format(": {}", *limit);
  return ChildStartError{IoError::from_errno(error_number), std::move(step)};
}

// The child's stack, unmapped when the start is over.
class ChildStack {
 public:
  ChildStack() {
    void* mapped = ::mmap(nullptr, kChildStackBytes, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<char*>(mapped);
    ::mprotect(base_, kChildGuardBytes, PROT_NONE);
  }
  ~ChildStack() {
    if (base_ != nullptr) ::munmap(base_, kChildStackBytes);
  }
  ChildStack(const ChildStack&) = delete;
  ChildStack& operator=(const ChildStack&) = delete;

  bool ok() const { return base_ != nullptr; }
  void* top() const { return base_ + kChildStackBytes; }

 private:
  char* base_ = nullptr;
};

}  // namespace

ChildStartError pipes_not_made(int error_number) {
  return start_step_failed(std::string(messages::kPipesNotMade), error_number);
}

base::Result<pid_t, ChildStartError> start_child(const std::string& path, char* const* argv,
                                                 char* const* environment, int input_read,
                                                 int output_write) {
  const std::string not_started =
      fmt::format(fmt::runtime(messages::kNotStarted), base::bounded_text(path));
  const ChildStack stack;
  if (!stack.ok()) return start_step_failed(not_started, errno);
  ChildPlan plan{path.c_str(), argv, environment, input_read, output_write, ::getpid()};
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &previous);
  // As posix_spawn does: the child shares this memory and this thread waits until the program
  // runs or the child ends, so nothing of the caller's memory is copied, however large.
  const pid_t pid = ::clone(child_run, stack.top(), CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
  const int start_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (pid < 0) return start_step_failed(not_started, start_error);
  if (plan.error_number == 0) return pid;
  // It has ended by now; one reaped elsewhere meanwhile is gone all the same.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return start_step_failed(not_started, plan.error_number);
}

}  // namespace npu::bridge
