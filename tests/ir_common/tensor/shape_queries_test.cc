/*
 * Pins down what the shape queries, layouts, views and conversions return for the different kinds
 * of TensorShape, including the exact text of their failures. Small builders make axes and shapes,
 * which the tests pass to free functions such as sizes, volume, strides and index_of_tag. Failures
 * come in two forms that the tests keep apart: a returned report, read through error().message(),
 * and a panic, whose text panic_text_of captures. Mutating calls such as with_sizes and scale_tail
 * are also checked for leaving the shape as it was when they refuse. The tests share no state, so
 * they can run in any order.
 */
#include "ir_common/multi_shape/convert.h"
#include "ir_common/tensor/shape_queries.h"

#include <gtest/gtest.h>

#include "base/debug.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

TagSize ax(const char* label, std::uint64_t size) { return {AxisTag::labelled(label), size}; }
// The stride is signed, unlike the size, so that tests can build the negative strides which some
// queries refuse.
TagSizeStride sax(const char* label, std::uint64_t size, std::int64_t stride) {
  return {AxisTag::labelled(label), size, stride};
}
TensorShape strided(std::vector<TagSizeStride> axes, std::uint64_t offset = 0) {
  return StridedShape{std::move(axes), offset};
}
// Common labelled fixture. Its row-major strides are 150528, 50176, 224 and 1, and several
// expected messages below contain its printed form, so a change of size here breaks those texts
// too.
TensorShape nchw() {
  return LabeledShape{AxisSizeMap{{Axis::Batch, 1}, {Axis::Channel, 3}, {Axis::Height, 224}, {Axis::Width, 224}}};
}
// The groups are given from outermost to innermost. The alignment counts elements, not bytes, and
// applies to the tail: a tail of 30 with alignment 32 takes up 32 places.
BufferShape buffer(std::vector<TagSize> cluster, std::vector<TagSize> partitioning, std::vector<TagSize> in_slice,
                   std::vector<TagSize> tail, std::uint64_t alignment) {
  return BufferShape{{std::move(cluster)}, {std::move(partitioning)}, {std::move(in_slice)}, {std::move(tail)}, alignment};
}

TEST(ShapeQueries, DisplayAndPrintedJoins) {
  EXPECT_EQ(fmt::format("{}", nchw()), "[1x3x224x224] NxCxHxW");
  // The space between the sizes and the axis letters is printed even when both lists are empty,
  // hence the trailing blank.
  EXPECT_EQ(fmt::format("{}", TensorShape(LabeledShape{})), "[] ");
  EXPECT_EQ(fmt::format("{}", AxisSet{Axis::Batch, Axis::Height, Axis::Width, Axis::Channel}), "[N,H,W,C]");
  EXPECT_EQ(fmt::format("{}", AxisSet{}), "[]");
  // The first bracket is the split part, the next four are the groups of the inner buffer shape,
  // and the number in parentheses is the tail alignment.
  EXPECT_EQ(fmt::format("{}", TensorShape(SplitShape{})), "[] | [] | [] | [] | [](0)");
  EXPECT_EQ(fmt::format("{}", TensorShape(UnlabeledShape{{2, 3}})), "[2, 3]");
}

TEST(ShapeQueries, WrappedScalar) {
  TensorShape s = TensorShape::wrapped_scalar();
  // A wrapped scalar has no axes but still one element, since the product over no sizes is 1. Its
  // size and stride lists are therefore empty while its volume is not 0.
  EXPECT_EQ(ndim(s), 0u);
  EXPECT_EQ(volume(s), 1u);
  EXPECT_TRUE(sizes(s).empty());
  EXPECT_TRUE(padded_sizes(s).empty());
  EXPECT_TRUE(to_sym_sizes(s)->empty());
  // An empty list is accepted because the counts agree, 0 sizes for 0 axes.
  EXPECT_TRUE(with_sizes(s, {}).has_value());
  EXPECT_TRUE(strides(s)->empty());
  EXPECT_EQ(*to_sizes_strides(s), SizesStrides{});
  EXPECT_TRUE(is_contiguous(s));
  // Asking for an axis or for an axis base is a panic here, not a report, so callers must rule out
  // the wrapped scalar before making these two calls.
  EXPECT_EQ(panic_text_of([&] { (void)index(s, 0); }), "WrappedScalarShape does not support index");
  EXPECT_EQ(panic_text_of([&] { (void)to_axes_base(s); }), "not implemented: shape: WrappedScalarShape");
}

