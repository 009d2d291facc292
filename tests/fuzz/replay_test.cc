// Replays every saved input of every fuzz target through its entry: the inputs that showed a
// fault stay fixed without running the fuzzer. A fault ends this program, as it would the fuzzer.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/fuzz/entries.h"

namespace npu::fuzz {
namespace {

struct Target {
  const char* name;
  void (*entry)(const std::uint8_t*, std::size_t);
};

#define NPU_FUZZ_TARGET_ROW(name) Target{#name, &name},
constexpr Target kTargets[] = {NPU_FUZZ_TARGETS(NPU_FUZZ_TARGET_ROW)};
#undef NPU_FUZZ_TARGET_ROW

class SavedInputs : public ::testing::TestWithParam<Target> {};

TEST_P(SavedInputs, RunWithoutFault) {
  const std::filesystem::path dir = std::filesystem::path(NPU_FUZZ_REGRESSIONS_DIR) / GetParam().name;
  if (!std::filesystem::is_directory(dir)) GTEST_SKIP() << "no saved inputs";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    GetParam().entry(bytes.data(), bytes.size());
  }
  EXPECT_FALSE(files.empty());
}

INSTANTIATE_TEST_SUITE_P(Targets, SavedInputs, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace npu::fuzz
