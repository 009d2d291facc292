#pragma once
// Scratch directories and the request frames the stand-in tests send, encoded with the
// reference classes.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge.pb.h"
#include "tests/compiler_standin/run_standin.h"

namespace npu::standin::testing {

// A fresh directory under the system's temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "standin-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline void write_scratch_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_scratch_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The framed GetVersion request: always these 10 bytes.
inline const std::string kVersionRequestFrame("\x00\x00\x00\x00\x00\x00\x00\x02\x0A\x00", 10);

// A framed compile request for `target_ir` (absent when empty) with the given models.
inline std::string compile_request_frame(const std::string& target_ir, const std::vector<std::string>& models,
                                         bridge_proto::Compile paths = {}) {
  bridge_proto::Request request;
  auto* compile = request.mutable_compile_request();
  *compile = std::move(paths);
  if (!target_ir.empty()) compile->mutable_options()->set_target_ir(target_ir);
  compile->mutable_options()->set_enable_cache(true);
  for (const auto& model : models) compile->add_models(model);
  compile->set_verbose(false);
  std::string body;
  request.SerializeToString(&body);
  return framed(body);
}

}  // namespace npu::standin::testing
