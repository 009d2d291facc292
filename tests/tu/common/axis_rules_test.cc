// The axis selection rules of the tensor-unit blocks.
#include "tu/common/axis_rules.h"

#include <gtest/gtest.h>

#include "base/debug.h"
#include "config/global_config.h"
#include "tests/support/panic_text.h"
#include "tests/tu/common/tu_fixtures.h"

namespace npu::tu {
namespace {

using ir_common::AxisTag;
using ir_common::MultiShapeAxis;
using ir_common::TagSize;

AxisTag rule_tag(const char *label) { return AxisTag::labelled(label); }

config::Config slot_config(std::uint32_t slices, std::uint32_t clusters) {
  config::Config config = tu_fixtures::tu_test_config();
  config.num_slices = slices;
  config.num_clusters = clusters;
  return config;
}

TEST(IndicesBroadcastSizes, ReadsSlotBitsFromTheMostSignificant) {
  struct Case {
    std::uint32_t slices, clusters;
    std::uint64_t bitmap, first, end;
    std::vector<std::uint64_t> expected;
  };
  const Case cases[] = {
      {4, 2, 0b101, 0, 3, {1, 2, 1, 256}},
      {4, 2, 0, 0, 3, {2, 2, 2, 256}},
      {4, 2, 0b100, 0, 3, {1, 2, 2, 256}},
      {4, 2, 0b001, 1, 3, {2, 1, 256}},
      {6, 1, 0b1, 0, 1, {1, 256}},
      {6, 1, 0, 0, 0, {256}},
  };
  for (const Case &c : cases) {
    config::ScopedConfigOverride scope(slot_config(c.slices, c.clusters));
    EXPECT_EQ(indices_broadcast_sizes(c.bitmap, c.first, c.end, 256), c.expected)
        << c.slices << "x" << c.clusters << " bitmap " << c.bitmap;
  }
}

TEST(IndicesBroadcastSizes, APositionPastTheSlotsStops) {
  for (auto [slices, clusters, end] : {std::tuple{6U, 1U, 2U}, std::tuple{4U, 2U, 4U}}) {
    config::ScopedConfigOverride scope(slot_config(slices, clusters));
    EXPECT_EQ(::npu::testing::panic_text_of([&] { indices_broadcast_sizes(0, 0, end, 1); }),
              "assertion failed: position < num_slots");
  }
}

TEST(MatchingAxisPositions, CountsAcrossInSliceAndTail) {
  ir_common::BufferShape first;
  first.partitioning_shape.inner = {{rule_tag("P"), 4}};
  first.in_slice_shape.inner = {{rule_tag("A"), 2}, {rule_tag("B"), 3}};
  first.tail_shape.inner = {{rule_tag("C"), 8}, {rule_tag("D"), 4}};
  ir_common::BufferShape second;
  second.partitioning_shape.inner = {{rule_tag("P"), 4}};
  second.in_slice_shape.inner = {{rule_tag("C"), 8}};
  second.tail_shape.inner = {{rule_tag("B"), 5}, {rule_tag("D"), 4}};
  auto positions = [](const std::vector<ir_common::AxisSelector> &selectors) {
    std::vector<std::uint64_t> out;
    for (const auto &s : selectors) out.push_back(std::get<ir_common::axis_selector::Index>(s.value).n);
    return out;
  };
  // B differs in size; P is no slice axis.
  EXPECT_EQ(positions(matching_axis_positions(first, 0, second)), (std::vector<std::uint64_t>{2, 3}));
  EXPECT_EQ(positions(matching_axis_positions(first, 10, second)),
            (std::vector<std::uint64_t>{12, 13}));
  EXPECT_TRUE(matching_axis_positions(ir_common::BufferShape{}, 0, second).empty());
}

TEST(NonPacketAxes, DropsAxesCarryingThePacketAliasAtAnyDepth) {
  const ir_common::AxisKind orig{ir_common::axis_kind::Orig{}};
  auto plain = [&](const char *label, std::vector<ir_common::AxisAlias> aliases) {
    return MultiShapeAxis::plain(orig, AxisTag::label_stride(label, 1), 0, 2, std::move(aliases));
  };
  const auto packet = ir_common::AxisAlias::inner("fn_packet");
  const auto other = ir_common::AxisAlias::outer("other");
  MultiShapeAxis deep = MultiShapeAxis::pack(ir_common::PaddedAxes{
      0,
      {MultiShapeAxis::pack(ir_common::PaddedAxes{0, {plain("x", {packet})}, 0}), plain("y", {})},
      0});
  const std::vector<MultiShapeAxis> axes = {plain("a", {other}), plain("b", {packet}), deep,
                                           plain("c", {})};
  const std::vector<const MultiShapeAxis *> kept = non_packet_axes(axes);
  EXPECT_EQ(kept, (std::vector<const MultiShapeAxis *>{&axes[0], &axes[3]}));
  EXPECT_TRUE(non_packet_axes({}).empty());
}

TEST(SmallRules, ListsInInputOrder) {
  EXPECT_EQ(unlisted_positions(4, 8, {5, 7, 9}), (std::vector<std::uint64_t>{4, 6}));
  EXPECT_EQ(unlisted_positions(4, 8, {}), (std::vector<std::uint64_t>{4, 5, 6, 7}));
  EXPECT_TRUE(unlisted_positions(3, 3, {}).empty());

  const std::vector<ir_common::TagSizeStride> matched = matched_stride_axes(
      {{4, 8, 2, true}, {3, 4, 9, false}, {2, 1, 5, true}});
  EXPECT_EQ(matched, (std::vector<ir_common::TagSizeStride>{{AxisTag::none(), 2, 8},
                                                           {AxisTag::none(), 5, 1}}));

  std::vector<TagSize> axes = {{rule_tag("A"), 2}, {rule_tag("B"), 3}, {rule_tag("A"), 4}};
  remove_matching_axes(axes, {{rule_tag("A"), 2}, {rule_tag("B"), 5}});
  EXPECT_EQ(axes, (std::vector<TagSize>{{rule_tag("B"), 3}, {rule_tag("A"), 4}}));

  const AxisTag sparse = AxisTag::sparse_label_stride(ir_common::SparseAxis{}, "s", 2);
  EXPECT_EQ(sparse_label_tags({{rule_tag("A"), 1, 1}, {sparse, 2, 1}, {AxisTag::label_stride("L", 2), 2, 1}}),
            (std::vector<AxisTag>{sparse}));
}

TEST(StalePackingKeys, ListsOnlyKeysNoAxisCarries) {
  const ir_common::AxisKind orig{ir_common::axis_kind::Orig{}};
  ir_common::MultiShape shape;
  shape.shape.insert({ir_common::AxisClass::InSlice,
                      {MultiShapeAxis::plain(orig, AxisTag::label_stride("a", 1), 0, 4)}});
  shape.shape.insert({ir_common::AxisClass::Access,
                      {MultiShapeAxis::plain(orig, AxisTag::label_stride("c", 2), 0, 4)}});
  const MultiShapeAxis packed = MultiShapeAxis::plain(orig, AxisTag::label_stride("z", 1), 0, 2);
  for (const AxisTag &key : {AxisTag::label_stride("a", 1), AxisTag::label_stride("b", 1),
                             AxisTag::label_stride("c", 2), AxisTag::label_stride("c", 1)}) {
    shape.packing.map.insert({key, packed});
  }
  EXPECT_EQ(stale_packing_keys(shape),
            (std::vector<AxisTag>{AxisTag::label_stride("b", 1), AxisTag::label_stride("c", 1)}));
  EXPECT_TRUE(stale_packing_keys(ir_common::MultiShape{}).empty());
}

}  // namespace
}  // namespace npu::tu