TEST(ShapeQueries, WithSizes) {
  TensorShape s = TaggedShape{{ax("W", 4), ax("H", 2), ax("C", 3)}};
  TensorShape before = s;
  const std::uint64_t two[] = {5, 6};
  // The count is compared before anything is written, so a refused call leaves all three sizes
  // untouched, which the comparison with the copy confirms.
  EXPECT_EQ(with_sizes(s, two).error().message(), "invalid new sizes: self.ndim() (3) != sizes.len() (2)");
  EXPECT_EQ(s, before);
  const std::uint64_t three[] = {5, 6, 7};
  // Sizes are replaced by position and the tags stay where they were: W, H, C keep their order and
  // take 5, 6, 7.
  ASSERT_TRUE(with_sizes(s, three).has_value());
  EXPECT_EQ(s, TensorShape(TaggedShape{{ax("W", 5), ax("H", 6), ax("C", 7)}}));

  TensorShape labeled = nchw();
  const std::uint64_t four[] = {2, 4, 8, 16};
  ASSERT_TRUE(with_sizes(labeled, four).has_value());
  EXPECT_EQ(fmt::format("{}", labeled), "[2x4x8x16] NxCxHxW");
  // An undetermined shape knows its rank, 2, but has no sizes to overwrite. Four sizes fail the
  // count check with a report; two sizes pass it and then reach the panic, so a matching count
  // does not make the call valid for this kind.
  TensorShape dynamic = DynamicShape{dynamic_shape::Undetermined{2}};
  EXPECT_EQ(with_sizes(dynamic, four).error().message(), "invalid new sizes: self.ndim() (2) != sizes.len() (4)");
  EXPECT_EQ(panic_text_of([&] { (void)with_sizes(dynamic, two); }), "DynamicShape does not support index_mut");
}

