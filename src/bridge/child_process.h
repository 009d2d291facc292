#pragma once
// The compiler's child process: finding the program on the search path, starting it with
// posix_spawn (safe in a process with threads) with two close-on-exec pipes as its standard input
// and output, and the guard that kills and reaps a child whose exchange failed.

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

// A started child: its id and the parent's ends of its input and output pipes. The exit status
// becomes known through wait(); until then the guard's destructor kills and reaps the child.
class ChildProcess {
 public:
  // Starts `path` (absolute) with argv[0] `name`, no arguments and `environment`; standard error
  // is inherited.
  static base::Result<ChildProcess, IoError> spawn(const std::string& path, std::string_view name,
                                                   const std::vector<std::string>& environment);

  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  OwnedFd& input() { return input_; }
  OwnedFd& output() { return output_; }

  // Waits for the child's end; true when it exited with status 0. Once waited for, the child is
  // no longer killed at destruction.
  base::Result<bool, IoError> wait();
  // The same without blocking: nothing while the child runs.
  base::Result<std::optional<bool>, IoError> try_wait();

 private:
  ChildProcess(pid_t pid, OwnedFd input, OwnedFd output)
      : pid_(pid), input_(std::move(input)), output_(std::move(output)) {}
  // Sends SIGKILL, ignoring failure, then reaps the child so no zombie stays behind.
  void kill_and_reap();

  pid_t pid_ = -1;  // -1 once the exit status is known
  OwnedFd input_;
  OwnedFd output_;
};

}  // namespace npu::bridge
