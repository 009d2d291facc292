#include "driver/working_dir.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "base/bounded_text.h"
#include "base/error.h"
#include "base/utf8.h"
#include "bridge/child_process.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {
namespace {

// The OSError of the errno, naming the file (the boundary's filename).
[[noreturn]] void throw_working_dir_errno(int error_number, const std::filesystem::path& file) {
  const std::error_code code(error_number, std::generic_category());
  throw std::filesystem::filesystem_error(code.message(), file, code);
}

// Opens the entry without following a link and without blocking on a FIFO; anything but a
// regular file is refused (EISDIR for a directory, ELOOP for a link, EINVAL otherwise).
bridge::OwnedFd open_regular_entry(const std::filesystem::path& entry) {
  bridge::OwnedFd fd(::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.is_open()) throw_working_dir_errno(errno, entry);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw_working_dir_errno(errno, entry);
  if (S_ISDIR(info.st_mode)) throw_working_dir_errno(EISDIR, entry);
  if (!S_ISREG(info.st_mode)) throw_working_dir_errno(EINVAL, entry);
  return fd;
}

void write_all_to(int fd, const char* data, std::size_t size, const std::filesystem::path& file) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw_working_dir_errno(errno, file);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void copy_regular_entry(const std::filesystem::path& from, const std::filesystem::path& to) {
  const bridge::OwnedFd source = open_regular_entry(from);
  const bridge::OwnedFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!target.is_open()) throw_working_dir_errno(errno, to);
  std::vector<char> chunk(1 << 16);
  while (true) {
    const ssize_t got = ::read(source.get(), chunk.data(), chunk.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_working_dir_errno(errno, from);
    }
    if (got == 0) break;
    write_all_to(target.get(), chunk.data(), static_cast<std::size_t>(got), to);
  }
}

}  // namespace

CompilerWorkingDir CompilerWorkingDir::create() {
  // The temporary-file directory as the standard library finds it (an empty variable counts as
  // none), looked up here so that a failure can say which place was meant and who named it.
  const char* named_by = nullptr;
  std::string place = "/tmp";
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0') {
      named_by = variable;
      place = value;
      break;
    }
  }
  std::string pattern = (std::filesystem::path(place) / "velmora-compiler-XXXXXX").string();
  const std::string wanted = pattern;
  if (::mkdtemp(pattern.data()) == nullptr) {
    const std::string system_text = std::strerror(errno);
    const std::string shown = base::bounded_text(wanted);
    std::string where =
        named_by != nullptr ? fmt::format(messages::kWorkingDirNamedBy, shown, named_by)
                            : fmt::format(messages::kWorkingDirByDefault, shown);
    throw pyutil::ReportError(base::ErrorReport(std::move(where))
                                  .context(fmt::format(messages::kCreateDirectory, system_text)));
  }
  return CompilerWorkingDir(std::move(pattern));
}

CompilerWorkingDir::~CompilerWorkingDir() {
  if (path_.empty()) return;
  // remove_all removes links themselves, never what they point to.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void copy_working_dir(const std::filesystem::path& working_dir, const DumpOptions& dump) {
  std::error_code error;
  std::filesystem::directory_iterator entries(working_dir, error);
  if (error) {
    throw std::runtime_error(fmt::format(messages::kListWorkingDir,
                                         with_path(error.message(), working_dir.native())));
  }
  for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::filesystem::path& entry = entries->path();
    const std::string name = entry.filename().native();
    if (!base::is_valid_utf8(name)) throw std::runtime_error(std::string(messages::kInvalidUtf8));
    copy_regular_entry(entry, dump.file("." + name));
  }
  if (error) throw std::filesystem::filesystem_error(error.message(), working_dir, error);
}

}  // namespace npu::driver
