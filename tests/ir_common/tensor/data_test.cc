/*
 * Tests typed access to a tensor's data: reading it in place or as an array, replacing it, and
 * repeating or joining it along an axis. A view is granted only if the value type matches the
 * element type and the layout fits in the buffer; packed 4-bit data has no such view and is
 * unpacked into an array instead. Setting an array gives the tensor the array's sizes and a new
 * buffer, so tensors that shared the old one keep their data. A refused change must leave shape,
 * element type and buffer sharing as they were, which several tests check by comparing with a copy
 * taken beforehand.
 */
#include "ir_common/tensor/data.h"

#include <gtest/gtest.h>

#include "alu/float_formats.h"
#include "alu/narrow_int.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/types/tensor_value_types.h"
#include "tests/ir_common/tensor/test_support.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using npu::testing::panic_text_of;
using testing::buffer_of;
using testing::bytes_of;
using testing::make_tensor;
using testing::quantized;
using testing::values_of;

// The number of values is not compared with the sizes, so the caller has to pass as many as the
// sizes multiply to.
TensorLike f32_tensor(std::vector<std::uint64_t> sizes, std::vector<float> values) {
  return make_tensor(ElementType(ElementKind::Float32), UnlabeledShape{std::move(sizes)}, buffer_of(values));
}

// ---- Views ----

TEST(TensorView, RefusesValueTypesThatDoNotMatchTheElementType) {
  // Two 4-bit values share the one byte, so there is no i4 object per element that a view could
  // point to. to_array is the way to read them.
  TensorLike int4 = make_tensor(quantized(ElementKind::Int4), UnlabeledShape{{2}}, Buffer::allocate(1));
  auto refused = view<alu::i4>(int4);
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().message(),
            fmt::format("Invalid type reference of `npu_alu::types::i4` to tensor of type `{}`",
                        base::debug_string(int4.element_type)));
  // Looks at the printed type itself, since the comparison above builds its expected text with the
  // same printer.
  EXPECT_NE(refused.error().message().find("Int4 { quantization_info: QuantizationInfo {"), std::string::npos);

  // An element type and whether it may be viewed as u8 and as i32.
  struct Case {
    ElementType type;
    bool as_u8;
    bool as_i32;
  };
  // The match is by type and not by width: Int8 is refused as u8 though both take one byte.
  // Quantized and raw kinds of the same value type are both accepted.
  for (const Case& c : {Case{ElementType(ElementKind::RawUint8), true, false}, Case{quantized(ElementKind::Uint8), true, false},
                        Case{quantized(ElementKind::Int8), false, false}, Case{ElementType(ElementKind::RawInt32), false, true},
                        Case{quantized(ElementKind::Int32), false, true}}) {
    // Four bytes are enough for one element of either type, so a refusal can only come from the
    // type check.
    TensorLike t = make_tensor(c.type, UnlabeledShape{{1}}, Buffer::allocate(4));
    EXPECT_EQ(view<std::uint8_t>(t).has_value(), c.as_u8) << c.type.name();
    EXPECT_EQ(view<std::int32_t>(t).has_value(), c.as_i32) << c.type.name();
  }
  EXPECT_EQ(view<float>(make_tensor(ElementType(ElementKind::Float64), UnlabeledShape{{1}}, Buffer::allocate(8)))
                .error()
                .message(),
            "Invalid type reference of `f32` to tensor of type `Float64`");
  // The first 47 characters end right after bf16, so the rest of the message is left open.
  EXPECT_EQ(view<alu::bf16>(int4).error().message().substr(0, 47), "Invalid type reference of `npu_alu::types::bf16");
}

