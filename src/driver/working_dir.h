#pragma once
// The external compiler's private working directory of a dumping call: made fresh (mode 0700) in
// the temporary-file directory, removed with its contents when the call ends, on every path and
// without following links. After a successful compile its files are copied into the dump
// directory as "<tag>.<name>" (the naming rule of dump_files.h); only regular files are copied,
// and no link is followed.

#include <filesystem>

#include "driver/dump_files.h"

namespace npu::driver {

class CompilerWorkingDir {
 public:
  // A failure raises RuntimeError "fail to create a directory: " with the system's text, and as
  // its cause the directory's name pattern and the variable that named its place.
  static CompilerWorkingDir create();

  CompilerWorkingDir(CompilerWorkingDir&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  CompilerWorkingDir& operator=(CompilerWorkingDir&&) = delete;
  ~CompilerWorkingDir();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit CompilerWorkingDir(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

// Copies every entry of `working_dir` into the dump directory in the order the file system lists
// them, replacing existing files. A listing failure raises RuntimeError "fail to list the ir
// graphs: " with the system's text and the directory, an entry name that is not UTF-8
// RuntimeError "invalid UTF-8 encoding", an entry that is not a regular file or a failed copy
// the OSError of its errno naming the file; entries copied before a failure stay.
void copy_working_dir(const std::filesystem::path& working_dir, const DumpOptions& dump);

}  // namespace npu::driver
