// Volumes and byte sizes of tensors read from JSON records: every shape or element type the
// shape queries would stop on, or whose size wraps, is an error report instead.

#include "ir_common/tensor/checked_sizes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/from_value.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir_common {
namespace {

TensorLike read_tensor(std::string_view shape, std::string_view element_type,
                       std::string_view buffer = "[]") {
  const std::string text = fmt::format(
      R"({{"shape":{},"element_type":"{}","buffer":{},"name":"t","source":"Unknown","buffer_type":"Sram"}})",
      shape, element_type, buffer);
  auto read = base::from_json_text<TensorLike>(text);
  EXPECT_TRUE(read.has_value()) << text;
  return std::move(read).value();
}

std::string answer(const base::Result<std::uint64_t>& result) {
  return result.has_value() ? std::to_string(*result) : result.error().message();
}

constexpr std::string_view kUndetermined = R"({"DynamicShape":{"inner":{"Undetermined":{"ndim":2}}}})";

// A buffer shape whose tail of 2^64 - 1 elements cannot be rounded up to its alignment of 4.
constexpr std::string_view kUnalignableTail =
    R"({"BufferShape":{"inner":{"cluster_shape":{"inner":[]},"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[{"tag":"None","size":18446744073709551615}]},"tail_shape_alignment":4}}})";

TEST(CheckedSizes, RecordsTheShapeQueriesStopOnOrWrapAreRefused) {
  struct Row {
    std::string_view shape;
    std::string_view element_type;
    std::string size_in_bytes;
    std::string memory_size_in_bytes;
  };
  const Row rows[] = {
      {R"({"UnlabeledShape":{"inner":{"sizes":[2,3]}}})", "Float32", "24", "24"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt4", "3", "3"},
      // The element sizes size_in_bytes has no answer for.
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt5",
       "size_in_bytes of i5 should not be used", "3"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt9",
       "i9 has two types of size_in_bytes. 1 == codegen size(10 bits is considered as 1 byte). "
       "2 == calcluation size backed by i16 buffer.",
       "5"},
      {kUndetermined, "Float32", "Undetermined DynamicShape does not have sizes.",
       "Undetermined DynamicShape does not have sizes."},
      {kUnalignableTail, "RawUint8",
       "the volume of [] | [] | [] | [None=18446744073709551615](4) does not fit in 64 bits",
       "the volume of [] | [] | [] | [None=18446744073709551615](4) does not fit in 64 bits"},
      // Sizes that wrap: the element count, then the bytes.
      {R"({"UnlabeledShape":{"inner":{"sizes":[4294967296,4294967296]}}})", "Bool",
       "the volume of [4294967296, 4294967296] does not fit in 64 bits",
       "the volume of [4294967296, 4294967296] does not fit in 64 bits"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[4611686018427387904]}}})", "Float64",
       "the byte size of [4611686018427387904] in f64 does not fit in 64 bits",
       "the byte size of [4611686018427387904] in f64 does not fit in 64 bits"},
      // A strided extent below zero, and a base outside the in-slice part.
      {R"({"StridedShape":{"inner":{"axes":[{"tag":"None","size":3,"stride":-2}],"offset":0}}})",
       "RawUint8",
       "the volume of offset: 0, [None=(size: 3, stride: -2)] does not fit in 64 bits", ""},
      {R"({"BufferStridedShape":{"inner":{"cluster_shape":{"axes":[],"base":1},"partitioning_shape":{"axes":[],"base":0},"in_slice_shape":{"axes":[],"base":0},"tail_shape":{"axes":[],"base":0},"tail_shape_alignment":1}}})",
       "RawUint8",
       "the bases of a BufferStridedShape lie outside its in-slice part: cluster 1, "
       "partitioning 0, in-slice 0, tail 0",
       ""},
  };
  for (const Row& row : rows) {
    const TensorLike tensor = read_tensor(row.shape, row.element_type);
    const std::string printed = fmt::format("{} in {}", tensor.shape, row.element_type);
    if (!row.size_in_bytes.empty()) {
      EXPECT_EQ(answer(checked_size_in_bytes(tensor.shape, tensor.element_type)), row.size_in_bytes)
          << printed;
    }
    if (!row.memory_size_in_bytes.empty()) {
      EXPECT_EQ(answer(checked_memory_size_in_bytes(tensor.shape, tensor.element_type)),
                row.memory_size_in_bytes)
          << printed;
    }
  }
}

TEST(CheckedSizes, ATensorOfAnUndeterminedShapePrintsItsBufferBySize) {
  const TensorLike tensor = read_tensor(kUndetermined, "Float32", "[1,2,3,4]");
  EXPECT_EQ(to_string(tensor),
            "f32\n[?, ?] (dynamic)\nbuffer 4B\nsram\nname: t\nsource: unknown\n");
}

}  // namespace
}  // namespace npu::ir_common