// For strided shapes, volume is the extent in memory counted from position 0: offset + sum of
// (size - 1) * stride + 1. The element count is the plain product of the sizes.
TEST(ShapeQueries, VolumesOfStridedShapes) {
  struct Case {
    TensorShape shape;
    std::uint64_t volume;
    std::uint64_t elements;
  };
  // With strides 16 and 1 the extent is 3*16 + 7*1 + 1 = 56 for 32 elements, the rest being gaps.
  // An offset of 5 on the dense shape gives 5 + 24 + 7 + 1 = 37. A size of 0 makes the volume 0
  // whatever the offset, while no axes at all leaves one element at position 5, so 6.
  const Case cases[] = {
      {strided({sax("W", 4, 8), sax("H", 8, 1)}), 32, 32},
      {strided({sax("W", 4, 16), sax("H", 8, 1)}), 56, 32},
      {strided({sax("W", 4, 8), sax("H", 8, 1)}, 5), 37, 32},
      {strided({sax("W", 0, 8), sax("H", 8, 1)}, 5), 0, 0},
      {strided({}, 5), 6, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(volume(c.shape), c.volume) << fmt::format("{}", c.shape);
    EXPECT_EQ(num_elements(c.shape), c.elements) << fmt::format("{}", c.shape);
  }
}

TEST(ShapeQueries, BufferShapeSizesAndSliceVolume) {
  TensorShape s = buffer({ax("N", 3)}, {ax("P", 2)}, {ax("H", 8)}, {ax("W", 30)}, 32);
  EXPECT_EQ(sizes(s), (std::vector<std::uint64_t>{3, 2, 8, 30}));
  // Padding touches the tail alone, 30 up to 32; the cluster size stays 3 here even though volume
  // below counts it as 4.
  EXPECT_EQ(padded_sizes(s), (std::vector<std::uint64_t>{3, 2, 8, 32}));
  // The slice covers the in-slice and tail groups: 8 * 32 = 256, leaving out cluster and
  // partitioning.
  EXPECT_EQ(in_slice_volume(s), 256u);
  EXPECT_EQ(volume(s), 4u * 2 * 8 * 32);  // cluster size rounded up to a power of two
  // Alignment 0 means no rounding, so the slice is 8 * 30 = 240.
  EXPECT_EQ(in_slice_volume(buffer({}, {}, {ax("H", 8)}, {ax("W", 30)}, 0)), 240u);
  // Without tail axes the tail volume is the empty product 1, which is still rounded up to 32,
  // giving 8 * 32 = 256.
  EXPECT_EQ(in_slice_volume(buffer({}, {}, {ax("H", 8)}, {}, 32)), 256u);
  EXPECT_EQ(in_slice_volume(nchw()), std::nullopt);
  // Strides follow from the padded sizes: 32 for H, 8*32 = 256 for P and 2*256 = 512 for N. The
  // outermost size is in no stride, so rounding the cluster to a power of two does not show here.
  EXPECT_EQ(*strides(s), (std::vector<std::uint64_t>{512, 256, 32, 1}));
  // The sizes stay unpadded while the strides include the padding, so multiplying these sizes does
  // not give the memory extent.
  EXPECT_EQ(*to_sizes_strides(s), (SizesStrides{{3, 2, 8, 30}, {512, 256, 32, 1}, 0}));

  // The index counts across all groups: N and P are 0 and 1, the unit axes A and B are skipped,
  // and C at 4 is the first in-slice axis larger than 1.
  EXPECT_EQ(*slice_major_axis_index(buffer({ax("N", 2)}, {ax("P", 2)}, {ax("A", 1), ax("B", 1), ax("C", 4)}, {ax("W", 8)}, 1)), 4u);
  // With A and W both 1 the answer is 4, the number of axes and one past the last index 3. Callers
  // must not use it as an index unchecked.
  EXPECT_EQ(*slice_major_axis_index(buffer({ax("N", 2)}, {ax("P", 2)}, {ax("A", 1)}, {ax("W", 1)}, 1)), 4u);
  EXPECT_EQ(slice_major_axis_index(nchw()).error().message(),
            "slice_major_axis_index is not supported for this shape: [1x3x224x224] NxCxHxW");
}

// An alignment of 0 rounds nothing wherever a query divides by it; a record's layout beyond 64
// bits is reported by the queries that return reports.
TEST(ShapeQueries, AlignmentZeroAndLayoutsBeyond64Bits) {
  const BufferShape unaligned = buffer({}, {}, {ax("H", 8)}, {ax("W", 30)}, 0);
  EXPECT_EQ(padded_sizes(unaligned), (std::vector<std::uint64_t>{8, 30}));
  // The same 8 by 30 slice with its strides written out: H steps over 30 elements, W over 1.
  const ProjectionShape unaligned_projection{
      {}, {}, {{sax("H", 8, 30)}, 0}, {{sax("W", 30, 1)}, 0}, 0};
  EXPECT_EQ(in_slice_volume(TensorShape(unaligned_projection)), 240u);

  // Powers of two make the limits easy to follow: 2^62 is the largest one whose stride still fits
  // the signed 64-bit field of TagSizeStride, and two factors of 2^40 already give 2^80.
  const std::uint64_t top = std::uint64_t{1} << 62;
  const std::uint64_t wide = std::uint64_t{1} << 40;
  struct Case {
    TensorShape shape;
    bool fits;                // the memory layout and the strided part
    bool padded_strides_fit;  // the row-major strides of the padded sizes
  };
  // In the first row, rounding 2^64 - 1 up to a multiple of 8 passes 64 bits by itself. With H=3,
  // C=2^62 and W=1 the stride of H is 2^62; W=2 doubles it to 2^63. With D=4 it is 2^62 * 4 =
  // 2^64. In the split rows the stride of S is the size of C, 2^62 and then 2^63.
  const Case cases[] = {
      {buffer({}, {}, {ax("C", 4)}, {ax("W", ~std::uint64_t{0})}, 8), false, false},
      {TensorShape(ProjectionShape{{}, {}, {}, {{sax("W", 3, 1)}, 0}, ~std::uint64_t{0}}), false, false},
      // Strides of 2^62 fit; one of 2^63 does not, whatever the volume.
      {buffer({}, {}, {ax("H", 3), ax("C", top)}, {ax("W", 1)}, 1), true, true},
      {buffer({}, {}, {ax("H", 3), ax("C", top)}, {ax("W", 2)}, 1), false, false},
      // An empty outer axis leaves the volume 0, not the strides inside it.
      {buffer({}, {}, {ax("H", 0), ax("C", top), ax("D", 4)}, {ax("W", 1)}, 1), false, false},
      // The memory layout aligns the tail volume (2^40); the padded sizes align the last tail
      // axis up to 2^30, so the in-slice stride of the padded sizes is 2^70.
      {buffer({}, {}, {ax("C", 2)}, {ax("W", wide), ax("X", 1)}, std::uint64_t{1} << 30), true, false},
      {SplitShape{TaggedShape{{ax("S", 2)}}, buffer({}, {}, {ax("C", top)}, {}, 1)}, true, true},
      {SplitShape{TaggedShape{{ax("S", 2)}}, buffer({}, {}, {ax("C", 2 * top)}, {}, 1)}, false, false},
  };
  // Turns success and refusal into one string, so that a row needs a single comparison per query.
  // It is generic because the three queries return different value types.
  const auto text = [](const auto& result) {
    return result.has_value() ? std::string("fits") : result.error().message();
  };
  const auto refusal = [](const TensorShape& shape) {
    return "the layout of " + to_string(shape) + " has a stride or size beyond 64 bits";
  };
  for (const Case& c : cases) {
    const std::string expected = c.fits ? "fits" : refusal(c.shape);
    EXPECT_EQ(text(to_sizes_strides(c.shape)), expected);
    EXPECT_EQ(text(to_axes_base(c.shape)), expected);
    // Strides are not asked of split shapes here, so padded_strides_fit has no effect in the two
    // split rows.
    if (c.shape.get_if<SplitShape>() == nullptr) {
      EXPECT_EQ(text(strides(c.shape)), c.padded_strides_fit ? "fits" : refusal(c.shape));
    }
  }
  // Plain kinds have only padded strides: one of 2^80 is refused, a volume of 2^80 is not.
  const TensorShape wide_strides = UnlabeledShape{{2, wide, wide}};
  EXPECT_EQ(text(strides(wide_strides)), refusal(wide_strides));
  EXPECT_EQ(text(to_sizes_strides(wide_strides)), refusal(wide_strides));
  EXPECT_EQ(text(to_axes_base(wide_strides)), refusal(wide_strides));
  EXPECT_EQ(*strides(UnlabeledShape{{wide, wide}}), (std::vector<std::uint64_t>{wide, 1}));
  // A multi-shape's strides are those of its valid sizes.
  MultiShape multi;
  // Three in-slice axes of 2, 2^40 and 2^40 put the stride of A at 2^80. The first element has to
  // be spelled std::pair, since the type of the list is deduced from it and the other braces
  // merely convert to it.
  for (const auto& [label, size] : {std::pair{"A", std::uint64_t{2}}, {"B", wide}, {"C", wide}}) {
    multi.shape[AxisClass::InSlice].push_back(
        MultiShapeAxis::plain(AxisKind{axis_kind::Orig{}}, AxisTag::labelled(label), 0, size));
  }
  EXPECT_EQ(text(strides(TensorShape(multi))), refusal(TensorShape(multi)));
}

TEST(ShapeQueries, ByteSizes) {
  TensorShape five = UnlabeledShape{{5}};
  // Bits are summed over the whole tensor before rounding up to bytes: 5 * 4 = 20 bits, so 3 bytes
  // rather than 5.
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::RawInt4)), 3u);
  EXPECT_EQ(size_in_bytes(five, ElementType(ElementKind::Float32)), 20u);
  // The memory size does not follow the number in the kind's name. Five RawInt5 elements would
  // need 25 bits, or 4 bytes, at 5 bits each; the 3 bytes match 4 bits each, and the 5 bytes for
  // RawInt9 match 8 bits each.
  EXPECT_EQ(memory_size_in_bytes(five, ElementType(ElementKind::RawInt5)), 3u);
  EXPECT_EQ(memory_size_in_bytes(five, ElementType(ElementKind::RawInt9)), 5u);
  // The other size query has no answer for RawInt9 and panics, so the two functions are not
  // interchangeable.
  EXPECT_NE(panic_text_of([&] { (void)size_in_bytes(five, ElementType(ElementKind::RawInt9)); }), "no panic");
}

