// New tensors from the shared constructors, and the layout comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ir_common/tensor/tensor.h"
#include "tests/ir_common/tensor/test_support.h"

namespace npu::ir_common {
namespace {

using testing::quantized;

// The offset is set afterwards because the factory takes sizes and strides alone. Its result is
// unwrapped directly, so the two lists must form a valid shape.
TensorShape strided_shape(std::vector<std::int64_t> sizes, std::vector<std::int64_t> strides,
                    std::uint64_t offset = 0) {
  StridedShape shape = StridedShape::from_sizes_strides(sizes, strides).value();
  shape.offset = offset;
  return TensorShape(std::move(shape));
}

TEST(TensorConstructorsTest, NewTensorsAreUnnamedSramOfUnknownSource) {
  // One 64-bit value, which fits both a wrapped scalar and a shape with the single size 1.
  const Buffer word = Buffer::from_values(std::vector<std::int64_t>{5});
  // Two constructors without data and two with it. Those taking a buffer return a result that can
  // be refused, hence the value() calls.
  const std::vector<TensorLike> made = {
      TensorLike::from_shape(TensorShape::wrapped_scalar(), ElementType(ElementKind::RawInt64)),
      TensorLike::from_sizes({2, 3}, ElementType(ElementKind::Float32)),
      TensorLike::from_shape_with_buffer(TensorShape::wrapped_scalar(),
                                         ElementType(ElementKind::RawInt64), word)
          .value(),
      TensorLike::from_sizes_with_buffer({1}, ElementType(ElementKind::RawInt64), word).value(),
  };
  for (const TensorLike& tensor : made) {
    EXPECT_EQ(tensor.name, "");
    EXPECT_EQ(tensor.source, TensorSource{tensor_source::Unknown{}});
    EXPECT_EQ(tensor.buffer_type, MemoryKind::Sram);
  }
  // No storage is made when a tensor is built from a shape alone, even though a scalar has one
  // element. A buffer size of 0 therefore does not mean that the shape is empty.
  EXPECT_EQ(made[0].buffer.size(), 0u);
  EXPECT_EQ(made[1].shape, TensorShape(UnlabeledShape{{2, 3}}));
  EXPECT_EQ(made[3].shape, TensorShape(UnlabeledShape{{1}}));
}

TEST(TensorConstructorsTest, MultiShapeTensorsHaveNoData) {
  MultiShape shape;
  // A value other than the default, so that the comparison below would notice a shape that was
  // replaced by a fresh one.
  shape.tail_alignment = 16;
  const ElementType type = quantized(ElementKind::Int8);
  const TensorLike t = TensorLike::from_multi_shape(shape, type);
  // Must be fatal, because the next line dereferences the same pointer.
  ASSERT_NE(t.shape.get_if<MultiShape>(), nullptr);
  EXPECT_EQ(*t.shape.get_if<MultiShape>(), shape);
  EXPECT_EQ(t.element_type, type);
  EXPECT_EQ(t.buffer.size(), 0u);
  EXPECT_EQ(t.name, "");
  EXPECT_EQ(t.source, TensorSource{tensor_source::Unknown{}});
  EXPECT_EQ(t.buffer_type, MemoryKind::Sram);
}

TEST(TensorConstructorsTest, IntegerConstantHoldsItsLittleEndianWord) {
  TensorLike five = TensorLike::from_shape_with_buffer(
                        TensorShape::wrapped_scalar(), ElementType(ElementKind::RawInt64),
                        Buffer::from_values(std::vector<std::int64_t>{5}))
                        .value();
  std::vector<std::uint8_t> bytes;
  // Converted to plain integers so the bytes can be compared with a list of numbers. The lowest
  // byte comes first: 5, then seven zeros.
  for (std::byte b : five.buffer.as_bytes()) bytes.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(five.shape.is_wrapped_scalar());
  EXPECT_EQ(five.element_type, ElementType(ElementKind::RawInt64));
}

// A quantised type without axes applies one parameter to the whole tensor, so it needs exactly
// one.
TEST(TensorConstructorsTest, PerTensorQuantisationNeedsOneParameter) {
  const QuantizationParameter p{-1.0, 1.0};
  struct Row {
    ElementType type;
    bool accepted;
  };
  // Two parameters and none are both refused without axes. The same two are accepted once axis 0
  // is named, and a kind without quantisation has nothing to check.
  const std::vector<Row> rows = {
      {quantized(ElementKind::Int8, {p, p}), false},
      {quantized(ElementKind::Int8, {}), false},
      {quantized(ElementKind::Int8, {p}), true},
      {quantized(ElementKind::Int8, {p, p}, {0}), true},
      {ElementType(ElementKind::RawInt8), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type.to_string());
    // Two one-byte elements and two bytes of data fit together, so a refusal can come only from
    // the quantisation. Both constructors taking a buffer must decide alike.
    auto by_sizes = TensorLike::from_sizes_with_buffer({2}, row.type, Buffer::allocate(2));
    auto by_shape =
        TensorLike::from_shape_with_buffer(strided_shape({2}, {1}), row.type, Buffer::allocate(2));
    EXPECT_EQ(by_sizes.has_value(), row.accepted);
    EXPECT_EQ(by_shape.has_value(), row.accepted);
    if (!row.accepted) {
      const auto chain = by_sizes.error().chain();
      // The outer context comes first and the cause second. The size check is fatal because both
      // entries are indexed below.
      ASSERT_EQ(chain.size(), 2u);
      EXPECT_EQ(chain[1], "per-tensor quantization(" + row.type.to_string() +
                              ") should have a single parameter");
      // The context is the refused tensor's printed form.
      TensorLike refused = TensorLike::from_sizes({2}, row.type);
      refused.buffer = Buffer::allocate(2);
      EXPECT_EQ(chain[0], fmt::format("{}", refused));
    }
  }
}

TEST(TensorConstructorsTest, SameLayoutComparesElementTypeSizesStridesAndOffset) {
  // NaN is not equal to itself, so two types built from the same NaN parameter do not count as the
  // same layout.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const ElementType f32(ElementKind::Float32);
  auto t = [](TensorShape shape, ElementType type) {
    return TensorLike::from_shape(std::move(shape), std::move(type));
  };
  struct Row {
    const char* what;
    TensorLike a, b;
    bool same;
  };
  // Layouts are compared by what they resolve to, not by kind of shape: dense sizes 2, 3 give
  // strides 3, 1 and match the strided twin. The other rows change one property at a time, such as
  // offset 4 against 0, so that a failure points to the property that was missed.
  const std::vector<Row> rows = {
      {"dense and its strided twin", t(TensorShape(UnlabeledShape{{2, 3}}), f32),
       t(strided_shape({2, 3}, {3, 1}), f32), true},
      {"equal sizes, other strides", t(strided_shape({2, 3}, {3, 1}), f32),
       t(strided_shape({2, 3}, {1, 2}), f32), false},
      {"other offset", t(strided_shape({2, 3}, {3, 1}), f32), t(strided_shape({2, 3}, {3, 1}, 4), f32),
       false},
      {"other element type", t(strided_shape({4}, {1}), f32),
       t(strided_shape({4}, {1}), ElementType(ElementKind::Float64)), false},
      {"equal quantisation", t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{-1, 1}})),
       t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{-1, 1}})), true},
      {"quantisation differing in a NaN",
       t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{nan, 1}})),
       t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{nan, 1}})), false},
      {"other quantisation axes",
       t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{-1, 1}}, {0})),
       t(strided_shape({4}, {1}), quantized(ElementKind::Int8, {{-1, 1}})), false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.a.same_layout(row.b), row.same) << row.what;
    // The comparison must give the same answer with its sides swapped.
    EXPECT_EQ(row.b.same_layout(row.a), row.same) << row.what;
  }
}

}  // namespace
}  // namespace npu::ir_common
