// Streaming a container into a file: the file holds exactly the container's bytes, and a failed
// open or write reports the system's error number.

#include "driver/container_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "ir/graph/stored_form.h"

namespace npu::driver {
namespace {

// Two tensors: a few bytes, which go through the stream's buffer, and 3 MiB written straight
// from the tensor's memory.
container::VelmoraIR two_tensor_dfg() {
  ir::SerializedGraph stored;
  for (std::size_t size : {std::size_t{5}, std::size_t{3} << 20}) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    auto tensor = ir_common::TensorLike::from_sizes(
        {size}, ir_common::ElementType(ir_common::ElementKind::Bool));
    tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
    stored.tensors.push(std::move(tensor));
  }
  stored.outputs = {ir_common::TensorIndex{0}, ir_common::TensorIndex{1}};
  return container::VelmoraIR{ir::Graph::from_serialized(std::move(stored))};
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ContainerFile, HoldsTheContainerBytesAndReplacesTheFile) {
  const container::VelmoraIR ir = two_tensor_dfg();
  const container::PreparedContainer prepared = ir.prepare_container().value();
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("container_file_test." + std::to_string(::getpid()));
  std::ofstream(file) << std::string(5 << 20, 'x');  // longer than the container
  ASSERT_TRUE(write_container_file(file, prepared));
  EXPECT_EQ(file_bytes(file), ir.to_bytes().value());
  std::filesystem::remove(file);
}

TEST(ContainerFile, FailuresKeepTheSystemErrorNumber) {
  const container::PreparedContainer prepared = two_tensor_dfg().prepare_container().value();
  struct Case {
    std::filesystem::path file;
    int error;
  };
  const Case cases[] = {
      {"/dev/full", ENOSPC},                             // the write fails
      {"/nonexistent-directory/container.dfg", ENOENT},  // the open fails
  };
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(write_container_file(c.file, prepared)) << c.file;
    EXPECT_EQ(errno, c.error) << c.file;
  }
}

}  // namespace
}  // namespace npu::driver
