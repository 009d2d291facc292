#include "ir_common/axes/axis.h"

#include <gtest/gtest.h>

namespace npu::ir_common {
namespace {

TEST(AxisTest, FromLabel) {
  std::vector<std::pair<std::string, Axis>> good{
      {"W", Axis::Width},         {"H", Axis::Height},       {"C", Axis::Channel},
      {"N", Axis::Batch},         {"Wo", Axis::WidthOuter},  {"Ho", Axis::HeightOuter},
      {"Co", Axis::ChannelOuter}, {"No", Axis::BatchOuter},  {"Go", Axis::GroupOuter},
      {"G", Axis::GroupOuter},    {"H/o", Axis::HeightOuter}, {"H/i", Axis::Height},
      {"C/o", Axis::ChannelOuter}, {"C/i", Axis::Channel}};
  for (const auto& [text, axis] : good) EXPECT_EQ(axis_from_label(text).value(), axis) << text;
  for (std::string bad : {"g", "Wi", "", "W/o", "G/o", "N/i", " W", "Group"}) {
    auto result = axis_from_label(bad);
    ASSERT_TRUE(result.is_error()) << bad;
    EXPECT_EQ(result.error().message(), "Invalid axis string: " + bad);
  }
  // Every axis but Group reads back from its display form.
  for (std::size_t i = 0; i < kAxisCount; ++i) {
    auto axis = static_cast<Axis>(i);
    auto back = axis_from_label(to_string(axis));
    EXPECT_EQ(back.value(), axis == Axis::Group ? Axis::GroupOuter : axis);
  }
}

TEST(AxisTest, SetsKeepInsertionOrder) {
  AxisSet set{Axis::Batch, Axis::Height, Axis::Batch, Axis::Width};
  EXPECT_EQ(to_string(set), "[N,H,W]");
  EXPECT_EQ(to_string(AxisSet{}), "[]");
  EXPECT_EQ(to_string(AxisSet::NHWC()), "[N,H,W,C]");
  EXPECT_EQ(to_string(AxisSet::NCHW()), "[N,C,H,W]");
  EXPECT_EQ(to_string(AxisSet::NHCW()), "[N,H,C,W]");
  EXPECT_EQ(to_string(AxisSet::NHGCW()), "[N,H,G,C,W]");
  EXPECT_EQ(to_string(AxisSet::NHWGC()), "[N,H,W,G,C]");
  EXPECT_EQ(to_string(AxisSet::NGCHW()), "[N,G,C,H,W]");
  EXPECT_EQ(&AxisSet::NHWC(), &AxisSet::NHWC());
}

TEST(AxisSizeMapTest, DisplayInsertAndLookup) {
  AxisSizeMap map{{Axis::Batch, 1}, {Axis::Channel, 3}, {Axis::Height, 224}, {Axis::Width, 224}};
  EXPECT_EQ(to_string(map), "[1x3x224x224] NxCxHxW");
  EXPECT_EQ(to_string(AxisSizeMap{}), "[] ");
  map.insert(Axis::Channel, 8);  // replaces in place
  EXPECT_EQ(to_string(map), "[1x8x224x224] NxCxHxW");
  EXPECT_EQ(map.get(Axis::Height).value(), 224u);
  EXPECT_EQ(map.get(Axis::Group).error().message(), "axis G does not exist.");
  EXPECT_EQ(map.set(Axis::Group, 2).error().message(),
            "Group does not exist in [1x8x224x224] NxCxHxW.");
  ASSERT_TRUE(map.set(Axis::Width, 7).has_value());
  EXPECT_TRUE(map.remove(Axis::Channel));
  EXPECT_EQ(to_string(map), "[1x224x7] NxHxW");
}

TEST(AxisSizeMapTest, TransposeAndEqualities) {
  AxisSizeMap hw{{Axis::Height, 2}, {Axis::Width, 3}};
  EXPECT_EQ(to_string(hw), "[2x3] HxW");
  AxisSizeMap wh = hw.transposed(AxisSet{Axis::Width, Axis::Height}).value();
  EXPECT_EQ(to_string(wh), "[3x2] WxH");
  EXPECT_NE(hw, wh);
  EXPECT_TRUE(hw.same_entries(wh));
  EXPECT_FALSE(hw.same_entries(AxisSizeMap{{Axis::Height, 2}, {Axis::Width, 4}}));
  EXPECT_FALSE(hw.same_entries(AxisSizeMap{{Axis::Height, 2}}));

  AxisSizeMap copy = hw;
  auto status = copy.transpose(AxisSet{Axis::Batch, Axis::Height, Axis::Width});
  EXPECT_EQ(status.error().message(), "[2x3] HxW cannot be transposed [N,H,W]");
  EXPECT_EQ(copy.transpose(AxisSet{Axis::Batch, Axis::Height}).error().message(),
            "axis N does not exist.");
  EXPECT_EQ(copy, hw);
  ASSERT_TRUE(copy.transpose(AxisSet{Axis::Width, Axis::Height}).has_value());
  EXPECT_EQ(copy, wh);
}

}  // namespace
}  // namespace npu::ir_common
