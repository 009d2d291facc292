// Conversions between multi-shapes and the other shape kinds.

#include <gtest/gtest.h>

#include "base/from_value.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;
using C = AxisClass;

// Checks conversions from flat axis lists, tagged shapes, buffer shapes and strided shapes to
// multi-shapes and back. Round-trip tests convert there and back and compare with the start, while
// others compare the printed form, where padding shows as +n inside a pack. Buffer conversions
// depend on the cluster count in the global config, so those tests install a scoped override
// before converting, and it must stay alive until the checks are done.
TagSize ts(AxisTag tag, std::uint64_t size) { return TagSize{std::move(tag), size}; }
// The size comes before the stride, the reverse of how the tag and size are nested: ls("W", 32, 2)
// is stride 2 with size 32.
TagSize ls(const char* label, std::uint64_t size, std::uint64_t stride = 1) {
  return TagSize{AxisTag::label_stride(label, stride), size};
}

config::Config clusters(std::uint32_t num_clusters, std::uint32_t num_slices) {
  config::Config c;
  c.num_clusters = num_clusters;
  c.num_slices = num_slices;
  return c;
}

TEST(MultiShapeConvert, FlatListsBecomeOneClass) {
  // Axes without a label get a generated name that contains their list position, 0 and 2 here,
  // which keeps them distinct within the class.
  const MultiShape m = from_axes({ts(AxisTag::none(), 2), ts(AxisTag::labelled("C"), 3), ts(AxisTag::broadcast(), 4)},
                                 false, C::InSlice);
  EXPECT_EQ(to_string(m), "[InSlice: [<>anonymfrom_tagged_shape(0)_1=2, <>C_1=3, <>#!anonymfrom_tagged_shape(2)_1=4]] (1)");
  // Labels that begin with "dummy" become empty axes marked [], while "dumm" stays ordinary. The
  // dummy tag of size 4 becomes an empty pack of volume 1 with 3 of padding.
  const MultiShape bare = from_axes({ts(AxisTag::label_stride("dummy_pad", 2), 3),
                                     ts(AxisTag::label_stride("dummy", 1), 2),
                                     ts(AxisTag::label_stride("dumm", 1), 5), ts(AxisTag::dummy(), 4)},
                                    true, C::Access);
  EXPECT_EQ(to_string(bare), "[Access: [[]dummy_pad_2=3, []dummy_1=2, dumm_1=5, [[]+3]=4]] (1)");
  EXPECT_EQ(from_tag_size(ts(AxisTag::labelled("W"), 7)), plain("W", 7));
  EXPECT_EQ(from_tag_size(ls("W", 7, 2)), plain("W", 7, 2));
}

TEST(MultiShapeConvert, BufferShapes) {
  // The volumes 3, 3 and 15 all need padding: cluster and partitioning grow to 4, and the tail
  // grows to its alignment of 16 as one pack.
  const BufferShape buffer{TaggedShape{{ls("N", 3)}}, TaggedShape{{ls("P", 3)}}, TaggedShape{{ls("C", 4)}},
                           TaggedShape{{ls("H", 3), ls("W", 5)}}, 16};
  {
    // With a single cluster the Cluster class is dropped altogether, even though the buffer has a
    // cluster axis of 3.
    config::ScopedConfigOverride one(clusters(1, 4));
    EXPECT_EQ(to_string(from_buffer_shape(buffer)), "[Partitioning: [[[P_1=3]+1]=4] | InSlice: [C_1=4, [[H_1=3, W_1=5]+1]=16]] (16)");
  }
  config::ScopedConfigOverride four(clusters(4, 4));
  EXPECT_EQ(to_string(from_buffer_shape(buffer)), "[Cluster: [[[N_1=3]+1]=4] | Partitioning: [[[P_1=3]+1]=4] | InSlice: [C_1=4, [[H_1=3, W_1=5]+1]=16]] (16)");
  BufferShape unaligned = buffer;
  // Alignment 0 means no padding, so the tail axes stay separate instead of being packed.
  unaligned.tail_shape_alignment = 0;
  EXPECT_EQ(to_string(from_buffer_shape(unaligned)), "[Cluster: [[[N_1=3]+1]=4] | Partitioning: [[[P_1=3]+1]=4] | InSlice: [C_1=4, H_1=3, W_1=5]] (0)");
  // 3 * 5 is already a multiple of 15, so nothing is padded and no pack is made. Only the printed
  // alignment differs from the case above.
  unaligned.tail_shape_alignment = 15;
  EXPECT_EQ(to_string(from_buffer_shape(unaligned)), "[Cluster: [[[N_1=3]+1]=4] | Partitioning: [[[P_1=3]+1]=4] | InSlice: [C_1=4, H_1=3, W_1=5]] (15)");
}