TEST(ShapeQueries, IndexOfTag) {
  TensorShape unlabeled = UnlabeledShape{{2, 3, 4}};
  // Unlabelled axes are looked up by position written as a decimal label. A number past the end
  // and a label that is no number give different reports.
  EXPECT_EQ(*index_of_tag(unlabeled, AxisTag::labelled("1")), 1);
  EXPECT_EQ(index_of_tag(unlabeled, AxisTag::labelled("3")).error().message(), "3 out of bounds for [2, 3, 4]");
  EXPECT_EQ(index_of_tag(unlabeled, AxisTag::labelled("x")).error().message(), "x should have a usize label");
  // A dynamic shape refuses the lookup even for position 0, which it does have. Calling rfind from
  // position 0 tests for a prefix, leaving the printed shape after it open.
  EXPECT_EQ(index_of_tag(TensorShape(DynamicShape{dynamic_shape::Determined{{2}}}), AxisTag::labelled("0"))
                .error()
                .message()
                .rfind("indexing by tag not allowed for ", 0),
            0u);
  EXPECT_EQ(*index_of_tag(nchw(), AxisTag::labelled("H")), 2);
  // Two separate failures: Q is not an axis name at all, while Wo parses as a known axis that this
  // shape lacks.
  EXPECT_EQ(index_of_tag(nchw(), AxisTag::labelled("Q")).error().message(), "Invalid axis string: Q");
  EXPECT_EQ(index_of_tag(nchw(), AxisTag::labelled("Wo")).error().message(),
            "WidthOuter does not exist in [1x3x224x224] NxCxHxW.");
  TensorShape tagged = TaggedShape{{ax("W", 4), ax("H", 2)}};
  EXPECT_EQ(*index_of_tag(tagged, AxisTag::labelled("H")), 1);
  EXPECT_EQ(index_of_tag(tagged, AxisTag::labelled("C")).error().message(), "C does not exist in [W=4, H=2]");
  EXPECT_EQ(size_of_tag(tagged, AxisTag::labelled("H")), 2u);
  // For a missing tag the size lookup gives an empty optional, where the index lookup gives a
  // report with a message.
  EXPECT_EQ(size_of_tag(tagged, AxisTag::labelled("C")), std::nullopt);
  // Split shapes count their split axes first.
  SplitShape split{TaggedShape{{ax("S", 2)}}, buffer({}, {}, {ax("H", 3)}, {ax("W", 5)}, 1)};
  // S is 0, H is 1 and W is 2, the same numbering that index uses to find the size 5.
  EXPECT_EQ(*index_of_tag(split, AxisTag::labelled("W")), 2);
  EXPECT_EQ(index(split, 2), 5u);
  EXPECT_EQ(axis_set(tagged).error().message(), "AxisSizeMap cannot be retreived");
  // The reverse of the case above: a tagged shape has no axis set and reports it, while a labelled
  // shape has no tag list and panics.
  EXPECT_EQ(panic_text_of([&] { (void)tags(nchw()); }), "internal error: entered unreachable code");
}

