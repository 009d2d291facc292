// Projection of stream multi-shapes onto memory multi-shapes and its record steps.

#include <gtest/gtest.h>

#include "ir_common/multi_shape/projection.h"
#include "ir_common/multi_shape/projection_records.h"
#include "tests/ir_common/multi_shape/class_fixtures.h"

namespace npu::ir_common {
namespace {

using namespace testing;
using C = AxisClass;

AccessInfo record(std::optional<const char*> label, std::uint64_t stride, std::uint64_t offset,
                  std::uint64_t lpad, std::uint64_t valid, std::uint64_t rpad,
                  std::uint64_t class_stride, AxisClass axis_class = C::InSlice) {
  AccessInfo r;
  if (label) r.orig_axis = AxisTagLabel(*label);
  r.stride = stride;
  r.offset = offset;
  r.lpad = lpad;
  r.valid_size = valid;
  r.rpad = rpad;
  r.axis_class_stride = class_stride;
  r.axis_class = axis_class;
  return r;
}

TagSizeStride axis(const char* label, std::uint64_t tag_stride, std::uint64_t size, std::int64_t stride) {
  return TagSizeStride{AxisTag::label_stride(label, tag_stride), size, stride};
}

base::Result<StridedShape> self_projection(const MultiShape& shape) {
  return project(shape, shape, ProjectionOptions::from_shapes(shape, shape, false, 1, false, false));
}

TEST(FindDummyRoom, SplitsPaddingIntoRoomForTheAxis) {
  // Room for an axis of extent 2 in 12 padding positions behind 4 valid ones.
  std::vector<AccessInfo> ram{record(std::nullopt, 1, 0, 0, 4, 12, 1)};
  EXPECT_EQ(*find_dummy_room(ram, 2, 8, 1, std::nullopt, std::nullopt), 8u);
  ASSERT_EQ(ram.size(), 2u);
  EXPECT_EQ(ram[1].rpad, 0u);
  EXPECT_EQ(ram[1].valid_size, 4u);
  EXPECT_EQ(ram[0], record(std::nullopt, 1, 0, 0, 1, 1, 4));

  std::vector<AccessInfo> unit{record(std::nullopt, 1, 0, 0, 4, 12, 1)};
  EXPECT_EQ(*find_dummy_room(unit, 2, 1, 1, std::nullopt, std::nullopt), 4u);
  ASSERT_EQ(unit.size(), 2u);
  EXPECT_EQ(unit[0], record(std::nullopt, 1, 0, 0, 1, 1, 8));
  EXPECT_EQ(unit[1].rpad, 0u);
}

TEST(FindDummyRoom, CandidatesAndRefusals) {
  // Too little padding, the wrong side of the boundary, or the wrong class: no room.
  std::vector<AccessInfo> ram{record("A", 1, 0, 0, 4, 3, 1), record(std::nullopt, 1, 0, 0, 4, 12, 1, C::Cluster)};
  const std::vector<AccessInfo> before = ram;
  EXPECT_EQ(error_text(find_dummy_room(ram, 2, 8, 1, C::InSlice, std::nullopt)), "failed to find dummy(2)");
  EXPECT_EQ(error_text(find_dummy_room(ram, 2, 128, 64, std::nullopt, std::nullopt)), "failed to find dummy(2)");
  EXPECT_EQ(ram, before);
  EXPECT_EQ(*find_dummy_room(ram, 2, 8, 1, std::nullopt, std::nullopt), 8u);
  EXPECT_EQ(ram[1].axis_class, C::Cluster);

  // Among several candidates, a stride of 1 takes the first, records of the requested dummy
  // name counting first; another stride the one whose padding repeats its data closest to
  // extent - 1 times.
  AccessInfo named = record(std::nullopt, 1, 0, 0, 2, 14, 1);
  named.named_dummy_axis = AxisTagLabel("dummy_x");
  const std::vector<AccessInfo> choice{record(std::nullopt, 1, 0, 0, 4, 4, 1), named};
  std::vector<AccessInfo> by_name = choice;
  EXPECT_EQ(*find_dummy_room(by_name, 2, 1, 1, std::nullopt, AxisTagLabel("dummy_x")), 2u);
  ASSERT_EQ(by_name.size(), 3u);
  EXPECT_EQ(by_name[0], choice[0]);
  EXPECT_EQ(by_name[1].named_dummy_axis, named.named_dummy_axis);
  EXPECT_EQ(by_name[1].rpad, 3u);
  EXPECT_EQ(by_name[1].axis_class_stride, 4u);
  EXPECT_EQ(by_name[2].rpad, 0u);
  std::vector<AccessInfo> first = choice;
  EXPECT_EQ(*find_dummy_room(first, 2, 1, 1, std::nullopt, std::nullopt), 4u);
  EXPECT_EQ(first[0].rpad, 0u);
  std::vector<AccessInfo> by_fit{named, choice[0]};
  EXPECT_EQ(*find_dummy_room(by_fit, 2, 8, 1, std::nullopt, AxisTagLabel("dummy_x")), 4u);
  EXPECT_EQ(by_fit[0], named);
  EXPECT_EQ(by_fit[1].rpad, 0u);
}

TEST(ProjectionRecords, RefineSplitsCoveringRecords) {
  std::vector<AccessInfo> ram{record("C", 1, 0, 0, 12, 0, 1)};
  const std::vector<AccessInfo> stream{record("C", 4, 0, 0, 3, 0, 1)};
  refine_access_infos(ram, stream);
  ASSERT_EQ(ram.size(), 2u);
  EXPECT_EQ(ram[0], record("C", 4, 0, 0, 3, 0, 4));
  EXPECT_EQ(ram[1], record("C", 1, 0, 0, 4, 0, 1));
  // Once the stride exists nothing more is split.
  refine_access_infos(ram, stream);
  EXPECT_EQ(ram.size(), 2u);

  // A padded record keeps its padding on the outer part; an offset stays on the inner part.
  std::vector<AccessInfo> padded{record("C", 1, 5, 0, 6, 6, 1)};
  refine_access_infos(padded, stream);
  EXPECT_EQ(padded[0], record("C", 4, 1, 0, 2, 1, 4));
  EXPECT_EQ(padded[1], record("C", 1, 1, 0, 3, 0, 1));
}

TEST(ProjectionRecords, FindCoveringAccess) {
  const std::vector<AccessInfo> records{record("B", 1, 0, 0, 8, 0, 1), record(std::nullopt, 2, 0, 0, 8, 0, 1),
                                        record("C", 2, 0, 0, 8, 0, 1), record("C", 0, 0, 0, 8, 0, 1)};
  EXPECT_EQ(find_covering_access(records, record("C", 4, 0, 0, 1, 0, 1), true), std::nullopt);
  auto found = find_covering_access(records, record("C", 4, 0, 0, 1, 0, 1), false);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->first, 2u);
  // Beyond the record's reach (2 x 8), or not a multiple of its stride: none.
  EXPECT_EQ(find_covering_access(records, record("C", 16, 0, 0, 1, 0, 1), false), std::nullopt);
  EXPECT_EQ(find_covering_access(records, record("C", 3, 0, 0, 1, 0, 1), false), std::nullopt);
  // Without a label only unlabelled records are considered.
  EXPECT_EQ(find_covering_access(records, record(std::nullopt, 4, 0, 0, 1, 0, 1), false)->first, 1u);
}

TEST(ProjectionRecords, RangeChecks) {
  const std::vector<AccessInfo> ram{record("A", 1, 0, 0, 4, 4, 1)};
  const std::vector<AccessInfo> stream{record("A", 1, 2, 0, 4, 0, 1)};
  // Into the padding is allowed for writing only.
  EXPECT_FALSE(check_stream_within_ram(ram, stream, true).is_error());
  EXPECT_EQ(error_text(check_stream_within_ram(ram, stream, false)),
            "info: AccessInfo { orig_axis: Some(AxisTagLabel { inner: \"A\" }), named_dummy_axis: None, "
            "stride: 1, offset: 0, lpad: 0, valid_size: 4, rpad: 4, axis_class_stride: 1, axis_class: "
            "InSlice, sparse_axis: None },\nother_info: AccessInfo { orig_axis: Some(AxisTagLabel { inner: "
            "\"A\" }), named_dummy_axis: None, stride: 1, offset: 2, lpad: 0, valid_size: 4, rpad: 0, "
            "axis_class_stride: 1, axis_class: InSlice, sparse_axis: None }\ninfo.offset(0) <= "
            "other_info.offset(2) && other_info.offset(2) + other_info.valid_size(4) <= info.offset(0) + "
            "info_size(4)");

  AccessList aligned{{record("A", 1, 0, 0, 8, 0, 4)}, 0};
  ASSERT_FALSE(align_ram_offsets(aligned, stream).is_error());
  EXPECT_EQ(aligned.base_offset, 8u);
  EXPECT_EQ(aligned.records[0].offset, 2u);
  EXPECT_EQ(aligned.records[0].valid_size, 6u);
  AccessList ahead{{record("A", 1, 3, 0, 8, 0, 4)}, 0};
  EXPECT_EQ(error_text(align_ram_offsets(ahead, stream)), "info.offset(3) <= other_info.offset(2)");
}

TEST(ProjectionRecords, ProjectStreamRecords) {
  ProjectionOptions options;
  std::vector<AccessInfo> ram{record("A", 1, 0, 0, 2, 0, 8), record("A", 1, 0, 0, 2, 0, 2)};
  const std::vector<AccessInfo> stream{record("A", 1, 0, 0, 2, 0, 1), record("A", 1, 0, 0, 2, 0, 1),
                                       record("A", 1, 0, 0, 2, 0, 1), record(std::nullopt, 1, 0, 0, 3, 1, 4),
                                       record("M", 1, 0, 0, 5, 0, 1)};
  const std::vector<AxisTagLabel> missing{AxisTagLabel("M")};
  auto axes = *project_stream_records(stream, ram, ram_records_with_orig_axis(ram), missing, options);
  // Two records of one label match two memory records in order; the third and the unlabelled
  // one find no room and read as broadcasts.
  EXPECT_EQ(axes, (std::vector<TagSizeStride>{axis("A", 1, 2, 8), axis("A", 1, 2, 2), axis("A", 1, 2, 0),
                                              axis("dummy-InSlice-4", 1, 4, 0), axis("M", 1, 5, 0)}));
  options.exclude_rpad = true;
  EXPECT_EQ((*project_stream_records(std::span(stream).subspan(3, 1), ram, {}, missing, options))[0].size, 3u);
  options.write_projection = true;
  EXPECT_EQ(error_text(project_stream_records(stream, ram, ram_records_with_orig_axis(ram), missing, options)),
            "failed to find dummy(2)");
  EXPECT_EQ(ram_records_with_orig_axis(std::vector<AccessInfo>{record(std::nullopt, 1, 0, 0, 1, 0, 1), ram[1]}),
            (std::vector<AccessInfo>{ram[1]}));
}

TEST(Projection, SelfProjectionIsContiguous) {
  const MultiShape shape = in_slice({plain("A", 2), plain("B", 3), plain("C", 4)});
  EXPECT_EQ(*self_projection(shape),
            (StridedShape{{axis("A", 1, 2, 12), axis("B", 1, 3, 4), axis("C", 1, 4, 1)}, 0}));
  // Two classes: the outer class steps over the inner class's volume; size-1 axes vanish.
  const MultiShape two = shape_of({{C::Partitioning, {plain("P", 2), plain("U", 1)}},
                                   {C::InSlice, {plain("A", 3), plain("B", 5)}}});
  EXPECT_EQ(*self_projection(two),
            (StridedShape{{axis("P", 1, 2, 15), axis("A", 1, 3, 5), axis("B", 1, 5, 1)}, 0}));
}

TEST(Projection, StreamAgainstMemory) {
  // The stream walks C in steps of 4 over a memory axis C of 12: the memory axis is split and
  // the stream axis takes the outer part's stride.
  const MultiShape ram = in_slice({plain("C", 12)});
  EXPECT_EQ(*project_class(ram, in_slice({plain("C", 3, 4), plain("C", 4)}), C::InSlice, 1),
            (StridedShape{{axis("C", 4, 3, 4), axis("C", 1, 4, 1)}, 0}));
  // A label the memory lacks is a broadcast.
  EXPECT_EQ(*project_class(ram, in_slice({plain("N", 2), plain("C", 12)}), C::InSlice, 1),
            (StridedShape{{axis("N", 1, 2, 0), axis("C", 1, 12, 1)}, 0}));
  // A stream starting later along an axis moves the offset by its memory stride.
  const MultiShape memory = in_slice({plain("B", 3), plain("A", 8)});
  EXPECT_EQ(*project_class(memory, in_slice({plain("B", 3), plain("A", 4, 1, 2)}), C::InSlice, 1),
            (StridedShape{{axis("B", 1, 3, 8), axis("A", 1, 4, 1)}, 2}));
  EXPECT_EQ(*project_class(memory, in_slice({plain("B", 2, 1, 1), plain("A", 8)}), C::InSlice, 1),
            (StridedShape{{axis("B", 1, 2, 8), axis("A", 1, 8, 1)}, 8}));
}

TEST(Projection, UnmatchedStreamAxes) {
  // An unlabelled stream axis: no memory padding holds it, so reading broadcasts and writing fails.
  const MultiShape stream = in_slice({from_tag(AxisTag::none(), 2), plain("A", 4)});
  const MultiShape tight = in_slice({plain("A", 4)});
  EXPECT_EQ(*project_class(tight, stream, C::InSlice, 1),
            (StridedShape{{axis("dummy-InSlice-4", 1, 2, 0), axis("A", 1, 4, 1)}, 0}));
  EXPECT_EQ(error_text(project_class_for_write(tight, stream, C::InSlice, 1)), "failed to find dummy(2)");
  // Padding behind the memory axis takes it.
  const MultiShape roomy = in_slice({packed(0, {plain("A", 4)}, 12)});
  EXPECT_EQ(*project_class_for_write(roomy, stream, C::InSlice, 1),
            (StridedShape{{axis("dummy-InSlice-4", 1, 2, 8), axis("A", 1, 4, 1)}, 0}));
}

TEST(Projection, PackedAxes) {
  // A packed stream axis walks the memory axes it packs as one axis: the memory class is
  // packed alike, padding included, before the records are matched.
  const MultiShape ram = in_slice({plain("A", 2), plain("B", 3)});
  const MultiShape stream = in_slice({packed(0, {plain("A", 2), plain("B", 3)}, 0)});
  EXPECT_EQ(*project_class(ram, stream, C::InSlice, 1), (StridedShape{{axis("[A_1,B_1]", 1, 6, 1)}, 0}));
  const MultiShape padded_stream = in_slice({packed(0, {plain("A", 2), plain("B", 3)}, 2)});
  EXPECT_EQ(*project_class(ram, padded_stream, C::InSlice, 1), (StridedShape{{axis("[A_1,B_1]", 1, 8, 1)}, 0}));
  // A packed memory axis gives its packed axes their strides.
  const MultiShape packed_ram = in_slice({packed(0, {plain("A", 2), plain("B", 3)}, 2)});
  EXPECT_EQ(*project_class(packed_ram, ram, C::InSlice, 1),
            (StridedShape{{axis("A", 1, 2, 3), axis("B", 1, 3, 1)}, 0}));
  EXPECT_EQ(*project_class(packed_ram, padded_stream, C::InSlice, 1),
            (StridedShape{{axis("[A_1,B_1]", 1, 8, 1)}, 0}));
}

TEST(Projection, Failures) {
  const MultiShape ram = in_slice({plain("A", 4)});
  EXPECT_EQ(error_text(project_class(ram, in_slice({unslid({{plain("A", 2), 1}, {plain("A", 3), 1}})}), C::InSlice, 1)),
            "is_stream (true) != false (false)");
  // Class stride 4: the stream reaches 13 positions of a class of 4. Reading is fine.
  const MultiShape stream = in_slice({plain("A", 4)});
  EXPECT_EQ(error_text(project_classes(ram, stream, {{C::InSlice, 4}}, {C::InSlice}, true, 1, false)),
            "projection cannot exceed ram_shape for write_projection. ram_volume(4) >= projection_volume(13)\n"
            "ram: [InSlice: [A_1=4]] (0)\nstream: [InSlice: [A_1=4]] (0)\n");
  EXPECT_EQ(*project_classes(ram, stream, {{C::InSlice, 4}}, {C::InSlice}, false, 1, false),
            (StridedShape{{axis("A", 1, 4, 4)}, 0}));
  // A stream whose padding starts before the memory's would need a negative offset.
  EXPECT_EQ(error_text(project_class(ram, in_slice({packed(2, {plain("A", 4)}, 0)}), C::InSlice, 1)),
            "stream base offset (2) exceeds ram base offset (0)\nram: [InSlice: [A_1=4]] (0)\n"
            "stream: [InSlice: [[2+[A_1=4]]=6]] (0)");
  // Normalising first needs the stream classes in the memory too.
  ProjectionOptions unpack;
  unpack.ram_class_strides = {{C::InSlice, 1}};
  unpack.stream_classes = {C::Partitioning};
  unpack.unpack_first = true;
  EXPECT_EQ(error_text(project(ram, shape_of({{C::Partitioning, {plain("A", 4)}}}), unpack)),
            "axis_class Partitioning is not member of shape [InSlice: [A_1=4]] (0)");
  unpack.stream_classes = {C::InSlice};
  EXPECT_EQ(*project(ram, in_slice({packed(0, {plain("A", 4)}, 0)}), unpack), (StridedShape{{axis("A", 1, 4, 1)}, 0}));
}

TEST(Projection, OptionsFromShapes) {
  const MultiShape shape = shape_of({{C::Cluster, {plain("N", 2)}},
                                     {C::Partitioning, {tile("T", 4), plain("P", 2)}},
                                     {C::InSlice, {plain("A", 3)}}});
  ProjectionOptions options = ProjectionOptions::from_shapes(shape, shape, true, 2, true, false);
  EXPECT_EQ(options.stream_classes, (std::vector<AxisClass>{C::Cluster, C::Partitioning, C::InSlice}));
  using Strides = std::vector<std::pair<AxisClass, std::uint64_t>>;
  EXPECT_EQ(options.ram_class_strides, (Strides{{C::Cluster, 24}, {C::Partitioning, 3}, {C::InSlice, 1}}));
  EXPECT_TRUE(options.write_projection && options.exclude_rpad);
  EXPECT_EQ(options.stride_boundary, 2u);
  options = ProjectionOptions::from_shapes(shape, shape, false, 1, false, true);
  EXPECT_EQ(options.ram_class_strides, (Strides{{C::Cluster, 6}, {C::Partitioning, 3}, {C::InSlice, 1}}));
}

}  // namespace
}  // namespace npu::ir_common
