#pragma once
// Runs the stand-in compiler as a client would: found through PATH with its build directory
// first, the knobs in its environment, raw bytes written to its input while its output is read.

#include <map>
#include <string>
#include <string_view>

namespace npu::standin::testing {

struct ChildResult {
  std::string output;
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  bool timed_out = false;
};

// The caller's environment without NPU_STANDIN_* knobs, then `knobs`.
ChildResult run_standin(std::string_view input, const std::map<std::string, std::string>& knobs);

// The 8 big-endian length bytes, then the body.
std::string framed(std::string_view body);

}  // namespace npu::standin::testing
