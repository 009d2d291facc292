/*
 * Checks filling a strided region of a tensor and copying one region onto another. A region is an
 * offset plus axes of size and stride, all counted in elements, with the last axis varying
 * fastest. Broad cases compare the result with offsets listed one by one by a slow reference walk;
 * the others spell out the expected bytes. Refused element types come back as errors, while
 * regions that reach outside a buffer panic, and the target must then be unchanged.
 */
#include "ir_common/tensor/region.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/ir_common/tensor/test_support.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using npu::testing::panic_text_of;
using testing::buffer_of;
using testing::bytes_of;
using testing::make_tensor;
using testing::quantized;
using testing::region;
using testing::values_of;

// The elements a region names, in row-major order, computed directly from its definition.
std::vector<std::int64_t> reference_offsets(const StridedShape& r) {
  std::vector<std::int64_t> out;
  std::vector<std::uint64_t> index(r.axes.size(), 0);
  for (const TagSizeStride& axis : r.axes) {
    // An empty axis means no elements at all. This must be settled before the loop, which emits an
    // offset before it tests any size.
    if (axis.size == 0) return out;
  }
  while (true) {
    std::int64_t offset = static_cast<std::int64_t>(r.offset);
    for (std::size_t k = 0; k < index.size(); ++k) offset += static_cast<std::int64_t>(index[k]) * r.axes[k].stride;
    out.push_back(offset);
    // Counts like an odometer: the last index goes up, and one that reaches its size returns to 0
    // and carries to the axis on its left. Sizes 2 and 3 with strides 6 and 1 from offset 1 give
    // 1, 2, 3, 7, 8, 9. A carry out of the first axis leaves k at 0 and ends the walk; rank 0 gets
    // there at once, after its single element.
    std::size_t k = index.size();
    while (k > 0 && ++index[k - 1] == r.axes[k - 1].size) index[--k] = 0;
    if (k == 0) return out;
  }
}

// In-range regions over a buffer of 24 elements: strided, offset, negative strides, runs of
// stride 1, rank 0 and empty ones (whose offset may lie anywhere).
const std::vector<StridedShape>& regions_in_24() {
  // Entries need not be ascending or distinct. Sizes 2 and 3 with strides 1 and -1 from 20 visit
  // 20, 19, 18, 21, 20, 19, so two elements are named twice. Any entry added here must stay within
  // 0 to 23 unless it is empty, because the tests index 24-element vectors with these offsets.
  static const std::vector<StridedShape> regions = {
      region({{3, 2}}, 4),
      region({{2, 6}, {3, 1}}, 1),
      region({{3, -2}}, 6),
      region({{2, -8}, {2, 3}, {2, 1}}, 9),
      region({{4, 1}, {2, 12}}, 3),
      region({{2, 1}, {3, -1}}, 20),
      region({}, 23),
      region({{2, 5}, {0, 1}}, 1000),
      region({{0, -7}}, 0),
  };
  return regions;
}

TEST(FillRegion, WritesThePatternIntoExactlyTheRegion) {
  for (const StridedShape& r : regions_in_24()) {
    std::vector<std::uint32_t> initial(24);
    for (std::uint32_t i = 0; i < 24; ++i) initial[i] = i;
    TensorLike t = make_tensor(ElementType(ElementKind::Float32), UnlabeledShape{{24}}, buffer_of(initial));
    // A second tensor made from the first before the fill; its values must not change when t is
    // written.
    const TensorLike sharing = t;
    ASSERT_TRUE(fill_region(t, r, PadValue::min()).has_value());

    std::vector<std::uint32_t> expected = initial;
    // 0xFF800000 is the bit pattern of negative infinity in Float32, the minimum that the fill
    // writes. The initial values are plain bit patterns 0 to 23, so a write to a wrong element
    // shows up.
    for (std::int64_t offset : reference_offsets(r)) expected[static_cast<std::size_t>(offset)] = 0xFF800000;
    EXPECT_EQ(values_of<std::uint32_t>(t.buffer), expected) << to_string(r);
    EXPECT_EQ(values_of<std::uint32_t>(sharing.buffer), initial);
  }
}

