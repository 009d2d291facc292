#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ir_common/axes/axis_index.h"
#include "ir_common/axes/sparse_axis_map.h"
#include "ir_common/multi_shape/access_info.h"
#include "ir_common/types/float32.h"
#include "ir_common/types/tensor_uid.h"

namespace npu::ir_common {
namespace {

TEST(Float32Test, TextKeepsBitPatterns) {
  EXPECT_EQ(Float32{1.0F}.to_text(), "0x3f800000");
  EXPECT_EQ(Float32{0.0F}.to_text(), "0x0");
  EXPECT_EQ(Float32{-0.0F}.to_text(), "0x80000000");
  EXPECT_EQ(Float32{std::numeric_limits<float>::infinity()}.to_text(), "INFINITY");
  EXPECT_EQ(Float32{-std::numeric_limits<float>::infinity()}.to_text(), "NEG_INFINITY");
  Float32 payload_nan = Float32::from_bits(0xffc00123U);
  EXPECT_EQ(payload_nan.to_text(), "NaN");
  EXPECT_EQ(Float32::parse("NaN").value().bits(), 0x7fc00000U);
  EXPECT_EQ(Float32::parse("INFINITY").value().bits(), 0x7f800000U);
  EXPECT_EQ(Float32::parse("NEG_INFINITY").value().bits(), 0xff800000U);
  EXPECT_EQ(Float32::parse("0x+3F800000").value(), Float32{1.0F});
  EXPECT_EQ(Float32::parse("0xffffffff").value().bits(), 0xffffffffU);
  for (float v : {1.5F, -0.0F, 1e-45F, 3.4e38F}) {
    EXPECT_EQ(Float32::parse(Float32{v}.to_text()).value(), Float32{v});
  }
  for (const char* bad : {"0x", "0X3f800000", "0x100000000", "-0x1", "0x-1", "inf", "nan",
                          "0x1g", "", "0x+"}) {
    auto result = Float32::parse(bad);
    ASSERT_TRUE(result.is_error()) << bad;
    EXPECT_EQ(result.error().message(), std::string("invalid string for Float32: ") + bad);
  }
}

TEST(SmallRecordsTest, TextForms) {
  EXPECT_EQ(to_string(TensorUid{tensor_uid::Onnx{"input.1"}}), "input.1");
  EXPECT_EQ(to_string(TensorUid{tensor_uid::Tflite{2, 7}}), "(2, 7)");
  EXPECT_EQ(to_string(TensorUid{tensor_uid::PyTorch{"conv1", 0}}), "(conv1, 0)");
  TensorUid a{tensor_uid::Tflite{2, 7}};
  TensorUid b{tensor_uid::Tflite{7, 2}};
  EXPECT_NE(a.hash(), b.hash());
  EXPECT_EQ(a.hash(), TensorUid(a).hash());
  SparseAxisMap map{{{"C", SparseAxis{{"s"}, 30, 4}}, {"W", SparseAxis{{"t"}, 8, 1}}}};
  EXPECT_EQ(to_string(map), "[C: s/4, W: t]");
  EXPECT_EQ(to_string(SparseAxisMap{}), "[]");
}

}  // namespace
}  // namespace npu::ir_common
