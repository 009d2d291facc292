// How a fuzz target reports a broken promise: loudly, and by ending the process.

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/entries.h"

namespace npu::fuzz {

void fail(std::string_view target, std::string_view what) {
  std::fprintf(stderr, "fuzz target %.*s: %.*s\n", static_cast<int>(target.size()), target.data(),
               static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace npu::fuzz