TEST(FillRegion, EveryElementWidth) {
  struct Case {
    ElementType type;
    std::size_t width;
    std::uint64_t pattern;
  };
  const StridedShape r = region({{2, -3}, {2, 1}}, 4);  // elements 4, 5, 1, 2
  // RawInt5 takes one whole byte per element here and RawInt9 takes two, unlike the 4-bit types
  // tested below, which share bytes.
  for (const Case& c : {Case{ElementType(ElementKind::RawUint8), 1, 0x2A}, Case{ElementType(ElementKind::RawInt5), 1, 0x0F},
                        Case{ElementType(ElementKind::RawInt9), 2, 0x00FF}, Case{ElementType(ElementKind::Float16), 2, 0x3C00},
                        Case{ElementType(ElementKind::RawInt32), 4, 0x12345678},
                        Case{ElementType(ElementKind::Float64), 8, 0x0123456789ABCDEF}}) {
    TensorLike t = make_tensor(c.type, UnlabeledShape{{6}}, Buffer::from_vec(std::vector<std::uint8_t>(6 * c.width, 0)));
    ASSERT_TRUE(fill_region(t, r, PadValue::custom(c.pattern)).has_value());
    std::vector<std::uint8_t> expected(6 * c.width, 0);
    for (std::size_t e : {4, 5, 1, 2}) {
      // The pattern is stored low byte first: 0x3C00 becomes 0x00, 0x3C.
      for (std::size_t b = 0; b < c.width; ++b) expected[e * c.width + b] = static_cast<std::uint8_t>(c.pattern >> (8 * b));
    }
    EXPECT_EQ(bytes_of(t.buffer), expected) << c.type.name();
  }
}

TEST(FillRegion, PackedDataKeepsItsTypeAndQuantisation) {
  // Five values 1 2 3 4 5; the region counts decoded values.
  const ElementType int4 = quantized(ElementKind::Int4, 1, {}, {-8, 7});
  for (const ElementType& type : {ElementType(ElementKind::RawInt4), int4}) {
    TensorLike t = make_tensor(type, UnlabeledShape{{5}}, Buffer::from_vec(std::vector<std::uint8_t>{0x21, 0x43, 0x05}));
    ASSERT_TRUE(fill_region(t, region({{2, 3}}, 1), PadValue::min()).has_value());
    EXPECT_EQ(t.element_type, type);
    // The low half of a byte holds the earlier value, so 0x21 is 1 then 2. The region names values
    // 1 and 4, and -8 is 8 in four bits: 0x21 turns into 0x81 and 0x05 into 0x08, while the
    // neighbours sharing those bytes are kept.
    EXPECT_EQ(bytes_of(t.buffer), (std::vector<std::uint8_t>{0x81, 0x43, 0x08}));  // 1 -8 3 4 -8
  }
}

TEST(FillRegion, RegionsOutsideTheBufferStopBeforeWriting) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  // The first region names 6, 8 and 10, the second 3, 1 and -1, so each leaves the buffer only at
  // its last element. The strides near the 64-bit limit and the largest offset make plain signed
  // arithmetic overflow, and must still be reported as outside and not wrap back into range.
  for (const StridedShape& r : {region({{3, 2}}, 6), region({{3, -2}}, 3), region({}, 10), region({{3, max}}, 0),
                                region({{2, max}, {2, max}}, 0), region({{3, -max}}, 9),
                                region({{1, 1}}, std::numeric_limits<std::uint64_t>::max())}) {
    TensorLike t = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{10}},
                               Buffer::from_vec(std::vector<std::uint8_t>(10, 1)));
    std::string message = panic_text_of([&] { (void)fill_region(t, r, PadValue::zero()); });
    EXPECT_NE(message.find("reaches outside a slice of 10 elements"), std::string::npos) << message;
    // Elements 6 and 8 of the first region are valid, yet they too must still be 1: the whole
    // region is checked before the first write.
    EXPECT_EQ(bytes_of(t.buffer), std::vector<std::uint8_t>(10, 1));
  }
}

// ---- Copy ----

std::vector<std::uint16_t> iota16(std::size_t n, std::uint16_t from) {
  std::vector<std::uint16_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint16_t>(from + i);
  return v;
}

