#pragma once
// Byte fixtures committed beside the tests: the bytes a test makes must equal the file's.
// NPU_WRITE_FIXTURES=1 rewrites the file from the test's bytes first.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace npu::testing {

// The committed bytes, after checking them against `bytes`; empty when the file is missing.
inline std::vector<std::uint8_t> expect_committed_fixture(const std::string& path,
                                                          const std::vector<std::uint8_t>& bytes) {
  if (std::getenv("NPU_WRITE_FIXTURES") != nullptr) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.good()) {
    ADD_FAILURE() << "missing fixture " << path;
    return {};
  }
  std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>()};
  EXPECT_EQ(committed, bytes) << path;
  return committed;
}

}  // namespace npu::testing
