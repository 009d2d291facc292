#pragma once
// The files a compile leaves behind, as the maker's compiler does: a graph file at the options'
// graph path, a log at the log path and one entry in the working directory, each only when the
// request names it. The working-directory entry is a small file, or by the NPU_STANDIN_WORK_ENTRY
// knob a file whose name is not UTF-8, a dangling symbolic link or an empty subdirectory.

#include <string>

#include "bridge.pb.h"
#include "tools/compiler_standin/knobs.h"

namespace npu::standin {

// The names of the working-directory entry, by kind.
inline constexpr const char* kWorkFileName = "standin-work.txt";
inline constexpr const char* kWorkNonUtf8Name = "standin-\xff.txt";
inline constexpr const char* kWorkLinkName = "standin-link";
inline constexpr const char* kWorkLinkTarget = "standin-missing-target";
inline constexpr const char* kWorkDirectoryName = "standin-dir";

// Writes the files; the first failure's text, or an empty text.
std::string write_work_files(const bridge_proto::Compile& compile, WorkEntry entry);

}  // namespace npu::standin
