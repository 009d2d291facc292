// Volumes and byte sizes of tensors read from JSON records: every shape or element type the
// shape queries would stop on, or whose size wraps, is an error report instead.

#include "ir_common/tensor/checked_sizes.h"

#include <gtest/gtest.h>

#include <string>

#include "base/from_value.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir_common {
namespace {

// Reads a tensor from a JSON record. Shape and buffer are pasted in as raw JSON, the element type
// as a quoted name, and doubled braces come out as single ones. The default buffer is empty
// whatever the shape says, since the size queries take only the shape and the element type.
TensorLike read_tensor(std::string_view shape, std::string_view element_type,
                       std::string_view buffer = "[]") {
  const std::string text = fmt::format(
      R"({{"shape":{},"element_type":"{}","buffer":{},"name":"t","source":"Unknown","buffer_type":"Sram"}})",
      shape, element_type, buffer);
  auto read = base::from_json_text<TensorLike>(text);
  EXPECT_TRUE(read.has_value()) << text;
  return std::move(read).value();
}

// Folds a result into one string, so that a table row can expect either a number or an error
// message in the same column.
std::string answer(const base::Result<std::uint64_t>& result) {
  return result.has_value() ? std::to_string(*result) : result.error().message();
}

// Knows only its rank, 2, so there are no sizes to multiply.
constexpr std::string_view kUndetermined = R"({"DynamicShape":{"inner":{"Undetermined":{"ndim":2}}}})";

// A buffer shape whose tail of 2^64 - 1 elements cannot be rounded up to its alignment of 4.
constexpr std::string_view kUnalignableTail =
    R"({"BufferShape":{"inner":{"cluster_shape":{"inner":[]},"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[{"tag":"None","size":18446744073709551615}]},"tail_shape_alignment":4}}})";

TEST(CheckedSizes, RecordsTheShapeQueriesStopOnOrWrapAreRefused) {
  // One record with the expected answers of the two size queries. The loop skips a query whose
  // expected text is empty.
  struct Row {
    std::string_view shape;
    std::string_view element_type;
    std::string size_in_bytes;
    std::string memory_size_in_bytes;
  };
  // Five 4-bit elements take 20 bits, rounded up to 3 bytes. The sizes that wrap are chosen to
  // come out as 0 in plain 64-bit arithmetic: 2^32 * 2^32 is 2^64, and 2^62 elements of 8 bytes
  // are 2^65 bytes. In the second case the element count still fits, so the message speaks of the
  // byte size. The strided row ends at 2 * -2 = -4, an extent below zero.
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
    // Printing the shape is part of the check too: it must work for shapes whose volume is
    // refused.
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
  // Four bytes would be one f32, but without sizes the values cannot be laid out, so the text
  // gives the byte count instead.
  const TensorLike tensor = read_tensor(kUndetermined, "Float32", "[1,2,3,4]");
  EXPECT_EQ(to_string(tensor),
            "f32\n[?, ?] (dynamic)\nbuffer 4B\nsram\nname: t\nsource: unknown\n");
}

// One InSlice class holding an UnSlide of one window over H of the given size.
std::string unslide_shape(std::uint64_t window_size) {
  // The only single pair of braces is the place for the window size; the doubled ones are JSON
  // braces escaped for fmt.
  return fmt::format(
      R"({{"MultiShape":{{"inner":{{"shape":[["InSlice",[{{"UnSlide":{{"windows":[{{"axis":{{"Axis":{{"kind":"Orig","axis":{{"tag":{{"LabelStride":{{"label":{{"inner":"H"}},"stride":1}}}},"offset":0,"size":{}}},"aliases":[]}}}},"stride":1}}],"aliases":[]}}}}]]],"packing":{{"map":[]}},"tail_alignment":1,"calculation_buffer_config":"NoConfig"}}}}}})",
      window_size);
}

// The window's size set to 0 after reading, as only code can make it.
TensorShape with_empty_window(TensorShape shape) {
  // Works only on a shape built like unslide_shape: the pointer from get_if is not checked, and
  // the InSlice class must hold an UnSlide first.
  MultiShapeAxis& unslide = shape.get_if<MultiShape>()->shape.at(AxisClass::InSlice).front();
  auto& window = std::get<multi_shape_axis::UnSlide>(unslide.value).windows->front();
  // std::get throws if the window holds another kind of axis, so a change to the JSON above has to
  // be followed here.
  std::get<multi_shape_axis::Axis>(window.axis.value).axis.size = 0;
  return shape;
}

TEST(CheckedSizes, AnUnSlideWindowSpanningNothingIsRefusedNeverStops) {
  // The reader refuses a window of size 0, which is why the empty one below is made by editing a
  // shape that was read with size 3.
  EXPECT_FALSE(base::from_json_text<TensorShape>(unslide_shape(0)).has_value());
  const TensorLike tensor = read_tensor(unslide_shape(3), "Float32");
  EXPECT_EQ(answer(checked_volume(tensor.shape)), "3");
  EXPECT_EQ(to_string(tensor.shape), "[InSlice: [$[(H_1=3:1)]=3]] (1)");

  const TensorShape empty = with_empty_window(tensor.shape);
  const std::string placeholder = "<error: an UnSlide window's axis H_1=0 spans no position>";
  // The message carries the reason twice: once inside the printed shape, where the placeholder
  // stands for the size that cannot be computed, and once at its end.
  EXPECT_EQ(answer(checked_volume(empty)),
            "the volume of [InSlice: [$[(H_1=0:1)]=" + placeholder + "]] (1) cannot be counted: " +
                "an UnSlide window's axis H_1=0 spans no position");
  EXPECT_EQ(to_string(empty), "[InSlice: [$[(H_1=0:1)]=" + placeholder + "]] (1)");
  // The printer of a whole tensor must show the placeholder as well, not only the printer of the
  // shape.
  TensorLike printed = tensor;
  printed.shape = empty;
  EXPECT_NE(to_string(printed).find(placeholder), std::string::npos) << to_string(printed);
}