TEST(CopyRegion, PairsElementsInRowMajorOrder) {
  const std::vector<StridedShape>& regions = regions_in_24();
  for (const StridedShape& from : regions) {
    for (const StridedShape& to : regions) {
      // Source values run from 100 to 123 and target values from 0 to 23, so every copied element
      // can be told from an untouched one and traced to its origin.
      const TensorLike source = make_tensor(ElementType(ElementKind::RawInt16), UnlabeledShape{{24}}, buffer_of(iota16(24, 100)));
      TensorLike target = make_tensor(ElementType(ElementKind::RawInt16), UnlabeledShape{{24}}, buffer_of(iota16(24, 0)));
      ASSERT_TRUE(copy_region(source, from, target, to).has_value());

      std::vector<std::uint16_t> expected = iota16(24, 0);
      std::vector<std::int64_t> read = reference_offsets(from);
      std::vector<std::int64_t> write = reference_offsets(to);
      // The k-th element read goes to the k-th element written, up to the shorter list; an empty
      // region on either side leaves the target as it was. Going in order matters where the target
      // names an element twice, since the later pair wins: with target offsets 20, 19, 18, 21, 20,
      // 19, element 20 ends up with the fifth value read.
      for (std::size_t k = 0; k < std::min(read.size(), write.size()); ++k) {
        expected[static_cast<std::size_t>(write[k])] = static_cast<std::uint16_t>(100 + read[k]);
      }
      EXPECT_EQ(values_of<std::uint16_t>(target.buffer), expected) << to_string(from) << " -> " << to_string(to);
      EXPECT_EQ(values_of<std::uint16_t>(source.buffer), iota16(24, 100));
    }
  }
}

TEST(CopyRegion, RunsOfDifferentLengths) {
  // Innermost sizes 4 and 6, both of stride 1: copied in runs of 2 with the same pairing.
  const TensorLike source = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{12}},
                                        Buffer::from_vec(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  TensorLike target = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{12}},
                                  Buffer::from_vec(std::vector<std::uint8_t>(12, 0xEE)));
  // Source rows end after 4 and 8 elements and the target row after 6. Two is the largest length
  // that divides both 4 and 6, so no piece crosses the end of a row on either side.
  ASSERT_TRUE(copy_region(source, region({{3, 4}, {4, 1}}, 0), target, region({{2, 6}, {6, 1}}, 0)).has_value());
  EXPECT_EQ(bytes_of(target.buffer), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));

  // Six into four, and four into six: the shorter region decides.
  target = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{12}}, Buffer::from_vec(std::vector<std::uint8_t>(12, 0xEE)));
  ASSERT_TRUE(copy_region(source, region({{6, 1}}, 0), target, region({{4, 1}}, 8)).has_value());
  EXPECT_EQ(bytes_of(target.buffer), (std::vector<std::uint8_t>{0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0, 1, 2, 3}));
  // The target is not reset, so the 0, 1, 2, 3 from the previous copy must survive at the end.
  ASSERT_TRUE(copy_region(source, region({{4, 1}}, 4), target, region({{6, 1}}, 0)).has_value());
  EXPECT_EQ(bytes_of(target.buffer), (std::vector<std::uint8_t>{4, 5, 6, 7, 0xEE, 0xEE, 0xEE, 0xEE, 0, 1, 2, 3}));
}

TEST(CopyRegion, WithinOneTensorReadsTheOldValues) {
  TensorLike t = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{6}},
                             Buffer::from_vec(std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
  // Elements 0 to 4 move up by one within the same buffer. Copying one at a time from the front
  // would read values already overwritten and spread the first 0 over everything.
  ASSERT_TRUE(copy_region(t, region({{5, 1}}, 0), t, region({{5, 1}}, 1)).has_value());
  EXPECT_EQ(bytes_of(t.buffer), (std::vector<std::uint8_t>{0, 0, 1, 2, 3, 4}));
}