TEST(ShapeQueries, MultiShapeLeafAxes) {
  MultiShape m;
  // A and B are packed into one axis of 2 * 3 = 6 with no padding on either side.
  PaddedAxes packed{0, {MultiShapeAxis::plain(AxisKind{axis_kind::Orig{}}, AxisTag::labelled("A"), 0, 2),
                        MultiShapeAxis::plain(AxisKind{axis_kind::Orig{}}, AxisTag::labelled("B"), 0, 3)}, 0};
  m.shape[AxisClass::InSlice] = {MultiShapeAxis::pack(packed),
                                 MultiShapeAxis::plain(AxisKind{axis_kind::Orig{}}, AxisTag::labelled("C"), 0, 4)};
  TensorShape s = m;
  // Rank and padded sizes count the pack as one axis, so there are two: 6 and 4.
  EXPECT_EQ(ndim(s), 2u);
  EXPECT_EQ(padded_sizes(s), (std::vector<std::uint64_t>{6, 4}));
  EXPECT_EQ(volume(s), 24u);
  EXPECT_EQ(in_slice_volume(s), 24u);
  // Indexing goes by leaf axes instead: A, B, C are 0, 1, 2. The index of C is 2 although ndim is
  // also 2, so ndim must not be used as the bound for these indices.
  EXPECT_EQ(index(s, 1), 3u);
  EXPECT_EQ(*index_of_tag(s, AxisTag::labelled("C")), 2);
  EXPECT_EQ(panic_text_of([&] { (void)index_mut(s, 0); }), "MultiShape does not support index_mut");
  // Labels without strides break the precondition of the self-projection.
  EXPECT_EQ(panic_text_of([&] { (void)to_sizes_strides(s); }), "assertion failed: tag.has_label_stride()");
}