TEST(MultiShapeConvert, ABufferShapeFromARecordWhoseTailCannotBeAligned) {
  config::ScopedConfigOverride one(clusters(1, 4));
  // The tail size is 2^64 - 1, so the next multiple of 4 would be 2^64, one more than 64 bits can
  // hold. The record has no cluster_shape, which reads as an empty one.
  auto read = base::from_json_text<TensorShape>(
      R"({"BufferShape":{"inner":{"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},)"
      R"("tail_shape":{"inner":[{"tag":"None","size":18446744073709551615}]},"tail_shape_alignment":4}}})");
  ASSERT_TRUE(read.has_value());
  const BufferShape& buffer = *read->get_if<BufferShape>();
  EXPECT_EQ(try_from_buffer_shape(buffer).error().message(),
            "the aligned tail of the buffer shape [] | [] | [] | [None=18446744073709551615](4) "
            "overflows 64 bits");
  // The general conversion turns the error into nullopt, so the message is available only from
  // try_from_buffer_shape.
  EXPECT_EQ(to_multi_shape(*read), std::nullopt);
  EXPECT_TRUE(try_from_buffer_shape(BufferShape{{}, {}, {}, TaggedShape{{ls("W", 5)}}, 4}).has_value());
}

TEST(MultiShapeConvert, LeafAxes) {
  // The pack is opened and does not count itself, so the leaves are P, A, B and C, numbered across
  // classes.
  const MultiShape m = shape_of({{C::Partitioning, {plain("P", 2)}},
                                 {C::InSlice, {packed(0, {plain("A", 2), plain("B", 3)}, 0), plain("C", 4)}}});
  ASSERT_EQ(leaf_axes(m).size(), 4u);
  EXPECT_EQ(leaf_axis(m, 1), plain("A", 2));
  EXPECT_EQ(leaf_axis(m, 3), plain("C", 4));
  // An explicit class order changes the leaf order: InSlice now comes first and P is last.
  const AxisClass order[] = {C::InSlice, C::Partitioning};
  EXPECT_EQ(*leaf_axes(m, order).back(), plain("P", 2));
  EXPECT_EQ(panic_text([&] { (void)leaf_axis(m, 4); }), "index out of bounds: the len is 4 but the index is 4");
}

BufferShape buffer_of(std::vector<TagSize> cluster, std::vector<TagSize> partitioning,
                      std::vector<TagSize> in_slice_part, std::vector<TagSize> tail, std::uint64_t alignment) {
  return BufferShape{TaggedShape{std::move(cluster)}, TaggedShape{std::move(partitioning)},
                     TaggedShape{std::move(in_slice_part)}, TaggedShape{std::move(tail)}, alignment};
}

TEST(MultiShapeConvert, BufferShapesRoundTrip) {
  // Every case has a cluster volume of 2 and a partitioning volume of 4 to agree with this config.
  // Other volumes would be padded or fail the cluster check on the way back.
  config::ScopedConfigOverride config(clusters(2, 4));
  const BufferShape cases[] = {
      buffer_of({ls("N", 2)}, {ls("P", 4)}, {ls("C", 4)}, {ls("W", 8)}, 8),
      buffer_of({ls("N", 2)}, {ls("P", 2), ls("Q", 2)}, {ls("C", 3), ls("H", 5)}, {ls("W", 16)}, 16),
      // A tail padded to its alignment stays one padded axis in the multi-shape.
      buffer_of({ls("N", 2)}, {ls("P", 4)}, {ls("C", 4)}, {ls("H", 3), ls("W", 5)}, 16),
      buffer_of({ls("N", 2)}, {ls("P", 4)}, {}, {ls("W", 32, 2)}, 32),
      buffer_of({ls("N", 2)}, {ls("P", 4)}, {ts(AxisTag::broadcast(), 2), ls("C", 4), ts(AxisTag::dummy(), 2)},
                {ls("W", 8)}, 8),
      buffer_of({ls("N", 2)}, {ls("P", 4)}, {ls("C", 4), ls("dummy_c", 3)}, {ls("W", 4), ls("V", 2)}, 8),
  };
  for (const BufferShape& buffer : cases) {
    SCOPED_TRACE(to_string(buffer));
    // The bare flag changes how axes are named in the multi-shape, and neither form may lose what
    // the way back needs.
    for (bool bare : {true, false}) {
      const MultiShape m = from_buffer_shape(buffer, bare);
      auto back = buffer_shape_from_multi_shape(m);
      // The assertion ends the test on failure, so the result is not dereferenced when it holds an
      // error.
      ASSERT_FALSE(back.is_error()) << back.error().message();
      EXPECT_EQ(*back, buffer) << to_string(m);
    }
  }
}