// These byte counts differ from the memory sizes in the first table: five i5 elements take 5 bytes
// here, not 3, and five i9 elements take 10, not 5. Only RawInt4 is packed two to a byte. In the
// row with 2^63 elements of i9, two bytes each make 2^64, so the count fits but the bytes do not.
TEST(CheckedSizes, BufferBytesCountAsAllocationDoes) {
  struct Row {
    std::string_view shape;
    std::string_view element_type;
    std::string expected;
  };
  const std::string big = R"({"UnlabeledShape":{"inner":{"sizes":[4294967296,4294967296]}}})";
  const Row rows[] = {
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt4", "3"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt5", "5"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "RawInt9", "10"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[5]}}})", "Float16", "10"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[9223372036854775808]}}})", "RawInt9",
       "the byte size of [9223372036854775808] in raw_i9 does not fit in 64 bits"},
      {big, "RawUint8", "the volume of [4294967296, 4294967296] does not fit in 64 bits"},
      {kUnalignableTail, "Float32",
       "the volume of [] | [] | [] | [None=18446744073709551615](4) does not fit in 64 bits"},
  };
  for (const Row& row : rows) {
    const TensorLike t = read_tensor(row.shape, row.element_type);
    EXPECT_EQ(answer(checked_buffer_size_in_bytes(t.shape, t.element_type)), row.expected)
        << row.shape << " " << row.element_type;
  }
}

TEST(CheckedSizes, InSliceVolumesAreCountedOrRefused) {
  // In-slice [8], tail [30] aligned to 32, as a buffer shape and as its projection.
  const auto buffer = [](std::uint64_t in_slice, std::uint64_t tail, std::uint64_t alignment) {
    return fmt::format(
        R"({{"BufferShape":{{"inner":{{"cluster_shape":{{"inner":[]}},"partitioning_shape":{{"inner":[]}},"in_slice_shape":{{"inner":[{{"tag":"None","size":{}}}]}},"tail_shape":{{"inner":[{{"tag":"None","size":{}}}]}},"tail_shape_alignment":{}}}}}}})",
        in_slice, tail, alignment);
  };
  const auto projection = [](std::uint64_t in_slice, std::uint64_t tail, std::uint64_t alignment) {
    // The in-slice axis has stride 32 and the tail stride 1, so with a tail of 30 there are gaps
    // of two between the runs.
    return fmt::format(
        R"({{"ProjectionShape":{{"inner":{{"cluster_shape":{{"axes":[],"base":0}},"partitioning_shape":{{"axes":[],"base":0}},"in_slice_shape":{{"axes":[{{"tag":"None","size":{},"stride":32}}],"base":0}},"tail_shape":{{"axes":[{{"tag":"None","size":{},"stride":1}}],"base":0}},"tail_shape_alignment":{}}}}}}})",
        in_slice, tail, alignment);
  };
  // Gives one of three texts: the error message, the volume, or "none" for a shape without an
  // in-slice part. The last one is spelled as a std::string because the returns of a lambda must
  // all deduce the same type.
  const auto in_slice = [](const std::string& text) {
    const auto read = base::from_json_text<TensorShape>(text);
    EXPECT_TRUE(read.has_value()) << text;
    // The outer result tells failure, the inner optional tells that there is nothing to count;
    // they must be tested in that order.
    const base::Result<std::optional<std::uint64_t>> v = checked_in_slice_volume(*read);
    if (!v) return v.error().message();
    return *v ? std::to_string(**v) : std::string("none");
  };
  // 2^32, so that the product of two such sizes is 2^64, just past the range.
  const std::uint64_t big = std::uint64_t{1} << 32;
  struct Row {
    std::string shape;
    std::string expected;
  };
  // With alignment 32 the tail of 30 counts as 32, giving 8 * 32 = 256; with 0 it stays 30, giving
  // 8 * 30 = 240. The projection is counted by sizes too, not by reach, which would be 7 * 32 + 29
  // + 1 = 254.
  const Row rows[] = {
      {buffer(8, 30, 32), "256"},
      {buffer(8, 30, 0), "240"},
      {projection(8, 30, 32), "256"},
      // Alignment 0 leaves the tail unrounded for a projection as for a buffer shape.
      {projection(8, 30, 0), "240"},
      {buffer(big, big, 1),
       "the in-slice volume of [] | [] | [None=4294967296] | [None=4294967296](1) does not fit in "
       "64 bits"},
      {projection(big, big, 0),
       "the in-slice volume of " +
           to_string(*base::from_json_text<TensorShape>(projection(big, big, 0))) +
           " does not fit in 64 bits"},
      {R"({"UnlabeledShape":{"inner":{"sizes":[2,3]}}})", "none"},
      {unslide_shape(3), "3"},
  };
  for (const Row& row : rows) EXPECT_EQ(in_slice(row.shape), row.expected) << row.shape;
}

}  // namespace
}  // namespace npu::ir_common