TEST(ShapeLayouts, DenseKinds) {
  TensorShape unlabeled = UnlabeledShape{{2, 3, 4}};
  EXPECT_EQ(*strides(unlabeled), (std::vector<std::uint64_t>{12, 4, 1}));
  EXPECT_EQ(*to_sizes_strides(unlabeled), (SizesStrides{{2, 3, 4}, {12, 4, 1}, 0}));
  AxesBase base = *to_axes_base(unlabeled);
  EXPECT_EQ(base, (AxesBase{{{AxisTag::none(), 2, 12}, {AxisTag::none(), 3, 4}, {AxisTag::none(), 4, 1}}, 0}));
  EXPECT_EQ(*stride(unlabeled, 1), 4u);
  // An axis past the end is not an error: the call succeeds and holds an empty optional.
  EXPECT_EQ(*stride(unlabeled, 3), std::nullopt);
  EXPECT_EQ(to_axes_base(nchw())->axes[1], (TagSizeStride{AxisTag::labelled("C"), 3, 224 * 224}));

  TensorShape contiguous = strided({sax("W", 4, 8), sax("H", 8, 1)});
  EXPECT_TRUE(is_contiguous(contiguous));
  // Contiguous means offset 0, innermost stride 1 and outer strides equal to the product of the
  // sizes inside. The refused shapes break one condition apiece: offset 1, stride 9 where 8 is
  // needed, and innermost stride 2.
  EXPECT_FALSE(is_contiguous(strided({sax("W", 4, 8), sax("H", 8, 1)}, 1)));
  EXPECT_FALSE(is_contiguous(strided({sax("W", 4, 9), sax("H", 8, 1)})));
  EXPECT_FALSE(is_contiguous(strided({sax("W", 4, 2)})));
  EXPECT_EQ(*to_sizes_strides(strided({sax("W", 4, 9), sax("H", 8, 1)}, 3)), (SizesStrides{{4, 8}, {9, 1}, 3}));
  // A negative stride is a panic in strides, although check_strides reports a similar condition as
  // an error.
  EXPECT_EQ(panic_text_of([] { (void)strides(strided({sax("W", 4, 4), sax("H", 8, -1)})); }),
            "Only supports stride >= 0, but got -1");
  EXPECT_EQ(panic_text_of([] { (void)is_contiguous(TensorShape(DynamicShape{})); }).rfind("not implemented: ", 0), 0u);
  // A stride depends on the sizes inside an axis, never on its own, so a lone axis of 7 has stride
  // 1.
  EXPECT_EQ(contiguous_strides(std::vector<std::uint64_t>{7}), (std::vector<std::uint64_t>{1}));
  EXPECT_TRUE(contiguous_strides(std::vector<std::uint64_t>{}).empty());
}

TEST(ShapeViews, KindsAndMessages) {
  TensorShape tagged = TaggedShape{{ax("W", 4)}};
  EXPECT_TRUE(as_labeled(nchw()).has_value());
  // A dynamic shape has its own message for this view, checked apart from the general one that
  // prints the refused shape.
  EXPECT_EQ(as_unlabeled(TensorShape(DynamicShape{})).error().message(), "DynamicShape does not support as_unlabeled");
  EXPECT_EQ(as_unlabeled(tagged).error().message(), "tensor shape([W=4]) should be an unlabeled shape.");
  EXPECT_EQ(as_labeled(tagged).error().message(), "tensor shape([W=4]) should be a labeled shape.");
  EXPECT_EQ(as_strided(tagged).error().message(), "tensor shape([W=4]) should be a strided.");
  EXPECT_EQ(as_buffer(tagged).error().message(), "tensor shape([W=4]) should be a buffer shape.");
  EXPECT_EQ(as_projection(tagged).error().message(), "tensor shape([W=4]) should be a projection.");
  EXPECT_EQ(as_dynamic_strided(tagged).error().message(), "tensor shape([W=4]) should be a dynamic strided.");

  // Unlabelled axes get their position as label, with label stride 1. Labelled axes below keep
  // their letter and get a plain label without a stride.
  EXPECT_EQ(*to_tagged(TensorShape(UnlabeledShape{{2, 3}})),
            (TaggedShape{{{AxisTag::label_stride("0", 1), 2}, {AxisTag::label_stride("1", 1), 3}}}));
  EXPECT_EQ(*to_tagged(TensorShape(LabeledShape{AxisSizeMap{{Axis::Batch, 1}, {Axis::Channel, 3}}})),
            (TaggedShape{{ax("N", 1), ax("C", 3)}}));
  EXPECT_EQ(to_tagged(TensorShape::wrapped_scalar()).error().message(),
            "tensor shape(WrappedScalarShape) can not be converted into tagged shape.");
}

