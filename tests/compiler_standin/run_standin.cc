// Starting the stand-in and exchanging bytes with it through poll, so neither side blocks the
// other whatever order it writes and reads in.
#include "tests/compiler_standin/run_standin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace npu::standin::testing {
namespace {

// Only a guard against a hung child: a loaded machine running sanitized children is slow.
constexpr int kChildTimeoutMs = 300000;

std::vector<std::string> child_environment(const std::map<std::string, std::string>& knobs) {
  std::vector<std::string> env;
  std::string path = std::string("PATH=") + NPU_STANDIN_BIN_DIR;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    if (text.starts_with("NPU_STANDIN_")) continue;
    if (text.starts_with("PATH=")) {
      path += ":" + std::string(text.substr(5));
      continue;
    }
    env.emplace_back(text);
  }
  env.push_back(path);
  for (const auto& [name, value] : knobs) env.push_back(name + "=" + value);
  return env;
}

}  // namespace

std::string framed(std::string_view body) {
  std::string out(8, '\0');
  for (std::size_t i = 0; i < 8; ++i) out[7 - i] = static_cast<char>((body.size() >> (8 * i)) & 0xFF);
  return out + std::string(body);
}

ChildResult run_standin(std::string_view input, const std::map<std::string, std::string>& knobs) {
  ChildResult result;
  std::vector<std::string> env = child_environment(knobs);
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = "velmora-compiler-bridge";
  char* argv[] = {program.data(), nullptr};

  int to_child[2];
  int from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) return result;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(to_child[0], STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    // execvp searches the PATH of the environment in force, so the child switches first.
    environ = envp.data();
    ::execvp(program.c_str(), argv);
    ::_exit(127);
  }
  ::close(to_child[0]);
  ::close(from_child[1]);
  int in = to_child[1];
  int out = from_child[0];
  ::fcntl(in, F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);
  if (input.empty()) {
    ::close(in);
    in = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
  char buffer[65536];
  while (out >= 0) {
    pollfd fds[2] = {{out, POLLIN, 0}, {in, POLLOUT, 0}};
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    if (::poll(fds, in >= 0 ? 2 : 1, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    if (in >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t n = ::write(in, input.data(), input.size());
      if (n > 0) input.remove_prefix(static_cast<std::size_t>(n));
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || input.empty()) {
        ::close(in);
        in = -1;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      ssize_t n = ::read(out, buffer, sizeof buffer);
      if (n > 0) result.output.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        ::close(out);
        out = -1;
      }
    }
  }
  if (in >= 0) ::close(in);
  if (out >= 0) ::close(out);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace npu::standin::testing
