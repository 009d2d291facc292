// The vector register files: the indexer's output shape (tile axes, broadcast reads, the tail
// split), the sequencer's agreement over its read indexers, and the readers and forms.
#include "tu/compute/vector_register_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/tu/compute/reduce_fixtures.h"

namespace npu::tu {
namespace {

using namespace reduce_fixtures;
using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::TagSize;

// The worked indexer: projection [(A, 4, 256), (B, 16, 1)] over a source of the two configured
// slices, one tile axis of 2 at index 1, read contiguously.
VectorRegisterFileIndexer vrf_indexer() {
  // The walk is [A=4, B=16], and inserting the tile axis of 2 before position 1 gives [A=4,
  // tile_axis=2, B=16]. The tests below start from this value and edit a field or two, so their
  // expected shapes shift when a number here does.
  VectorRegisterFileIndexer indexer;
  indexer.sequencer.source_shape = buffer({ax("P", 2)}, {ax("S", 64)}, {}, 1);
  indexer.sequencer.element_type = ty(ElementKind::Bfloat16);
  indexer.sequencer.projection = {{axs("A", 4, 256), axs("B", 16, 1)}, 0};
  indexer.sequencer.target_tail_shape_alignment = 1;
  indexer.indexer_module = CorvaneAlu::FxpAdd;
  indexer.tile_axis_size = {{1, 2}};
  return indexer;
}

// These two build the axes that output_shape adds by itself, so the labels have to match the ones
// it uses.
TagSize vrf_tile(std::uint64_t size) { return {AxisTag::labelled("tile_axis"), size}; }
TagSize vrf_broadcast(std::uint64_t size) { return {AxisTag::labelled("broadcast_read"), size}; }

TEST(VrfIndexerOutputShape, TileAxesBroadcastReadsAndTheTailSplit) {
  // output_shape takes no width argument and reads the access width from the configuration, so the
  // override has to stay alive through both loops.
  config::ScopedConfigOverride config(reduce_config(32));
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(VectorRegisterFileIndexer&);
    std::vector<TagSize> in_slice, tail;
  };
  // The tail is the shortest run of trailing axes whose product is a multiple of the width, here
  // 32. For [A=4, tile_axis=2, B=16] the products are 16, then 32, so the tile axis and B form the
  // tail and A stays in the slice. A size of 0 ends the run at once, as 0 is a multiple of 32.
  const Case cases[] = {
      {"the worked example",
       [](VectorRegisterFileIndexer&) {},
       {ax("A", 4)},
       {vrf_tile(2), ax("B", 16)}},
      {"a broadcast read on FxpAdd fills the width alone",
       [](VectorRegisterFileIndexer& i) { i.read_mode = ReadMode::BroadcastRead; },
       {ax("A", 4), vrf_tile(2), ax("B", 16)},
       {vrf_broadcast(32)}},
      {"FpDiv reads the full width",
       [](VectorRegisterFileIndexer& i) {
         // As with FxpAdd, the appended broadcast axis is as long as the width. It fills the tail
         // by itself, and the whole walk stays in the slice.
         i.read_mode = ReadMode::BroadcastRead;
         i.indexer_module = CorvaneAlu::FpDiv;
       },
       {ax("A", 4), vrf_tile(2), ax("B", 16)},
       {vrf_broadcast(32)}},
      {"a tile index past the axes appends its axis",
       [](VectorRegisterFileIndexer& i) {
         // Index 5 lies beyond the two axes of the walk, so the tile axis goes last: [A=4, B=16,
         // tile_axis=2]. The trailing products are then 2 and 32.
         i.tile_axis_size = {{5, 2}};
       },
       {ax("A", 4)},
       {ax("B", 16), vrf_tile(2)}},
      {"tile positions count the walk before any insertion",
       [](VectorRegisterFileIndexer& i) {
         // Both entries name position 0 of the original walk, so they land in list order ahead of
         // A. If the first insertion shifted the count, the 3 would come before the 2. The
         // trailing products are 16 and 64, and the run stops at 64 because a multiple of the
         // width is enough.
         i.tile_axis_size = {{0, 2}, {0, 3}};
       },
       {vrf_tile(2), vrf_tile(3)},
       {ax("A", 4), ax("B", 16)}},
      {"an axis of size 0 fills any width",
       [](VectorRegisterFileIndexer& i) { i.sequencer.projection.axes[1].size = 0; },
       {ax("A", 4), vrf_tile(2)},
       {ax("B", 0)}},
  };
  for (const Case& c : cases) {
    VectorRegisterFileIndexer indexer = vrf_indexer();
    c.edit(indexer);
    auto output = indexer.output_shape();
    ASSERT_TRUE(output.has_value()) << c.name << ": " << output.error().message();
    // The partitioning axis comes through from the source unchanged, and the width becomes the
    // alignment of the tail.
    EXPECT_EQ(*output, buffer({ax("P", 2)}, c.in_slice, c.tail, 32)) << c.name;
  }
  // For these modules the broadcast axis is half the width, 16. That alone is no multiple of 32,
  // so the run takes B=16 as well, reaches 256 and stops, leaving A and the tile axis outside the
  // tail.
  for (CorvaneAlu halving : {CorvaneAlu::FpFma, CorvaneAlu::FpFpu, CorvaneAlu::FpExp,
                             CorvaneAlu::FpMul0, CorvaneAlu::FpMul1}) {
    VectorRegisterFileIndexer indexer = vrf_indexer();
    indexer.read_mode = ReadMode::BroadcastRead;
    indexer.indexer_module = halving;
    EXPECT_EQ(indexer.output_shape().value().tail_shape.inner,
              (std::vector<TagSize>{ax("B", 16), vrf_broadcast(16)}))
        << base::debug_string(halving);
  }
}

TEST(VrfIndexerOutputShape, WidthOneAndRefusals) {
  {
    // At width 1 the empty run already fits, its product being 1, so the tail is empty and the
    // walk stays whole in the slice. The block ends this override before the loop below sets its
    // own widths.
    config::ScopedConfigOverride config(reduce_config(1));
    EXPECT_EQ(vrf_indexer().output_shape().value(),
              buffer({ax("P", 2)}, {ax("A", 4), vrf_tile(2), ax("B", 16)}, {}, 1));
  }
  struct Case {
    const char* name;
    std::uint32_t width;
    void (*edit)(VectorRegisterFileIndexer&);
    std::string message;
  };
  // In the first case [A=3, tile_axis=2, B=16] gives the products 16, 32 and 96, none a multiple
  // of 64. An empty walk has just the product 1, which does not fill 32 either. Width 0 gets a
  // message of its own.
  const Case cases[] = {
      {"no run fills the width", 64,
       [](VectorRegisterFileIndexer& i) { i.sequencer.projection.axes[0].size = 3; },
       "invalid output tail shape"},
      {"an empty walk", 32,
       [](VectorRegisterFileIndexer& i) {
         i.sequencer.projection.axes.clear();
         i.tile_axis_size.clear();
       },
       "invalid output tail shape"},
      {"an access width of 0", 0, [](VectorRegisterFileIndexer&) {}, "ve_max_access_width is 0"},
      {"a source partitioning other than the slices", 32,
       [](VectorRegisterFileIndexer& i) {
         // P=4 does not match the two configured slices. The message is the printed output shape,
         // tail and alignment included, so this refusal comes after the walk has been split.
         i.sequencer.source_shape.partitioning_shape.inner = {ax("P", 4)};
       },
       "[] | [P=4] | [A=4] | [tile_axis=2, B=16](32)"},
  };
  for (const Case& c : cases) {
    config::ScopedConfigOverride config(reduce_config(c.width));
    VectorRegisterFileIndexer indexer = vrf_indexer();
    c.edit(indexer);
    auto output = indexer.output_shape();
    ASSERT_TRUE(output.is_error()) << c.name;
    EXPECT_EQ(output.error().message(), c.message) << c.name;
  }
}

TEST(VrfSequencer, PresentReadIndexersMustAgree) {
  config::ScopedConfigOverride config(reduce_config(32));
  // The write indexer is present, yet all three queries fail: they look at the read indexers and
  // skip the nulls, which leaves nothing to compare.
  VectorRegisterFileSequencer only_nulls{{std::nullopt, std::nullopt}, vrf_indexer()};
  EXPECT_EQ(only_nulls.input_shape().error().message(),
            "assertion failed: !input_shapes.is_empty()");
  EXPECT_EQ(only_nulls.output_shape().error().message(),
            "assertion failed: !output_shapes.is_empty()");
  EXPECT_EQ(only_nulls.element_type().error().message(),
            "assertion failed: !element_types.is_empty()");

  VectorRegisterFileIndexer other_type = vrf_indexer();
  other_type.sequencer.element_type = ty(ElementKind::Float32);
  // The element type has no influence on either shape, so mixing Bfloat16 and Float32 fails
  // element_type alone. The null in between is skipped by the comparisons and by the count.
  const VectorRegisterFileSequencer types{{vrf_indexer(), std::nullopt, other_type}, {}};
  EXPECT_EQ(types.input_shape().value(), vrf_indexer().sequencer.source_shape);
  EXPECT_EQ(types.output_shape().value(), vrf_indexer().output_shape().value());
  EXPECT_EQ(types.element_type().error().message(),
            "assertion failed: element_types.into_iter().all(|x| x == &element_type)");
  EXPECT_EQ(types.present_read_indexers(), 2u);

  VectorRegisterFileIndexer other_walk = vrf_indexer();
  // Each edit serves one query: S=32 makes the source shapes differ, and without the tile axis the
  // tail becomes [A=4, B=16], so the outputs differ too.
  other_walk.sequencer.source_shape.in_slice_shape.inner = {ax("S", 32)};
  other_walk.tile_axis_size.clear();
  const VectorRegisterFileSequencer walks{{vrf_indexer(), other_walk}, {}};
  EXPECT_EQ(walks.input_shape().error().message(),
            "assertion failed: input_shapes.into_iter().all(|x| x == &input_shape)");
  EXPECT_EQ(walks.output_shape().error().message(),
            "assertion failed: output_shapes.into_iter().all(|x| x == output_shape)");

  // Every output is computed before any is compared: a failing indexer is reported first.
  VectorRegisterFileIndexer failing = vrf_indexer();
  // [A=3, B=16] gives the products 16 and 48, neither a multiple of 32. This indexer stands after
  // other_walk, which already disagrees with the first one.
  failing.sequencer.projection.axes[0].size = 3;
  failing.tile_axis_size.clear();
  const VectorRegisterFileSequencer fails{{vrf_indexer(), other_walk, failing}, {}};
  EXPECT_EQ(fails.output_shape().error().message(), "invalid output tail shape");
}

TEST(VrfRead, DefaultsNullsAndRequiredKeys) {
  const std::string sequencer = base::to_json_string(vrf_indexer().sequencer);
  // The module is given in object form, with the variant name as key, and still reads as plain
  // FpExp. The two keys left out take their defaults.
  const std::string indexer =
      R"({"sequencer": )" + sequencer + R"(, "indexer_module": {"FpExp": 1}})";
  auto minimal = read_text<VectorRegisterFileIndexer>(indexer);
  ASSERT_TRUE(minimal.has_value()) << base::debug_string(minimal.error());
  EXPECT_EQ(minimal->indexer_module, CorvaneAlu::FpExp);
  EXPECT_EQ(minimal->read_mode, ReadMode::ContiguousRead);
  EXPECT_TRUE(minimal->tile_axis_size.empty());

  struct Case {
    std::string text;
    const char* error;
  };
  // A key present with null is not treated like an absent one: it is an error for both fields.
  // Failures are reported together, and one inside a list element is nested under the field that
  // holds the list.
  const Case cases[] = {
      {R"({"sequencer": )" + sequencer +
           R"(, "indexer_module": "FxpAdd", "read_mode": null, "tile_axis_size": null})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "read_mode", error: InvalidValue("enum variant") }, NamedFieldError { field: "tile_axis_size", error: InvalidValue("array") }] }))"},
      {R"({"sequencer": )" + sequencer +
           R"(, "indexer_module": "FxpAdd", "tile_axis_size": [{"index": 1}]})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "tile_axis_size", error: NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "size", error: MissingField }] }) }] }))"},
  };
  for (const Case& c : cases) {
    auto read = read_text<VectorRegisterFileIndexer>(c.text);
    ASSERT_TRUE(read.is_error()) << c.text;
    EXPECT_EQ(base::debug_string(read.error()), c.error);
  }

  // write_indexer may be null, but its key has to be there.
  auto missing = read_text<VectorRegisterFileSequencer>(R"({"read_indexer": [null]})");
  ASSERT_TRUE(missing.is_error());
  EXPECT_EQ(
      base::debug_string(missing.error()),
      R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "write_indexer", error: MissingField }] }))");
  auto nulls = read_text<VectorRegisterFileSequencer>(R"({"read_indexer": [null, )" + indexer +
                                                      R"(], "write_indexer": null})");
  ASSERT_TRUE(nulls.has_value()) << base::debug_string(nulls.error());
  EXPECT_EQ(nulls->read_indexer.size(), 2u);
  // A null keeps its place in the list, so the positions of the other read indexers do not shift.
  EXPECT_FALSE(nulls->read_indexer[0].has_value());
  // The null is written out explicitly, which matters because the reader refuses a text without
  // the key. Position 1 is right after the opening brace, so read_indexer is the first key.
  const std::string written = base::to_json_string(*nulls);
  EXPECT_NE(written.find(R"("write_indexer":null)"), std::string::npos) << written;
  EXPECT_EQ(written.find(R"("read_indexer":[null,)"), 1u) << written;
}