TEST(ShapeKindOps, LabeledShapes) {
  LabeledShape nhgcw{AxisSizeMap{{Axis::Batch, 1}, {Axis::Height, 8}, {Axis::Group, 4}, {Axis::Channel, 16}, {Axis::Width, 8}}};
  // The group axis is folded into the channel axis that follows it, 4 * 16 = 64, and disappears;
  // the other axes keep their order.
  EXPECT_EQ(*into_implicit_groups_shape(nhgcw),
            (LabeledShape{AxisSizeMap{{Axis::Batch, 1}, {Axis::Height, 8}, {Axis::Channel, 64}, {Axis::Width, 8}}}));
  TensorShape shape = nchw();
  // A named local holds the shape because plain refers to the labelled shape inside it for the
  // rest of the test.
  const LabeledShape& plain = *as_labeled(shape).value();
  EXPECT_EQ(*into_implicit_groups_shape(plain), plain);
  // Group stands directly before channel here as well, yet this order is refused, so adjacency
  // alone is not enough for the merge.
  LabeledShape nwgch{AxisSizeMap{{Axis::Batch, 1}, {Axis::Width, 8}, {Axis::Group, 4}, {Axis::Channel, 16}, {Axis::Height, 8}}};
  EXPECT_EQ(into_implicit_groups_shape(nwgch).error().message(),
            fmt::format("{} is not supported into_implicit_groups_shape", base::dbg(nwgch)));

  // One element of padding on each side makes up for the 3x3 kernel: 224 + 2 - 3 + 1 = 224. The
  // batch size is kept and the channel count becomes 8.
  auto out = conv_output_shape(plain, 3, 3, 8, 1, 1, {1, 1, 1, 1}, 1, 1);
  EXPECT_EQ(fmt::format("{}", out->axis_size_map), "[1x8x224x224] NxCxHxW");
  EXPECT_EQ(width(plain).value(), 224u);
  EXPECT_EQ(width(LabeledShape{}).error().message(), "axis W does not exist.");
}

TEST(ShapeKindOps, OriginalForms) {
  auto original = to_original_shape(TensorShape(UnlabeledShape{{2, 3}}));
  EXPECT_EQ(*original, (std::vector<TagSize>{{AxisTag::label_stride("0", 1), 2}, {AxisTag::label_stride("1", 1), 3}}));
  EXPECT_EQ(to_original_strided(nchw())->axes[0].stride, 3 * 224 * 224);
  EXPECT_EQ(to_original_shape(TensorShape::wrapped_scalar()).error().message(),
            "cannot convert into OriginalShape from WrappedScalarShape");
  // Sizes 0 and 1 are both dropped, so an empty axis leaves no trace in the result.
  EXPECT_EQ(without_unit_axes(TaggedShape{{ax("A", 0), ax("B", 1), ax("C", 2)}}), (TaggedShape{{ax("C", 2)}}));
  EXPECT_EQ(check_strides(StridedShape{{sax("W", 2, -1)}, 0}).error().message(), "Negative strides are not supported.");
}

TEST(ShapeKindOps, UnlabeledAndDynamicStrided) {
  UnlabeledShape nchw_sizes{{1, 3, 8, 8}};
  const std::uint64_t kernel[] = {3, 3};
  const std::uint64_t ones[] = {1, 1};
  const std::pair<std::uint64_t, std::uint64_t> pads[] = {{1, 1}, {0, 0}};
  // Height is 8 + 1 + 1 - 3 + 1 = 8 with its padding, width 8 - 3 + 1 = 6 without; the two pads
  // differ so that swapping the axes would show.
  EXPECT_EQ(conv_output_shape(nchw_sizes, kernel, 16, ones, pads, ones), (std::vector<std::uint64_t>{1, 16, 8, 6}));
  const std::pair<std::uint64_t, std::uint64_t> one_pad[] = {{1, 1}};
  // Two spatial axes need two padding pairs; a single pair is a panic, not a report.
  EXPECT_NE(panic_text_of([&] { (void)conv_output_shape(nchw_sizes, kernel, 16, ones, one_pad, ones); }), "no panic");

  DynamicStridedShape dynamic{{{AxisTag::none(), SymExpr::var("s0"), SymExpr::constant(1)},
                               {AxisTag::none(), SymExpr::constant(0), SymExpr::constant(4)}},
                              3};
  // One constant size of 0 settles the symbolic volume whatever s0 is, and the offset 3 is not
  // added. The numeric volume still panics, since it needs static axes throughout.
  EXPECT_EQ(sym_volume(dynamic), SymExpr::constant(0));
  EXPECT_EQ(panic_text_of([&] { (void)volume(dynamic); }), "DynamicStridedShape::volume() is called with non-static axes");
  DynamicStridedShape fixed{{{AxisTag::none(), SymExpr::constant(4), SymExpr::constant(2)}}, 1};
  // The same extent formula as for strided shapes: 1 + 3*2 + 1 = 8.
  EXPECT_EQ(volume(fixed), 8u);
  EXPECT_EQ(sym_volume(fixed), SymExpr::constant(8));
  EXPECT_EQ(to_sym_sizes(TensorShape(fixed))->at(0), SymExpr::constant(4));
  EXPECT_EQ(to_sym_sizes(TensorShape(UnlabeledShape{})).error().message(), "it should be DynamicStridedShape for to_sym_sizes");

  std::vector<TagSizeStride> axes = {sax("A", 1, 1), sax("B", 1, 8), sax("C", 1, 4), sax("D", 1, 8)};
  // Sorts from largest to smallest stride and is expected to keep ties in their given order: B
  // stays before D, both with stride 8.
  sort_axes_by_stride(axes);
  EXPECT_EQ(axes, (std::vector<TagSizeStride>{sax("B", 1, 8), sax("D", 1, 8), sax("C", 1, 4), sax("A", 1, 1)}));
}