TEST(TensorView, ReadsTheTensorsLayoutAndChecksTheBuffer) {
  TensorLike t = f32_tensor({2, 3}, {0, 1, 2, 3, 4, 5});
  NdView<float> v = view<float>(t).value();
  EXPECT_EQ(v.shape(), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(v.get({1, 2}), 5.0f);

  // Shortens the buffer but not the shape: 2 * 3 floats need 24 bytes and 20 are in use. The view
  // fills in the packed strides, which is why the message shows [3, 1].
  t.buffer.set_size(20);
  EXPECT_EQ(view<float>(t).error().message(),
            "shape range(24) exceeds the buffer(20):\nShapeWithStride { shape: [2, 3], stride: [3, 1] }");
  EXPECT_TRUE(to_array<float>(t).is_error());

  // A strided shape is read in place: two rows of three, row stride 4, starting at element 1.
  TensorLike strided = make_tensor(ElementType(ElementKind::Float32),
                                   testing::region({{2, 4}, {3, 1}}, 1),
                                   buffer_of(std::vector<float>{9, 1, 2, 3, 9, 5, 6, 7}));
  // Each pair is a size and a stride. The rows start at elements 1 and 5, so the two 9s at 0 and 4
  // are skipped.
  EXPECT_EQ(to_array<float>(strided).value().to_vec(), (std::vector<float>{1, 2, 3, 5, 6, 7}));

  // A default shape has rank 0, which means one element and not none.
  TensorLike scalar = make_tensor(ElementType(ElementKind::Float32), TensorShape(), buffer_of(std::vector<float>{2.5f}));
  EXPECT_EQ(view<float>(scalar).value().len(), 1u);
  NdArray<float> one = to_array<float>(scalar).value();
  EXPECT_EQ(one.ndim(), 0u);
  EXPECT_EQ(one.to_vec(), (std::vector<float>{2.5f}));
}

TEST(TensorView, WritingMakesTheDataTheTensorsOwn) {
  TensorLike a = f32_tensor({3}, {1, 2, 3});
  TensorLike b = a;
  // Asking for a writable view of a shared buffer first gives b its own copy, so a keeps its
  // values.
  view_mut<float>(b).value().set({0}, 7);
  EXPECT_EQ(values_of<float>(a.buffer), (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(values_of<float>(b.buffer), (std::vector<float>{7, 2, 3}));
  const BufferStorage* own = &b.buffer.storage();
  view_mut<float>(b).value().set({1}, 8);
  EXPECT_EQ(&b.buffer.storage(), own);  // not shared any more: written in place
}

TEST(TensorToArray, UnpacksPacked4BitData) {
  TensorLike raw = make_tensor(ElementType(ElementKind::RawInt4), UnlabeledShape{{3}},
                               Buffer::from_vec(std::vector<std::uint8_t>{0x21, 0x0F}));
  std::vector<std::int8_t> values;
  // The low half of a byte comes first: 0x21 gives 1, then 2, and 0x0F gives -1. With three values
  // the high half of the last byte is not read.
  for (alu::i4 v : to_array<alu::i4>(raw).value().to_vec()) values.push_back(v.value());
  EXPECT_EQ(values, (std::vector<std::int8_t>{1, 2, -1}));
  // Refused although an i8 could hold each of these values; no conversion is offered.
  EXPECT_EQ(to_array<std::int8_t>(raw).error().message(),
            "Invalid type reference of `i8` to tensor of type `RawInt4`");

  // No buffer is given, so it has 0 bytes. The range in the message is 3, counting one byte for
  // each unpacked value and not two values to a byte.
  TensorLike empty = make_tensor(quantized(ElementKind::Int4), UnlabeledShape{{3}});
  EXPECT_EQ(to_array<alu::i4>(empty).error().message(),
            "shape range(3) exceeds the buffer(0):\nShapeWithStride { shape: [3], stride: [1] }");
}

// ---- set_array of every value type ----

template <class T>
struct Sample;
// Each specialization gives an element type that stores T and a function for test values, called
// with i from 0 to 5. The general template has no definition, so a value type added to the list
// without a sample fails to compile.
template <>
struct Sample<float> {
  static ElementType type() { return ElementType(ElementKind::Float32); }
  static float at(int i) { return 0.5f * static_cast<float>(i) - 1; }
};
template <>
struct Sample<double> {
  static ElementType type() { return ElementType(ElementKind::Float64); }
  // Values from 1e300 up are far beyond the range of a float, so a detour through float would
  // show.
  static double at(int i) { return 1e300 * i; }
};
template <>
struct Sample<alu::bf16> {
  static ElementType type() { return ElementType(ElementKind::Bfloat16); }
  // Built from bits, as the other narrow floats are, so that no rounding from float takes part in
  // the test.
  static alu::bf16 at(int i) { return alu::bf16::from_bits(static_cast<std::uint16_t>(0x3F80 + 37 * i)); }
};
template <>
struct Sample<alu::f16> {
  static ElementType type() { return ElementType(ElementKind::Float16); }
  static alu::f16 at(int i) { return alu::f16::from_bits(static_cast<std::uint16_t>(0xBC00 + 51 * i)); }
};
template <>
struct Sample<alu::f8_e4> {
  static ElementType type() { return ElementType(ElementKind::Float8e4m3); }
  static alu::f8_e4 at(int i) { return alu::f8_e4::from_bits(static_cast<std::uint8_t>(0x80 + 13 * i)); }
};
template <>
struct Sample<alu::f8_e5> {
  static ElementType type() { return ElementType(ElementKind::Float8e5m2); }
  static alu::f8_e5 at(int i) { return alu::f8_e5::from_bits(static_cast<std::uint8_t>(0x11 * i)); }
};
template <>
struct Sample<bool> {
  static ElementType type() { return ElementType(ElementKind::Bool); }
  // True for i = 1 and 4 only. Read in transposed order this becomes false, false, true, true,
  // false, false, so a mix-up of the two orders is seen.
  static bool at(int i) { return i % 3 == 1; }
};
template <>
struct Sample<alu::i4> {
  static ElementType type() { return quantized(ElementKind::Int4Decoded); }
  // Gives -8 to -3, so each value needs its sign kept.
  static alu::i4 at(int i) { return alu::i4(static_cast<std::int8_t>(i % 16 - 8)); }
};
template <>
struct Sample<alu::i5> {
  static ElementType type() { return ElementType(ElementKind::RawInt5); }
  // Runs from 15, the largest 5-bit signed value, down to -10.
  static alu::i5 at(int i) { return alu::i5(static_cast<std::int8_t>(15 - 5 * i)); }
};
template <>
struct Sample<std::int8_t> {
  static ElementType type() { return quantized(ElementKind::Int8); }
  // Covers both ends of the range: i = 5 gives -128 + 255 = 127.
  static std::int8_t at(int i) { return static_cast<std::int8_t>(-128 + 51 * i); }
};
template <>
struct Sample<alu::i9> {
  static ElementType type() { return ElementType(ElementKind::RawInt9); }
  // Runs from -256 to 249. The ends do not fit in 8 bits, so an element cut to one byte would be
  // noticed.
  static alu::i9 at(int i) { return alu::i9(static_cast<std::int16_t>(-256 + 101 * i)); }
};
template <>
struct Sample<std::uint8_t> {
  static ElementType type() { return ElementType(ElementKind::RawUint8); }
  static std::uint8_t at(int i) { return static_cast<std::uint8_t>(255 - 40 * i); }
};
template <>
struct Sample<std::int16_t> {
  static ElementType type() { return ElementType(ElementKind::RawInt16); }
  // Reaches both ends: 5 * 13107 = 65535 leads from -32768 to 32767.
  static std::int16_t at(int i) { return static_cast<std::int16_t>(-32768 + 13107 * i); }
};
template <>
struct Sample<std::int32_t> {
  static ElementType type() { return quantized(ElementKind::Int32); }
  // The sum is formed in 64 bits, since 5 * 858993459 = 4294967295 does not fit in an int. For i =
  // 5 it is 2147483648, which the cast turns into the lowest int32.
  static std::int32_t at(int i) { return static_cast<std::int32_t>(-2147483647 + std::int64_t{858993459} * i); }
};
template <>
struct Sample<std::int64_t> {
  static ElementType type() { return ElementType(ElementKind::RawInt64); }
  // Multiplied as unsigned, where wrapping is defined: i = 2 gives 2^63 + 7, negative after the
  // cast, and i = 4 wraps to 7 again.
  static std::int64_t at(int i) { return static_cast<std::int64_t>((std::uint64_t{1} << 62) * static_cast<std::uint64_t>(i) + 7); }
};
template <>
struct Sample<alu::di4> {
  static ElementType type() { return quantized(ElementKind::DoubleInt4); }
  // For i = 5 the difference is -2, which the cast turns into the byte 0xFE.
  static alu::di4 at(int i) { return alu::di4::from_bits(static_cast<std::uint8_t>(0x8F - 29 * i)); }
};

// Runs one test body for each tensor value type.
template <class T>
class SetArrayRoundTrip : public ::testing::Test {};
// Puts a comma after each type. The void that follows in the list takes the place after the last
// comma, and the test body skips it.
#define NPU_LIST_TYPE(T) T,
using ValueTypes = ::testing::Types<NPU_FOR_EACH_TENSOR_VALUE_TYPE(NPU_LIST_TYPE) void>;
#undef NPU_LIST_TYPE
TYPED_TEST_SUITE(SetArrayRoundTrip, ValueTypes);

TYPED_TEST(SetArrayRoundTrip, ToArrayGivesBackTheValues) {
  using T = TypeParam;
  if constexpr (!std::is_void_v<T>) {
    std::vector<T> values;
    for (int i = 0; i < 6; ++i) values.push_back(Sample<T>::at(i));
    NdArray<T> array = NdArray<T>::from_vec({2, 3}, values);
    // Neither the 5 by 5 shape nor the 3 bytes match the values to come, so both have to be
    // replaced and not reused.
    TensorLike t = make_tensor(Sample<T>::type(), UnlabeledShape{{5, 5}}, Buffer::allocate(3));
    ASSERT_TRUE(set_array<T>(t, array.view()).has_value());
    EXPECT_EQ(sizes(t.shape), (std::vector<std::uint64_t>{2, 3}));
    // Holds because no sample uses a packed element type; RawInt4 data would take half as much.
    EXPECT_EQ(t.buffer.size(), 6 * sizeof(T));
    EXPECT_EQ(to_array<T>(t).value(), array);

    // Read back through a transposed view: the tensor takes the logical order, not the memory one.
    NdView<T> transposed(array.view().origin(), {3, 2}, {1, 3});
    // With strides 1 and 3 the elements are visited in the order 0, 3, 1, 4, 2, 5. A plain copy of
    // the memory would give 0 to 5 and fail the comparison.
    ASSERT_TRUE(set_array<T>(t, transposed).has_value());
    EXPECT_EQ(to_array<T>(t).value(), NdArray<T>::from_view(transposed));
  }
}

// ---- set_array ----

TEST(SetArray, TakesTheArraysSizesInANewBuffer) {
  TensorLike t = make_tensor(ElementType(ElementKind::Float32), UnlabeledShape{{5, 6}}, Buffer::allocate(120));
  // Shares the 120-byte buffer. It must still have its sizes and bytes after t moves to 3 * 4 * 4
  // = 48 bytes.
  TensorLike sharing = t;
  NdArray<float> array({3, 4});
  ASSERT_TRUE(set_array<float>(t, array.view()).has_value());
  EXPECT_EQ(sizes(t.shape), (std::vector<std::uint64_t>{3, 4}));
  EXPECT_EQ(t.buffer.size(), 48u);
  EXPECT_EQ(sizes(sharing.shape), (std::vector<std::uint64_t>{5, 6}));
  EXPECT_EQ(sharing.buffer.size(), 120u);

  TensorLike scalar = make_tensor(ElementType(ElementKind::Float32), TensorShape());
  // An array of rank 0 fits the tensor's rank 0 and brings one element, so the empty buffer
  // becomes four bytes long.
  ASSERT_TRUE(set_array<float>(scalar, NdArray<float>::from_vec({}, {4.5f}).view()).has_value());
  EXPECT_EQ(values_of<float>(scalar.buffer), (std::vector<float>{4.5f}));

  // Five elements each: an i9 takes two bytes in the buffer and an i5 takes one.
  for (auto [kind, bytes] : {std::pair{ElementKind::RawInt9, 10u}, std::pair{ElementKind::RawInt5, 5u}}) {
    TensorLike narrow = make_tensor(ElementType(kind), UnlabeledShape{{1}});
    // The value type is a template argument, so the kind known at run time has to pick between two
    // calls.
    base::Status status = kind == ElementKind::RawInt9 ? set_array<alu::i9>(narrow, NdArray<alu::i9>({5}).view())
                                                 : set_array<alu::i5>(narrow, NdArray<alu::i5>({5}).view());
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(narrow.buffer.size(), bytes);
  }
}

TEST(SetArray, WritesThroughTheTensorsLayout) {
  // Three rows of two, row stride 3, starting at element 2: 8 elements, the gaps stay zero.
  TensorLike t = make_tensor(ElementType(ElementKind::RawInt16), testing::region({{3, 3}, {2, 1}}, 2));
  // The array has the sizes the region already has, so the strides and the offset stay in use. The
  // rows land at elements 2, 5 and 8, and the buffer reaches 2 + 2 * 3 + 1 + 1 = 10 elements, with
  // zeros at 0, 1, 4 and 7.
  ASSERT_TRUE(set_array<std::int16_t>(t, NdArray<std::int16_t>::from_vec({3, 2}, {1, 2, 3, 4, 5, 6}).view()).has_value());
  EXPECT_EQ(values_of<std::int16_t>(t.buffer), (std::vector<std::int16_t>{0, 0, 1, 2, 0, 3, 4, 0, 5, 6}));
}

TEST(SetArray, Broadcasts) {
  // The tensor takes the array's sizes, so set_array assigns equal shapes; the assignment itself
  // broadcasts a zero-dimensional array, missing leading axes and axes of size 1.
  NdArray<float> target({2, 3});
  assign(target.view_mut(), NdArray<float>::from_vec({}, {7}).view());
  EXPECT_EQ(target.to_vec(), (std::vector<float>(6, 7)));
  // The missing leading axis is added, so the three values fill each row.
  assign(target.view_mut(), NdArray<float>::from_vec({3}, {1, 2, 3}).view());
  EXPECT_EQ(target.to_vec(), (std::vector<float>{1, 2, 3, 1, 2, 3}));
  // The axis of size 1 is stretched, so each value fills its own row.
  assign(target.view_mut(), NdArray<float>::from_vec({2, 1}, {4, 5}).view());
  EXPECT_EQ(target.to_vec(), (std::vector<float>{4, 4, 4, 5, 5, 5}));
  // A size of 4 is neither 3 nor 1, so it cannot be stretched.
  EXPECT_EQ(panic_text_of([&] { assign(target.view_mut(), NdArray<float>({4}).view()); }),
            "could not broadcast array from shape [4] to shape [2, 3]");
  // The source may have fewer axes than the target but not more, even if the extra one has size 1.
  EXPECT_EQ(panic_text_of([&] { assign(target.view_mut(), NdArray<float>({1, 2, 3}).view()); }),
            "could not broadcast array from shape [1, 2, 3] to shape [2, 3]");
}

TEST(SetArray, FailuresLeaveTheTensorUnchanged) {
  const TensorLike f32 = f32_tensor({2, 2}, {1, 2, 3, 4});
  // Asks for shared storage and not just equal bytes, so a failed call that had already copied or
  // replaced the buffer is caught as well.
  auto unchanged = [](const TensorLike& before, const TensorLike& after) {
    EXPECT_EQ(after.shape, before.shape);
    EXPECT_EQ(after.element_type, before.element_type);
    EXPECT_TRUE(after.buffer.shares_storage_with(before.buffer));
    EXPECT_EQ(after.buffer.size(), before.buffer.size());
  };

  TensorLike t = f32;
  // The sizes may change but not their number: a tensor of rank 2 refuses three sizes.
  EXPECT_EQ(set_array<float>(t, NdArray<float>({1, 2, 2}).view()).error().message(),
            "invalid new sizes: self.ndim() (2) != sizes.len() (3)");
  unchanged(f32, t);

  TensorLike int8 = make_tensor(quantized(ElementKind::Int8), UnlabeledShape{{2}}, Buffer::allocate(2));
  TensorLike before = int8;
  // The array has three elements and the tensor two, so a shape changed ahead of the type check
  // would show up in the comparison.
  EXPECT_EQ(set_array<std::uint8_t>(int8, NdArray<std::uint8_t>({3}).view()).error().message(),
            fmt::format("Invalid type reference of `u8` to tensor of type `{}`", base::debug_string(int8.element_type)));
  unchanged(before, int8);

  TensorLike int4 = make_tensor(quantized(ElementKind::Int4), UnlabeledShape{{2}}, Buffer::allocate(1));
  before = int4;
  // Packed tensors check the value type on a path of their own, with its own message: they accept
  // nothing but i4.
  EXPECT_EQ(set_array<float>(int4, NdArray<float>({3}).view()).error().message(),
            "TypeId::of::<A>() (f32) != TypeId::of::<i4>() (npu_alu::types::i4)");
  unchanged(before, int4);

  // Per-tensor quantisation with two parameters: refused before anything is written, also for
  // packed data that would otherwise stop in its decoding.
  for (ElementKind kind : {ElementKind::Uint8, ElementKind::Int4}) {
    // Two parameters and no axis, so the quantization counts as per-tensor, which allows just one.
    TensorLike two = make_tensor(quantized(kind, 2), UnlabeledShape{{2}}, Buffer::allocate(2));
    before = two;
    base::Status status = kind == ElementKind::Uint8 ? set_array<std::uint8_t>(two, NdArray<std::uint8_t>({3}).view())
                                               : set_array<alu::i4>(two, NdArray<alu::i4>({3}).view());
    EXPECT_EQ(status.error().message(), fmt::format("per-tensor quantization({}) should have a single parameter",
                                                    two.element_type.to_string()));
    unchanged(before, two);
  }
  // The same two parameters are accepted once an axis is named, because each element of axis 0
  // then has its own.
  TensorLike per_axis = make_tensor(quantized(ElementKind::Uint8, 2, {0}), UnlabeledShape{{2}});
  EXPECT_TRUE(set_array<std::uint8_t>(per_axis, NdArray<std::uint8_t>({2}).view()).has_value());

  // A record's buffer shape keeps its tail alignment: a layout or a byte count beyond 64 bits is
  // reported, not stopped on.
  BufferShape aligned;
  aligned.tail_shape.inner = {{AxisTag::none(), 2}};
  // Both alignments are far above the tail size of 2. Rounding up to 2^64 - 1 by adding the
  // alignment less one gives 2^64 on the way, which wraps. For 2^62 + 1 the count fits, but four
  // bytes for each come to 2^64 + 4, which would wrap to a harmless-looking 4.
  for (std::uint64_t alignment : {~std::uint64_t{0}, (std::uint64_t{1} << 62) + 1}) {
    aligned.tail_shape_alignment = alignment;
    TensorLike record = make_tensor(ElementType(ElementKind::Float32), aligned, Buffer::allocate(8));
    before = record;
    const base::Status written = set_array<float>(record, NdArray<float>({2}).view());
    ASSERT_FALSE(written.has_value()) << alignment;
    // Looks only for the words common to both cases, since a layout and a byte count may be
    // reported differently.
    EXPECT_NE(written.error().message().find("64 bits"), std::string::npos)
        << written.error().message();
    unchanged(before, record);
  }
  // Its view lays the tail out with the alignment: reported where that leaves 64 bits.
  aligned.tail_shape_alignment = ~std::uint64_t{0};
  const TensorLike unalignable =
      make_tensor(ElementType(ElementKind::Float32), aligned, Buffer::allocate(8));
  EXPECT_NE(view<float>(unalignable).error().message().find("beyond 64 bits"), std::string::npos);

}

TEST(SetArray, PackedTensorsKeepTheirTypeAndPackTwoValuesAByte) {
  std::vector<alu::i4> five;
  // Includes both ends of the 4-bit range, -8 and 7, and an odd number of values, so that the last
  // byte is half full.
  for (int v : {1, 2, -1, 7, -8}) five.push_back(alu::i4(static_cast<std::int8_t>(v)));
  NdArray<alu::i4> array = NdArray<alu::i4>::from_vec({5}, five);

  TensorLike raw = make_tensor(ElementType(ElementKind::RawInt4), UnlabeledShape{{1}});
  ASSERT_TRUE(set_array<alu::i4>(raw, array.view()).has_value());
  EXPECT_EQ(raw.element_type, ElementType(ElementKind::RawInt4));
  // Low half first: 1 and 2 make 0x21, -1 and 7 make 0x7F, and -8 alone makes 0x08 with a high
  // half of zero.
  EXPECT_EQ(bytes_of(raw.buffer), (std::vector<std::uint8_t>{0x21, 0x7F, 0x08}));
  EXPECT_EQ(to_array<alu::i4>(raw).value(), array);

  // A quantized type with a range of its own, so the comparison below shows that the whole type is
  // kept and not just its kind.
  const ElementType int4_type = quantized(ElementKind::Int4, 1, {}, {-4, 3.5});
  TensorLike int4 = make_tensor(int4_type, UnlabeledShape{{1}});
  ASSERT_TRUE(set_array<alu::i4>(int4, array.view()).has_value());
  EXPECT_EQ(int4.element_type, int4_type);
  EXPECT_EQ(to_array<alu::i4>(int4).value(), array);

  TensorLike decoded = make_tensor(quantized(ElementKind::Int4Decoded), UnlabeledShape{{1}});
  ASSERT_TRUE(set_array<alu::i4>(decoded, array.view()).has_value());
  // The decoded kind uses a whole byte for each value and extends the sign: -1 is 0xFF and -8 is
  // 0xF8.
  EXPECT_EQ(bytes_of(decoded.buffer), (std::vector<std::uint8_t>{0x01, 0x02, 0xFF, 0x07, 0xF8}));
  EXPECT_EQ(to_array<alu::i4>(decoded).value(), array);

  // A double 4-bit element holds two values in its byte, unchanged.
  TensorLike doubled = make_tensor(quantized(ElementKind::DoubleInt4), UnlabeledShape{{1}});
  NdArray<alu::di4> pairs = NdArray<alu::di4>::from_vec({2}, {alu::di4::from_bits(0x7A), alu::di4::MIN});
  // The array counts pairs, so two elements make two bytes although they hold four 4-bit values.
  ASSERT_TRUE(set_array<alu::di4>(doubled, pairs.view()).has_value());
  EXPECT_EQ(bytes_of(doubled.buffer), (std::vector<std::uint8_t>{0x7A, 0x88}));
  EXPECT_EQ(to_array<alu::di4>(doubled).value(), pairs);
}

// ---- Repetition ----

TEST(RepeatAlongAxis, RepeatsWholeBlocks) {
  const TensorLike t = f32_tensor({2, 3}, {1, 2, 3, 4, 5, 6});
  TensorLike rows = t;
  // Along axis 0 the whole block of six values is written twice, one after the other.
  ASSERT_TRUE(repeat_along_axis(rows, 0, 2).has_value());
  EXPECT_EQ(sizes(rows.shape), (std::vector<std::uint64_t>{4, 3}));
  EXPECT_EQ(values_of<float>(rows.buffer), (std::vector<float>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(values_of<float>(t.buffer), (std::vector<float>{1, 2, 3, 4, 5, 6}));  // shared storage kept

  TensorLike columns = t;
  // Along axis 1 each row is repeated before the next one starts, so the data cannot be copied as
  // one block.
  ASSERT_TRUE(repeat_along_axis(columns, 1, 2).has_value());
  EXPECT_EQ(sizes(columns.shape), (std::vector<std::uint64_t>{2, 6}));
  EXPECT_EQ(values_of<float>(columns.buffer), (std::vector<float>{1, 2, 3, 1, 2, 3, 4, 5, 6, 4, 5, 6}));

  TensorLike once = t;
  // A count of 1 keeps the values but still writes them to a new buffer, so the sharing with t
  // ends.
  ASSERT_TRUE(repeat_along_axis(once, 1, 1).has_value());
  EXPECT_EQ(values_of<float>(once.buffer), values_of<float>(t.buffer));
  EXPECT_FALSE(once.buffer.shares_storage_with(t.buffer));
}

TEST(RepeatAlongAxis, RefusesWithoutChangingTheTensor) {
  const TensorLike t = f32_tensor({2, 3}, {1, 2, 3, 4, 5, 6});
  // The arguments of one refused call and its message.
  struct Case {
    std::uint8_t axis;
    std::size_t count;
    std::string message;
  };
  // The two overflows are found at different points. 2 * 2^62 = 2^63 still fits as an axis size,
  // but three times that many elements do not; 2 * (2^63 + 1) is already too large as an axis size
  // and would wrap to 2.
  for (const Case& c : {Case{0, 0, "array shape error (unsupported): no arrays to join"},
                        Case{2, 2, "array shape error (out of bounds): axis 2 of a 2-dimensional array"},
                        Case{0, std::size_t{1} << 62, "array shape error (overflow): [9223372036854775808, 3] holds too many elements"},
                        Case{0, (std::size_t{1} << 63) + 1, "array shape error (overflow): the joined axis size overflows"}}) {
    TensorLike u = t;
    EXPECT_EQ(repeat_along_axis(u, c.axis, c.count).error().message(), c.message);
    EXPECT_EQ(u.shape, t.shape);
    // The copy still shares its storage with t, so the refusal came before a new buffer was put in
    // place.
    EXPECT_TRUE(u.buffer.shares_storage_with(t.buffer));
  }
}

TEST(RepeatAlongAxis, PackedDataStaysPacked) {
  TensorLike raw = make_tensor(ElementType(ElementKind::RawInt4), UnlabeledShape{{3}},
                               Buffer::from_vec(std::vector<std::uint8_t>{0x21, 0x0F}));
  // Three values fill one and a half bytes, so the second copy starts in the high half of the
  // second byte. Repeating the bytes as they are would put a stray 0 between the copies; the
  // values have to be unpacked, repeated and packed again.
  ASSERT_TRUE(repeat_along_axis(raw, 0, 2).has_value());
  EXPECT_EQ(raw.element_type, ElementType(ElementKind::RawInt4));
  EXPECT_EQ(bytes_of(raw.buffer), (std::vector<std::uint8_t>{0x21, 0x1F, 0xF2}));  // 1 2 -1 1 2 -1
}

TEST(Concatenate, JoinsViewsOfDifferentLengthsAndRefusesOthers) {
  NdArray<std::int32_t> a = NdArray<std::int32_t>::from_vec({2, 1}, {1, 2});
  NdArray<std::int32_t> b = NdArray<std::int32_t>::from_vec({2, 2}, {3, 4, 5, 6});
  std::vector<NdView<std::int32_t>> views{a.view(), b.view()};
  // Widths 1 and 2 join to 3 columns. Each result row takes its part from a, then from b: 1, 3, 4
  // and 2, 5, 6.
  EXPECT_EQ(concatenate<std::int32_t>(1, views).value().to_vec(), (std::vector<std::int32_t>{1, 3, 4, 2, 5, 6}));
  // Along axis 0 the widths 1 and 2 would have to agree, since only the joined axis may differ.
  auto refused = concatenate<std::int32_t>(0, views);
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(refused.error().kind, ArrayShapeError::Kind::IncompatibleShape);
  // Without an array there are no sizes to give the result, so an empty list is an error and not
  // an empty array. repeat_along_axis reports a count of 0 as unsupported too.
  EXPECT_EQ(concatenate<std::int32_t>(0, {}).error().kind, ArrayShapeError::Kind::Unsupported);
}

}  // namespace
}  // namespace npu::ir_common