TEST(CopyRegion, RefusesDifferentElementTypes) {
  TensorLike a = make_tensor(quantized(ElementKind::Uint8, 1, {}, {-1, 1}), UnlabeledShape{{2}}, Buffer::allocate(2));
  // Same kind and same storage size as a, but another quantization range, which is enough to count
  // as a different element type.
  TensorLike b = make_tensor(quantized(ElementKind::Uint8, 1, {}, {-2, 2}), UnlabeledShape{{2}}, Buffer::allocate(2));
  EXPECT_EQ(copy_region(a, region({{2, 1}}, 0), b, region({{2, 1}}, 0)).error().message(),
            "element types of source and destination should be same");
  TensorLike c = make_tensor(ElementType(ElementKind::RawInt8), UnlabeledShape{{2}}, Buffer::allocate(2));
  EXPECT_TRUE(copy_region(a, region({{2, 1}}, 0), c, region({{2, 1}}, 0)).is_error());
}

TEST(CopyRegion, PackedDataKeepsItsTypeAndQuantisation) {
  const ElementType int4 = quantized(ElementKind::Int4, 1, {}, {-8, 7});
  for (const ElementType& type : {ElementType(ElementKind::RawInt4), int4}) {
    const TensorLike source = make_tensor(type, UnlabeledShape{{4}}, Buffer::from_vec(std::vector<std::uint8_t>{0x21, 0xF3}));
    TensorLike target = make_tensor(type, UnlabeledShape{{5}}, Buffer::from_vec(std::vector<std::uint8_t>{0, 0, 0}));
    ASSERT_TRUE(copy_region(source, region({{2, -1}}, 3), target, region({{2, 2}}, 2)).has_value());
    EXPECT_EQ(target.element_type, type);
    // The source bytes 0x21 and 0xF3 hold 1, 2, 3, -1. Reading backwards from element 3 gives -1
    // then 3, which land in elements 2 and 4, the low halves of the second and third bytes.
    EXPECT_EQ(bytes_of(target.buffer), (std::vector<std::uint8_t>{0x00, 0x0F, 0x03}));  // 0 0 -1 0 3
    EXPECT_EQ(bytes_of(source.buffer), (std::vector<std::uint8_t>{0x21, 0xF3}));
  }
}

TEST(CopyRegion, PairedElementsOutsideEitherBufferStopBeforeWriting) {
  const std::int64_t max = std::numeric_limits<std::int64_t>::max();
  struct Case {
    StridedShape from;
    StridedShape to;
  };
  // In turn: the source runs 7 to 10, the target runs 2 down to -1, the second source element lies
  // far past the end, and the target names 0, 5 and 10. The other region of each pair is within
  // its 10 elements, so either side alone must stop the copy.
  for (const Case& c : {Case{region({{4, 1}}, 7), region({{4, 1}}, 0)}, Case{region({{4, 1}}, 0), region({{4, -1}}, 2)},
                        Case{region({{2, max}}, 0), region({{2, 1}}, 0)}, Case{region({{3, 1}}, 0), region({{3, 5}}, 0)}}) {
    const TensorLike source = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{10}},
                                          Buffer::from_vec(std::vector<std::uint8_t>(10, 1)));
    TensorLike target = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{10}},
                                    Buffer::from_vec(std::vector<std::uint8_t>(10, 0)));
    EXPECT_NE(panic_text_of([&] { (void)copy_region(source, c.from, target, c.to); }), "no panic");
    EXPECT_EQ(bytes_of(target.buffer), std::vector<std::uint8_t>(10, 0));
  }
  // Elements past the shorter region are never visited, so they may lie anywhere.
  const TensorLike source = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{4}},
                                        Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3, 4}));
  TensorLike target = make_tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{4}}, Buffer::from_vec(std::vector<std::uint8_t>(4, 0)));
  // The target region names 0, 3 and 6, and 6 is outside four elements, but two source elements
  // make only two pairs: 1 goes to element 0 and 2 to element 3.
  ASSERT_TRUE(copy_region(source, region({{2, 1}}, 0), target, region({{3, 3}}, 0)).has_value());
  EXPECT_EQ(bytes_of(target.buffer), (std::vector<std::uint8_t>{1, 0, 0, 2}));
}

}  // namespace
}  // namespace npu::ir_common
