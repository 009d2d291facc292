#pragma once
// The compiler's child process: finding the program on the search path, starting it
// (child_start.h) with two close-on-exec pipes as its standard input and output, in a session of
// its own, and the guard that kills it and reaps it when its exchange failed. As the leader of a
// new session the child has no controlling terminal, so no terminal can stop it, and it leads a
// process group that can be killed as one; it is killed when its caller ends, however that ends.
// Its id stays unreaped until that group has been dealt with, so the group's id can never name
// processes that are not ours. No wait on it is without a bound.

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/result.h"
#include "bridge/child_start.h"
#include "bridge/interrupt.h"
#include "bridge/io_error.h"

namespace npu::bridge {

using EnvironmentMap = std::map<std::string, std::string>;

// The child's environment: the caller's, then every entry of `overrides` replacing a variable of
// the same name, then CLICOLOR_FORCE=1 last, whatever `overrides` says of it.
std::vector<std::string> child_environment(const EnvironmentMap* overrides);

// The absolute path of `program` in the PATH of `environment`. Empty and relative entries are
// skipped, so the current directory never supplies the program. ENOENT when no entry has it.
base::Result<std::string, IoError> find_on_search_path(std::string_view program,
                                                       const std::vector<std::string>& environment);

// A file descriptor closed when it goes out of scope.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept;
  ~OwnedFd() { reset(); }

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  int release();
  void reset();

 private:
  int fd_ = -1;
};

// How a child ended, its exit status or the signal that ended it, or the signal that stopped it.
class ChildExit {
 public:
  static ChildExit of_siginfo(const siginfo_t& info);

  // Exit status 0; a child ended or stopped by a signal has not succeeded.
  bool succeeded() const { return kind_ == Kind::Exited && number_ == 0; }
  bool stopped() const { return kind_ == Kind::Stopped; }
  // "the compiler exited with status 3", "the compiler was ended by signal 9 (SIGKILL)", "the
  // compiler was stopped by signal 22 (SIGTTOU)".
  std::string describe() const;

 private:
  enum class Kind { Exited, Ended, Stopped };
  ChildExit(Kind kind, int number) : kind_(kind), number_(number) {}
  Kind kind_;
  int number_;  // the exit status or the signal
};

// Why a killed child was not reaped: it outlived kKilledChildBound (an error naming its id), or
// the caller's check ended the wait with its own error.
using ReapFailure = std::variant<IoError, base::ErrorReport>;

// How long a killed child is waited for before it is given up.
inline constexpr std::chrono::milliseconds kKilledChildBound{2000};

// A started child: its id and the parent's ends of its input and output pipes. Until the child
// has been reaped, the destructor kills it and its whole process group and reaps it, waiting at
// most kKilledChildBound.
class ChildProcess {
 public:
  // Starts `path` (absolute) with argv[0] `name`, no arguments and `environment`, as the leader
  // of a new session and process group (a terminal's Ctrl-C reaches the caller alone, and the
  // caller decides); standard error is inherited. The calling thread must wait for the child:
  // its end kills the child. Refused, naming the cause, while this process ignores SIGCHLD: the
  // child's end could never be waited for.
  static base::Result<ChildProcess, ChildStartError> spawn(
      const std::string& path, std::string_view name, const std::vector<std::string>& environment);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  OwnedFd& input() { return input_; }
  OwnedFd& output() { return output_; }
  pid_t pid() const { return pid_; }

  // How the child ended, or the signal that stopped it, without reaping it; nothing while it
  // runs.
  base::Result<std::optional<ChildExit>, IoError> peek_exit();
  // Reaps a child that peek_exit saw end; the rest of its group is left as it is.
  void reap();
  // Sends SIGKILL to the child and to every process of its group, ignoring failure, then reaps
  // the child so no zombie stays behind: at most kKilledChildBound, asking `interrupt` (when
  // given) between the looks. A child given up is forgotten.
  base::Result<void, ReapFailure> kill_and_reap(const InterruptCheck& interrupt);

 private:
  ChildProcess(pid_t pid, OwnedFd input, OwnedFd output)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}
  // The error of a failed wait; a child that is no longer ours to wait for is forgotten.
  IoError lost_child(int error_number);

  pid_t pid_ = -1;  // -1 once the child is reaped or given up
  OwnedFd input_;
  OwnedFd output_;
};

}  // namespace npu::bridge
