// Writing the graph, the log and the working-directory entry of a compile.
#include "tools/compiler_standin/work_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace npu::standin {
namespace {

std::string write_text_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing flushes the buffered text, so a late write failure shows in the stream state tested
  // next. A failed open also ends up there, since the stream stays in its failed state.
  out.close();
  if (!out) return "cannot write " + path;
  return {};
}

std::string system_failure(const char* what, const std::string& path) {
  // The reason comes from errno, so call this directly after the failing system call.
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

std::string write_work_entry(const std::string& dir, WorkEntry entry) {
  switch (entry) {
    case WorkEntry::File:
      return write_text_file(dir + "/" + kWorkFileName, "stand-in working file\n");
    case WorkEntry::NonUtf8Name:
      return write_text_file(dir + "/" + kWorkNonUtf8Name, "stand-in working file\n");
    case WorkEntry::Symlink: {
      std::string path = dir + "/" + kWorkLinkName;
      // symlink doesn't check that its target exists, so the link can dangle. Unlike the file
      // entries, which overwrite, this fails if the path already exists, and so does the mkdir
      // below.
      if (::symlink(kWorkLinkTarget, path.c_str()) != 0) return system_failure("cannot link", path);
      return {};
    }
    case WorkEntry::Directory: {
      std::string path = dir + "/" + kWorkDirectoryName;
      if (::mkdir(path.c_str(), 0755) != 0) return system_failure("cannot create", path);
      return {};
    }
  }
  return {};
}

}  // namespace

std::string write_work_files(const bridge_proto::Compile& compile, WorkEntry entry) {
  const auto& options = compile.options();
  // Both the graph's label and the log line use this name, so they agree even when the request
  // gives no target and "edf" is used.
  std::string target = options.has_target_ir() ? options.target_ir() : "edf";
  if (options.has_graph_path()) {
    auto failure = write_text_file(options.graph_path(), "digraph standin {\n  label=\"" + target + "\";\n}\n");
    // The first failure ends the work: the log and the directory entry are then not attempted.
    if (!failure.empty()) return failure;
  }
  if (compile.has_log_path()) {
    auto failure = write_text_file(compile.log_path(), "stand-in compiler: " + std::to_string(compile.models_size()) +
                                                           " model(s) for target " + target + "\n");
    if (!failure.empty()) return failure;
  }
  if (compile.has_working_dir()) return write_work_entry(compile.working_dir(), entry);
  return {};
}

}  // namespace npu::standin