TEST(ShapeKindOps, MultiShapeAxisAsTagSize) {
  MultiShapeAxis tile = MultiShapeAxis::plain(AxisKind{axis_kind::Tile{true}}, AxisTag::labelled("W"), 0, 4);
  // A tile axis turns into a broadcast tag and its own label W is lost.
  EXPECT_EQ(to_tag_size(tile, TagSizeSource::ValidSize), (TagSize{AxisTag::broadcast(), 4}));
  MultiShapeAxis dummy = MultiShapeAxis::plain(AxisKind{axis_kind::Dummy{}}, AxisTag::labelled("dummy0"), 0, 4);
  // A dummy axis holds data only at its first position: data size 1, valid size 4.
  EXPECT_EQ(to_tag_size(dummy, TagSizeSource::Size).size, 1u);
  EXPECT_EQ(to_tag_size(dummy, TagSizeSource::Mixed).size, 4u);
  MultiShapeAxis empty = MultiShapeAxis::pack(PaddedAxes{2, {}, 1});  // 2 + one empty block + 1
  // An empty pack has no inner axis to take a tag from, so it becomes a dummy axis.
  EXPECT_EQ(to_tag_size(empty, TagSizeSource::Mixed), (TagSize{AxisTag::dummy(), 4}));
  MultiShapeAxis padded = MultiShapeAxis::pack(
      PaddedAxes{1, {MultiShapeAxis::plain(AxisKind{axis_kind::Orig{}}, AxisTag::label_stride("C", 1), 0, 4)}, 2});
  // Valid size includes the padding, 1 + 4 + 2 = 7. Mixed agrees with Size for this padded axis,
  // whereas for the dummy axis above it took the valid size.
  EXPECT_EQ(to_tag_size(padded, TagSizeSource::ValidSize).size, 7u);
  EXPECT_EQ(to_tag_size(padded, TagSizeSource::Mixed).size, to_tag_size(padded, TagSizeSource::Size).size);
}

TEST(ShapeKindOps, ScaleTail) {
  BufferShape s = buffer({}, {}, {}, {ax("W", 5)}, 8);
  // The flag permits rounding up: 5 / 2 becomes 3, and the alignment shrinks with it, 8 / 2 = 4.
  ASSERT_TRUE(scale_tail(s, 2, true).has_value());
  EXPECT_EQ(s.tail_shape.inner[0].size, 3u);
  EXPECT_EQ(s.tail_shape_alignment, 4u);
  BufferShape before = s;
  EXPECT_EQ(scale_tail(s, 2, false).error().message(), "last_axis.size 3 should be multiple of scale factor 2");
  // The alignment must divide exactly even when rounding is permitted. The size 3 is divisible by
  // 3, so this refusal comes from the alignment 4 alone.
  EXPECT_EQ(scale_tail(s, 3, true).error().message(), "tail_shape_alignment 4 should be multiple of scale factor 3");
  EXPECT_EQ(scale_tail(s, 0, true).error().message(), "scale factor should be positive");
  // None of the three refusals above changed the size or the alignment, so the checks come before
  // the writes.
  EXPECT_EQ(s, before);
  BufferShape no_tail = buffer({}, {}, {}, {}, 4);
  EXPECT_EQ(scale_tail(no_tail, 2, false).error().message(), "tail shape axis should exist to scale down");
}

}  // namespace
}  // namespace npu::ir_common
