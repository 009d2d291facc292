// Claiming a run number and writing the run's environment and request frame.
#include "tools/compiler_standin/run_record.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/compiler_standin/pipe_io.h"

extern char** environ;

namespace npu::standin {
namespace {

// More runs than any test starts; the bound keeps a full directory from looping for long.
constexpr unsigned kMaxRecordedRuns = 100000;

std::string sorted_environment() {
  std::vector<std::string> lines;
  for (char** entry = environ; *entry != nullptr; ++entry) lines.emplace_back(*entry);
  // Sorting makes the text independent of the order in which the process received its variables.
  std::sort(lines.begin(), lines.end());
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string write_whole(int fd, const std::string& path, const std::string& bytes) {
  bool ok = write_all(fd, bytes);
  // Saved before the close, which may change errno and so hide the reason for the failed write.
  int saved = errno;
  ::close(fd);
  if (!ok) return "cannot write " + path + ": " + std::strerror(saved);
  return {};
}

}  // namespace

std::optional<RunRecord> RunRecord::start(const std::string& dir, std::string& error) {
  for (unsigned number = 1; number <= kMaxRecordedRuns; ++number) {
    std::string path = dir + "/" + std::to_string(number) + ".env";
    // With O_EXCL, creating the file is itself the claim. If two runs try 3.env at once, one
    // succeeds and the other gets EEXIST and goes on to 4.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a taken number leads to the next one. Another failure, such as a missing directory,
    // would repeat for each number, so it ends the search.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    error = write_whole(fd, path, sorted_environment());
    if (!error.empty()) return std::nullopt;
    return RunRecord(dir, number);
  }
  error = "no free run number in " + dir;
  return std::nullopt;
}

std::string RunRecord::save_frame(const std::string& frame) const {
  std::string path = dir_ + "/" + std::to_string(number_) + ".frame";
  // O_EXCL isn't needed here, because creating N.env has already claimed the number. O_TRUNC drops
  // the content of any N.frame already present.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return "cannot create " + path + ": " + std::strerror(errno);
  return write_whole(fd, path, frame);
}

}  // namespace npu::standin