TEST(MultiShapeConvert, BufferShapeOfMultiShape) {
  config::ScopedConfigOverride config(clusters(2, 1));
  const MultiShape m = [] {
    // The tail is found from the inside: W=8 fills the alignment of 8, which leaves C=4 as the
    // in-slice part. The absent Partitioning class reads back as an empty shape.
    MultiShape shape = shape_of({{C::Cluster, {plain("N", 2)}}, {C::InSlice, {plain("C", 4), plain("W", 8)}}});
    shape.tail_alignment = 8;
    return shape;
  }();
  EXPECT_EQ(*buffer_shape_from_multi_shape(m), buffer_of({ls("N", 2)}, {}, {ls("C", 4)}, {ls("W", 8)}, 8));
  // The cluster check applies.
  MultiShape four_clusters = m;
  four_clusters.shape[C::Cluster] = {plain("N", 4)};
  EXPECT_EQ(error_text(buffer_shape_from_multi_shape(four_clusters)),
            "self.cluster_shape.power_of_two_aligned_volume() (4) != config::global_config().num_clusters() (2)");
  // Padding that cannot be split off a class axis is an error, not a class with axes missing.
  MultiShape no_data = m;
  // The axis has size 0 with 4 of padding, so there is no data volume from which a padding factor
  // could be derived.
  no_data.shape[C::Partitioning] = {packed(0, {plain("P", 0)}, 4)};
  EXPECT_EQ(error_text(buffer_shape_from_multi_shape(no_data)),
            "cannot split the padding off [[P_1=0]+4]=4: it holds no data");
  // Without an alignment the tail cannot be found.
  MultiShape unaligned = m;
  unaligned.tail_alignment = 0;
  EXPECT_EQ(error_text(buffer_shape_from_multi_shape(unaligned)),
            "tail_alignment of [Cluster: [N_1=2] | InSlice: [C_1=4, W_1=8]] (0) must not be 0 to find its tail");
  // A tail volume that is a multiple of the alignment several times over leaves a dummy axis.
  MultiShape wide = m;
  // W is padded from 8 to 16, twice the alignment. The tail keeps W=8 and the remaining 16 / 8 = 2
  // becomes the dummy axis after C.
  wide.shape[C::InSlice] = {plain("C", 4), packed(0, {plain("W", 8)}, 8)};
  EXPECT_EQ(*buffer_shape_from_multi_shape(wide),
            buffer_of({ls("N", 2)}, {}, {ls("C", 4), ts(AxisTag::dummy(), 2)}, {ls("W", 8)}, 8));
}

TEST(MultiShapeConvert, TaggedShapes) {
  // The empty list is included because it must still produce one class; the way back accepts
  // exactly one.
  const std::vector<TagSize> cases[] = {
      {ls("A", 2), ls("B", 3)},
      {ls("A", 4, 3), ts(AxisTag::broadcast(), 5), ls("B", 6)},
      {ls("dummy_x", 2), ls("C", 4), ts(AxisTag::dummy(), 3)},
      {},
  };
  for (const auto& axes : cases) {
    SCOPED_TRACE(to_string(TaggedShape{axes}));
    for (bool bare : {true, false}) {
      const MultiShape m = from_axes(axes, bare, C::InSlice);
      EXPECT_EQ(*tagged_shape_from_multi_shape(m), TaggedShape{axes}) << to_string(m);
    }
  }
  // Padding on both sides is folded into the size, 1 + 2 + 1 = 4, so this direction does not keep
  // the padding apart.
  EXPECT_EQ(*tagged_shape_from_multi_shape(in_slice({packed(1, {plain("A", 2)}, 1)})),
            (TaggedShape{{ls("A", 4)}}));
  EXPECT_EQ(error_text(tagged_shape_from_multi_shape(
                shape_of({{C::Partitioning, {plain("P", 2)}}, {C::InSlice, {plain("A", 2)}}}))),
            "value.shape.keys().len() (2) != 1 (1)");
}

