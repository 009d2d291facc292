#pragma once
// The stand-in compiler's knobs: environment variables named NPU_STANDIN_*, inherited from the
// process that starts it, which is how tests in C++ and Python steer it. Values are data only:
// no knob names a program to run, and the paths in knobs are the calling test's own files.
//
//   NPU_STANDIN_MODE         a mode of modes.h ("normal" when unset)
//   NPU_STANDIN_FAIL_ON      every | version | compile: the requests a frame-bending mode bends
//   NPU_STANDIN_VERSION, NPU_STANDIN_GIT_REVISION, NPU_STANDIN_BUILD_TIME
//                            the texts of the version answer
//   NPU_STANDIN_REPLY_FILE   a file whose bytes a successful compile returns as its output
//   NPU_STANDIN_WORK_ENTRY   file | non-utf8 | symlink | directory: the entry a compile leaves
//                            in its working directory
//   NPU_STANDIN_RECORD_DIR   a directory where each run leaves N.env and N.frame
//   NPU_STANDIN_EDF_NODES    "N,M": an edf compile answers the sample EDF of N Npu nodes
//                            followed by M Cpu nodes (each at most kMaxEdfNodes)

#include <cstdint>
#include <optional>
#include <string>

#include "tools/compiler_standin/modes.h"

namespace npu::standin {

enum class FailOn { Every, Version, Compile };
enum class WorkEntry { File, NonUtf8Name, Symlink, Directory };

// The node counts an EDF answer is asked to have.
struct EdfNodeCounts {
  std::uint64_t npu = 0;
  std::uint64_t cpu = 0;
};
inline constexpr std::uint64_t kMaxEdfNodes = 64;

struct Knobs {
  Mode mode;
  FailOn fail_on = FailOn::Every;
  std::string version = "2024.2.0";
  std::string git_revision = "5a7e1d0c3";
  std::string build_time = "2024-06-03T12:00:00Z";
  std::optional<std::string> reply_file;
  WorkEntry work_entry = WorkEntry::File;
  std::optional<std::string> record_dir;
  std::optional<EdfNodeCounts> edf_nodes;
};

// The knobs of this process's environment, or the message naming the knob whose value is bad.
struct KnobsOrError {
  std::optional<Knobs> knobs;
  std::string error;
};
KnobsOrError read_knobs();

}  // namespace npu::standin
