#include "tu/records/register_file_commits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"
#include "tests/tu/records/records_fixtures.h"

namespace npu::tu {
namespace {

using isa::HalfKind;
using records_fixtures::one_field_error;

WriteToTensorRegisterFile trf_commit(std::uint64_t mac_rows, std::uint64_t rf_offset = 0) {
  WriteToTensorRegisterFile commit;
  commit.write_to_register_file = fu_fixtures::fu_write();
  commit.write_to_register_file.rf_offset = rf_offset;
  commit.mac_rows = mac_rows;
  commit.output_shape = fn_fixtures::fn_input_shape(16);
  return commit;
}

std::vector<std::string> commit_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "every line ends in a newline";
  return lines;
}

TEST(WriteToTensorRegisterFile, DisplayForm) {
  config::ScopedConfigOverride scope(fu_fixtures::fu_config());
  WriteToTensorRegisterFile commit = trf_commit(4);
  commit.write_to_register_file.interleaving_flit_count = 2;
  commit.write_to_register_file.flit_size = 32;
  commit.write_to_register_file.write_valid_flits_per_period = 3;
  commit.write_to_register_file.write_flits_per_period = 4;
  const std::vector<std::string> lines = commit_lines(fmt::format("{}", commit));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(
      lines[0],
      "fn_shape: " + ir_common::to_string(commit.write_to_register_file.source_shape) + ", f32");
  EXPECT_EQ(lines[1], "interleaving_flit_count: 2, flit(32) pruning: valid(3) / period(4)");
  EXPECT_EQ(lines[2], "output_shape: " + ir_common::to_string(commit.output_shape));
}

TEST(WriteToTensorRegisterFile, StoredAndDebugForms) {
  config::ScopedConfigOverride scope(fu_fixtures::fu_config());
  const WriteToTensorRegisterFile commit = trf_commit(4, 8);
  const std::string text = base::to_json_string(commit);
  EXPECT_TRUE(text.starts_with(
      "{\"write_to_register_file\":" + base::to_json_string(commit.write_to_register_file) +
      ",\"mac_rows\":4,\"output_shape\":"))
      << text;
  const auto value = base::parse_json_text(text);
  const auto read = WriteToTensorRegisterFile::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, commit);
  EXPECT_EQ(base::debug_string(commit),
            "WriteToTensorRegisterFile { write_to_register_file: " +
                base::debug_string(commit.write_to_register_file) +
                ", mac_rows: 4, output_shape: " + ir_common::to_string(commit.output_shape) + " }");
  EXPECT_EQ(::npu::testing::read_error<WriteToTensorRegisterFile>(
                R"({"write_to_register_file":null,"mac_rows":-1})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
            "\"write_to_register_file\", error: InvalidValue(\"object\") }, NamedFieldError { "
            "field: \"mac_rows\", error: OutOfBounds }, NamedFieldError { field: \"output_shape\", "
            "error: MissingField }] })");
}

TEST(WriteToTensorRegisterFile, CheckCapacityUsesItsOwnMacRows) {
  config::ScopedConfigOverride scope(fu_fixtures::fu_config());
  // 64 written bytes after mac_rows x rf_offset, in a 4096-byte register file.
  struct Case {
    std::uint64_t mac_rows;
    std::uint64_t rf_offset;
    HalfKind mode;
    std::string expected;
  };
  const Case cases[] = {
      {4, 1008, HalfKind::Full, "ok"},
      {5, 1008, HalfKind::Full, "insufficient register file: required 5104"},
      {4, 496, HalfKind::FirstHalf, "ok"},
      {4, 497, HalfKind::SecondHalf, "insufficient register file: required 2052"},
  };
  for (const Case& c : cases) {
    const base::Status status = trf_commit(c.mac_rows, c.rf_offset).check_capacity(c.mode);
    EXPECT_EQ(status.has_value() ? "ok" : status.error().message(), c.expected)
        << c.mac_rows << " rows at " << c.rf_offset;
  }
}

TEST(WriteToVectorRegisterFile, Forms) {
  const WriteToVectorRegisterFile commit{1, 2, 3, 4};
  const std::string text =
      R"({"data_offset":1,"rf_size":2,"write_row_offset":3,"write_row_stride":4})";
  EXPECT_EQ(base::to_json_string(commit), text);
  const auto value = base::parse_json_text(text);
  EXPECT_EQ(WriteToVectorRegisterFile::from_value(*value).value(), commit);
  EXPECT_EQ(base::debug_string(commit),
            "WriteToVectorRegisterFile { data_offset: 1, rf_size: 2, write_row_offset: 3, "
            "write_row_stride: 4 }");
  EXPECT_EQ(::npu::testing::read_error<WriteToVectorRegisterFile>(
                R"({"data_offset":1,"rf_size":2,"write_row_offset":3})"),
            one_field_error("write_row_stride", "MissingField"));
  EXPECT_EQ(::npu::testing::read_error<WriteToVectorRegisterFile>(
                R"({"data_offset":1,"rf_size":"2","write_row_offset":3,"write_row_stride":4})"),
            one_field_error("rf_size", "InvalidValue(\"unsigned integer\")"));
}

}  // namespace
}  // namespace npu::tu