TEST(MultiShapeConvert, StridedLayouts) {
  const MultiShape memory = in_slice({plain("B", 3), plain("A", 8)});
  EXPECT_EQ(*to_sizes_strides(memory, false), (SizesStrides{{3, 8}, {8, 1}, 0}));
  // A holds 6 elements padded to 8. The flag selects the reported size, 8 or 6, but the stride of
  // B stays 8 either way because the padding still takes up room.
  const MultiShape padded = in_slice({plain("B", 3), packed(0, {plain("A", 6)}, 2)});
  EXPECT_EQ(*to_sizes_strides(padded, false), (SizesStrides{{3, 8}, {8, 1}, 0}));
  EXPECT_EQ(*to_sizes_strides(padded, true), (SizesStrides{{3, 6}, {8, 1}, 0}));
  // The stream covers part of the memory: B starts at 1 and A at 2. With memory strides 8 and 1
  // the start offset is 1 * 8 + 2 = 10, and the sizes are those of the stream.
  const MultiShape stream = in_slice({plain("B", 2, 1, 1), plain("A", 4, 1, 2)});
  EXPECT_EQ(*strided_shape_from_multi_shape_pair(stream, memory),
            (StridedShape{{{AxisTag::label_stride("B", 1), 2, 8}, {AxisTag::label_stride("A", 1), 4, 1}}, 10}));
  // The memory read as a stream runs outside the stream read as a memory.
  EXPECT_NE(error_text(strided_shape_from_multi_shape_pair(memory, stream))
                .find("\ninfo.offset(1) <= other_info.offset(0) && other_info.offset(0) + "
                      "other_info.valid_size(3) <= info.offset(1) + info_size(2)"),
            std::string::npos);
}

TEST(MultiShapeConvert, ShapeQueries) {
  config::ScopedConfigOverride config(clusters(2, 4));
  const BufferShape buffer = buffer_of({ls("N", 2)}, {ls("P", 4)}, {ls("C", 4)}, {ls("H", 3), ls("W", 5)}, 16);
  const TensorShape multi = from_buffer_shape(buffer);
  EXPECT_EQ(to_buffer_shape(multi), buffer);
  EXPECT_EQ(to_buffer_shape(TensorShape(in_slice({plain("C", 4)}))), std::nullopt);  // no cluster
  EXPECT_EQ(to_buffer_shape(TensorShape(TaggedShape{{ls("C", 4)}})), std::nullopt);
  // The tail volume 3 * 5 = 15 is padded by 1 to reach 16. Axes come out in the marked <> form,
  // not the bare one that from_buffer_shape gives by default.
  EXPECT_EQ(to_string(*to_multi_shape(TensorShape(buffer))),
            "[Cluster: [<>N_1=2] | Partitioning: [<>P_1=4] | InSlice: [<>C_1=4, <>[[<>H_1=3, <>W_1=5]+1]=16]] (16)");
  // The stride 9 and offset 3 of the strided shape are dropped; only the tag and size carry over,
  // and the alignment becomes 1.
  EXPECT_EQ(to_string(*to_multi_shape(TensorShape(StridedShape{{{AxisTag::label_stride("C", 1), 4, 9}}, 3}))),
            "[InSlice: [<>C_1=4]] (1)");
  // Even a multi-shape is not returned unchanged: its bare axes gain the <> mark.
  EXPECT_EQ(to_string(*to_multi_shape(multi)),
            "[Cluster: [<>N_1=2] | Partitioning: [<>P_1=4] | InSlice: [<>C_1=4, <>[[<>H_1=3, <>W_1=5]+1]=16]] (16)");
  EXPECT_EQ(to_multi_shape(TensorShape(DynamicShape{})), std::nullopt);
  // The padded tail counts as one axis of 16, so the strides from the inside are 1, 16, 4 * 16 =
  // 64 and 4 * 64 = 256.
  EXPECT_EQ(*to_sizes_strides(multi), (SizesStrides{{2, 4, 4, 16}, {256, 64, 16, 1}, 0}));
  // Here the axes inside the pack are counted one by one: N, P, C, H, W. Position 4 is therefore W
  // with size 5, and H is at 3, unlike the four entries of the strided layout.
  EXPECT_EQ(index(multi, 4), 5u);
  EXPECT_EQ(*index_of_tag(multi, AxisTag::label_stride("H", 1)), 3);
  // Padding is part of the volume: 4 * 16 = 64, not 4 * 15 = 60.
  EXPECT_EQ(in_slice_volume(multi), 64u);
}

}  // namespace
}  // namespace npu::ir_common