TEST(VrfForms, RoundTripsAndPrints) {
  VectorRegisterFileIndexer broadcast = vrf_indexer();
  broadcast.read_mode = ReadMode::BroadcastRead;
  // The two sides differ in read mode and the list holds a null, so a round trip that swapped the
  // sides or dropped the null would not compare equal.
  const VectorRegisterFileSequencer seq{{vrf_indexer(), std::nullopt}, broadcast};
  const std::string text = base::to_json_string(seq);
  auto back = read_text<VectorRegisterFileSequencer>(text);
  ASSERT_TRUE(back.has_value()) << text;
  EXPECT_EQ(*back, seq);
  const TileAxisSize tile{1, 2};
  EXPECT_EQ(base::debug_string(tile), "TileAxisSize { index: 1, size: 2 }");
  const std::string printed = base::debug_string(seq);
  EXPECT_EQ(
      printed.find("VectorRegisterFileSequencer { read_indexer: [Some(VectorRegisterFileIndexer { "
                   "sequencer: Sequencer {"),
      0u)
      << printed;
  EXPECT_NE(printed.find("indexer_module: FxpAdd, read_mode: ContiguousRead, tile_axis_size: "
                         "[TileAxisSize { index: 1, size: 2 }] }), None], write_indexer: "
                         "Some(VectorRegisterFileIndexer {"),
            std::string::npos)
      << printed;
}

}  // namespace
}  // namespace npu::tu
