// The address sequencer: the stream shape, the loop entries in bytes,
// contiguity, and the stored and debug forms, against two clusters of four
// slices.
#include "tu/common/sequencer.h"

#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/json_value.h"
#include "base/json_writer.h"
#include "tests/tu/common/tu_fixtures.h"

namespace npu::tu {
namespace {

using ir_common::AxisSelector;
using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::TagSize;
using ir_common::TagSizeStride;

AxisTag seq_label(const char *label) { return AxisTag::labelled(label); }
TagSizeStride seq_axis(const char *label, std::uint64_t size, std::int64_t stride) {
  return {seq_label(label), size, stride};
}
TagSizeStride seq_untagged(std::uint64_t size, std::int64_t stride) {
  return {AxisTag::none(), size, stride};
}

// [Last, Tag(label)] / [Tag(label)]; the tag is built in place, which keeps
// GCC's flow analysis from a false maybe-uninitialised warning on a tag moved
// through a temporary selector.
std::vector<AxisSelector> tag_selectors(const char *label, bool after_last = false) {
  std::vector<AxisSelector> selectors(after_last ? 2 : 1);
  if (after_last) selectors.front() = AxisSelector::last();
  selectors.back().value.emplace<ir_common::axis_selector::Tag>().tag = seq_label(label);
  return selectors;
}

ir_common::BufferShape seq_source() {
  ir_common::BufferShape shape;
  shape.cluster_shape.inner = {TagSize{seq_label("cl"), 2}};
  shape.partitioning_shape.inner = {TagSize{seq_label("P"), 4}};
  shape.in_slice_shape.inner = {TagSize{seq_label("A"), 4}};
  shape.tail_shape.inner = {TagSize{seq_label("B"), 64}};
  shape.tail_shape_alignment = 8;
  return shape;
}

Sequencer make_sequencer(ElementKind kind, std::vector<TagSizeStride> axes, std::int64_t base,
                         std::uint64_t alignment) {
  return Sequencer{seq_source(), ir_common::ElementType(kind), {std::move(axes), base}, alignment};
}

// Float16 over {A, 4, 64}, {B, 8, 8}, {C, 8, 1}, base 16, alignment 32.
Sequencer worked_example() {
  return make_sequencer(ElementKind::Float16,
                        {seq_axis("A", 4, 64), seq_axis("B", 8, 8), seq_axis("C", 8, 1)}, 16, 32);
}

class SequencerTest : public ::testing::Test {
 protected:
  config::ScopedConfigOverride scoped_{tu_fixtures::tu_test_config()};
};

TEST_F(SequencerTest, WorkedExampleFoldsTheTailIntoOneChunk) {
  const Sequencer s = worked_example();
  auto entries = s.sequencer_entries({}, s.target_tail_shape_alignment);
  ASSERT_TRUE(entries.has_value()) << entries.error().to_string();
  EXPECT_EQ(*entries, (SequencerEntries{{seq_axis("A", 4, 128), seq_untagged(128, 1)}, 32, 2}));
  // A selector naming an outer axis changes nothing.
  EXPECT_EQ(s.sequencer_entries({AxisSelector::index(0)}, 32).value(), *entries);

  auto target = s.target_shape();
  ASSERT_TRUE(target.has_value()) << target.error().to_string();
  EXPECT_EQ(target->cluster_shape, s.source_shape.cluster_shape);
  EXPECT_EQ(target->partitioning_shape, s.source_shape.partitioning_shape);
  EXPECT_EQ(target->in_slice_shape.inner, (std::vector{TagSize{seq_label("A"), 4}}));
  EXPECT_EQ(target->tail_shape.inner,
            (std::vector{TagSize{seq_label("B"), 8}, TagSize{seq_label("C"), 8}}));
  EXPECT_EQ(target->tail_shape_alignment, 32u);
}

struct EntriesCase {
  const char *what;
  Sequencer sequencer;
  std::vector<AxisSelector> selectors;
  std::uint64_t tail_alignment;
  SequencerEntries expected;
};

TEST_F(SequencerTest, ComputesLoopEntriesInBytes) {
  const EntriesCase cases[] = {
      {"innermost stride 2: no tail, a chunk of one alignment",
       make_sequencer(ElementKind::Float16, {seq_axis("A", 4, 16), seq_axis("B", 8, 2)}, 0, 8),
       {},
       8,
       {{seq_axis("A", 4, 32), seq_axis("B", 8, 4), seq_untagged(16, 1)}, 0, 0}},
      {"alignment 1 leaves the innermost axis alone in the tail",
       make_sequencer(ElementKind::RawInt8, {seq_axis("A", 4, 8), seq_axis("B", 8, 1)}, 5, 1),
       {},
       1,
       {{seq_axis("A", 4, 8), seq_untagged(8, 1)}, 5, 1}},
      {"Last keeps the innermost tail axis; the axes outside it merge on their "
       "own",
       make_sequencer(ElementKind::RawInt8,
                      {seq_axis("B", 2, 32), seq_axis("C", 4, 8), seq_axis("D", 8, 1)}, 0, 64),
       {AxisSelector::last()},
       64,
       {{seq_untagged(8, 8), seq_axis("D", 8, 1)}, 0, 1}},
      {"a selected middle axis stays an entry; the last chunk folds two axes",
       make_sequencer(
           ElementKind::Float32,
           {seq_axis("B", 2, 32), seq_axis("C", 4, 8), seq_axis("D", 4, 2), seq_axis("E", 2, 1)}, 4,
           64),
       tag_selectors("C"),
       64,
       {{seq_untagged(2, 128), seq_axis("C", 4, 32), seq_untagged(32, 1)}, 16, 2}},
      {"4-bit: odd strides truncate, 7 elements are 4 bytes",
       make_sequencer(ElementKind::RawInt4, {seq_axis("A", 3, 7), seq_axis("B", 7, 1)}, 3, 7),
       {},
       7,
       {{seq_axis("A", 3, 3), seq_untagged(4, 1)}, 1, 1}},
  };
  for (const EntriesCase &c : cases) {
    auto entries = c.sequencer.sequencer_entries(c.selectors, c.tail_alignment);
    ASSERT_TRUE(entries.has_value()) << c.what << ": " << entries.error().to_string();
    EXPECT_EQ(base::debug_string(*entries), base::debug_string(c.expected)) << c.what;
  }
}

TEST_F(SequencerTest, RefusesRecordsItCannotWalk) {
  struct FailCase {
    const char *what;
    Sequencer sequencer;
    std::vector<AxisSelector> selectors;
    std::uint64_t tail_alignment;
    std::string message;
  };
  const FailCase cases[] = {
      {"End",
       worked_example(),
       {AxisSelector::end()},
       32,
       "sequencer selector 0 names no axis of the tail [B=(size: 8, stride: "
       "8), C=(size: 8, "
       "stride: 1)]"},
      {"a tag no axis carries", worked_example(), tag_selectors("Z", true), 32,
       "sequencer selector 1 names no axis of the projection [A=(size: 4, "
       "stride: 64), "
       "B=(size: 8, stride: 8), C=(size: 8, stride: 1)]"},
      {"alignment 0", worked_example(), {}, 0, "tail alignment must be at least 1"},
      {"no byte size",
       make_sequencer(ElementKind::RawInt5, {seq_axis("A", 4, 1)}, 0, 4),
       {},
       4,
       "element type RawInt5 has no byte size"},
      {"a byte stride beyond 64 bits",
       make_sequencer(ElementKind::Float64,
                      {seq_axis("A", 2, std::int64_t{1} << 62), seq_axis("B", 2, 1)}, 0, 2),
       {},
       2,
       "4611686018427387904 x 64 bits does not fit 64 bits"},
  };
  for (const FailCase &c : cases) {
    auto entries = c.sequencer.sequencer_entries(c.selectors, c.tail_alignment);
    ASSERT_TRUE(entries.is_error()) << c.what;
    EXPECT_EQ(entries.error().message(), c.message) << c.what;
  }
}

TEST_F(SequencerTest, ChecksProjectionContiguity) {
  const std::pair<std::vector<TagSizeStride>, bool> cases[] = {
      {{seq_axis("A", 1, 99), seq_axis("B", 4, 8), seq_axis("C", 8, 1)}, true},
      {{seq_axis("B", 4, 16), seq_axis("C", 8, 1)}, false},
      {{seq_axis("B", 4, 99), seq_axis("A", 1, 99), seq_axis("C", 8, 1)}, false},
      {{seq_axis("C", 8, 3)}, true},
      {{}, true},
  };
  for (const auto &[axes, contiguous] : cases) {
    EXPECT_EQ(make_sequencer(ElementKind::Int8, axes, 0, 1).is_projection_contiguous(), contiguous)
        << base::debug_string(axes);
  }
}

TEST_F(SequencerTest, StoredFormRoundTrips) {
  const Sequencer s = worked_example();
  const std::string text = base::to_json_string(s);
  EXPECT_EQ(text.substr(0, 16), R"({"source_shape":)");
  EXPECT_NE(text.find(R"(,"element_type":"Float16","projection":{"axes":[)"), std::string::npos);
  const std::string end = R"("base":16},"target_tail_shape_alignment":32})";
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = Sequencer::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, s);
}

TEST_F(SequencerTest, ReaderCollectsEveryFieldError) {
  auto document =
      base::parse_json_text(R"({"element_type": "Nope", "projection": {"axes": [], "base": 0},)"
                            R"( "target_tail_shape_alignment": -1})");
  ASSERT_TRUE(document.has_value());
  auto read = Sequencer::from_value(*document);
  ASSERT_TRUE(read.is_error());
  EXPECT_EQ(base::debug_string(read.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
            "\"source_shape\", error: MissingField }, "
            "NamedFieldError { field: \"element_type\", error: UnknownEnumVariant }, "
            "NamedFieldError { field: \"target_tail_shape_alignment\", error: "
            "OutOfBounds }] })");
  auto not_object = base::parse_json_text("[]");
  EXPECT_EQ(base::debug_string(Sequencer::from_value(*not_object).error()),
            "InvalidValue(\"object\")");
}

TEST_F(SequencerTest, DebugFormAddsTheTargetShapeOrItsPlaceholder) {
  const Sequencer s = worked_example();
  EXPECT_EQ(base::debug_string(s),
            "Sequencer { source_shape: [cl=2] | [P=4] | [A=4] | [B=64](8), "
            "element_type: Float16, "
            "target_shape: [cl=2] | [P=4] | [A=4] | [B=8, C=8](32), "
            "target_tail_shape_alignment: "
            "32, projection: 16:[A=4:64, B=8:8, C=8:1] }");

  Sequencer unclustered = s;
  unclustered.source_shape.cluster_shape.inner.clear();
  auto target = unclustered.target_shape();
  ASSERT_TRUE(target.is_error());
  EXPECT_EQ(target.error().chain(),
            (std::vector<std::string>{"[] | [P=4] | [A=4] | [B=8, C=8](32)",
                                      "self.cluster_shape.power_of_two_aligned_volume() (1) != "
                                      "config::global_config().num_clusters() (2)"}));
  const std::string placeholder = "target_shape: <error: [] | [P=4] | [A=4] | [B=8, C=8](32)>,";
  EXPECT_NE(base::debug_string(unclustered).find(placeholder), std::string::npos);
  EXPECT_NE(base::debug_string(unclustered, true).find("    " + placeholder + "\n"),
            std::string::npos);
}

}  // namespace
}  // namespace npu::tu
