#pragma once
// The compiler's child process: finding the program on the search path, starting it with
// posix_spawn (safe in a process with threads) with two close-on-exec pipes as its standard input
// and output, in a process group of its own, and the guard that kills that group and reaps the
// child when its exchange failed. The child leads its group, and its id stays unreaped until the
// group has been dealt with, so the group's id can never name processes that are not ours.

#include <signal.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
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

// How a child ended: its exit status, or the signal that ended it.
class ChildExit {
 public:
  static ChildExit of_wait_status(int status);
  static ChildExit of_siginfo(const siginfo_t& info);

  // Exit status 0; a child ended by a signal has not succeeded.
  bool succeeded() const { return !signalled_ && number_ == 0; }
  // "the compiler exited with status 3", "the compiler was ended by signal 9 (SIGKILL)".
  std::string describe() const;

 private:
  ChildExit(bool signalled, int number) : signalled_(signalled), number_(number) {}
  bool signalled_;
  int number_;  // the exit status or the signal
};

// A started child: its id and the parent's ends of its input and output pipes. Until the child
// has been reaped, the destructor kills its whole process group and reaps it.
class ChildProcess {
 public:
  // Starts `path` (absolute) with argv[0] `name`, no arguments and `environment`, as the leader
  // of a new process group (so a terminal's Ctrl-C reaches the caller alone); standard error is
  // inherited.
  static base::Result<ChildProcess, IoError> spawn(const std::string& path, std::string_view name,
                                                   const std::vector<std::string>& environment);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  OwnedFd& input() { return input_; }
  OwnedFd& output() { return output_; }

  // Blocks until the child ends and reaps it; the rest of its group is left as it is.
  base::Result<ChildExit, IoError> wait();
  // How the child ended, without reaping it; nothing while it runs.
  base::Result<std::optional<ChildExit>, IoError> peek_exit();
  // Reaps a child that peek_exit saw end; the rest of its group is left as it is.
  void reap();
  // Sends SIGKILL to every process of the child's group, ignoring failure, then reaps the child
  // so no zombie stays behind.
  void kill_group_and_reap();

 private:
  ChildProcess(pid_t pid, OwnedFd input, OwnedFd output)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}
  // The error of a failed wait; a child that is no longer ours to wait for is forgotten.
  IoError lost_child(int error_number);

  pid_t pid_ = -1;  // -1 once the child is reaped
  OwnedFd input_;
  OwnedFd output_;
};

}  // namespace npu::bridge
