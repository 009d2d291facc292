#pragma once
// Record mode (NPU_STANDIN_RECORD_DIR): each run claims the next free number N in the directory
// and leaves N.env, the environment it saw (sorted "NAME=value" lines), and N.frame, the request
// frame exactly as received (left out when the run reads no frame). Tests read them to check
// what the client sent and how many children ran.

#include <optional>
#include <string>

namespace npu::standin {

class RunRecord {
 public:
  // Claims the number and writes the environment; the failure's text in `error`.
  static std::optional<RunRecord> start(const std::string& dir, std::string& error);
  // Writes N.frame; the failure's text, or an empty text.
  std::string save_frame(const std::string& frame) const;

 private:
  RunRecord(std::string dir, unsigned number) : dir_(std::move(dir)), number_(number) {}
  std::string dir_;
  unsigned number_;
};

}  // namespace npu::standin
