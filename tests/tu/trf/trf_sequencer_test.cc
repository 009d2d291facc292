// The tensor register-file sequencer: the delivered element type, the
// widened projection, the tail that fills one MAC row, the output shape with
// its MAC-row axes, and the stored and printed forms.
#include "tu/trf/trf_sequencer.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/types/element_type_conversions.h"
#include "tests/support/json_tree.h"
#include "tests/tu/trf/trf_fixtures.h"

namespace npu::tu {
namespace {

using namespace trf_fixtures;
using fetch_fixtures::fx_axis;
using ir_common::ElementKind;
using ir_common::ElementType;

template <class T> std::string trf_seq_outcome(const base::Result<T> &result) {
  return result.has_value() ? base::debug_string(*result)
                            : result.error().message();
}

class TrfSequencerTest : public ::testing::Test {
protected:
  config::ScopedConfigOverride scope_{trf_seq_config()};
};

TEST_F(TrfSequencerTest, OutputElementType) {
  const std::string int4 =
      base::debug_string(ir_common::new_int4(0, 1.0).value());
  const std::string double_int4 =
      base::debug_string(ir_common::new_double_int4(0, 1.0).value());
  struct Case {
    ElementType stored;
    bool widen;
    std::string expected;
  };
  const Case cases[] = {
      {ElementType(ElementKind::Bfloat16), true, "Bfloat16"},
      {ElementType(ElementKind::Float8e5m2), false, "Float8e5m2"},
      {ElementType(ElementKind::RawInt9), true, "RawInt9"},
      {ElementType(ElementKind::RawInt4), false, int4},
      {ElementType(ElementKind::RawInt4), true, "RawInt8"},
      // A quantised input loses its own parameters.
      {ir_common::new_int4(3, 0.5).value(), false, int4},
      {ir_common::new_double_int4(-2, 4.0).value(), false, double_int4},
      {ir_common::new_double_int4(-2, 4.0).value(), true, "RawInt8"},
      {ElementType(ElementKind::Int8), false, "RawInt8"},
      {ElementType(ElementKind::Float32), false,
       "the tensor register-file sequencer cannot deliver Float32 elements"},
      {ElementType(ElementKind::Float16), true,
       "the tensor register-file sequencer cannot deliver Float16 elements"},
  };
  for (const Case &c : cases) {
    TensorRegisterFileSequencer seq =
        trf_seq(ElementKind::RawInt8, {}, c.widen);
    seq.sequencer.element_type = c.stored;
    EXPECT_EQ(trf_seq_outcome(seq.output_element_type()), c.expected)
        << base::debug_string(c.stored) << " widened " << c.widen;
  }
}

TEST_F(TrfSequencerTest, WidenedDoubleInt4DoublesTheWalkAndSplitsBytes) {
  const TensorRegisterFileSequencer widened =
      trf_seq(ElementKind::DoubleInt4,
              {fx_axis("A", 4, 32), fx_axis("B", 16, 1)}, true, {}, 3);
  EXPECT_EQ(trf_seq_outcome(widened.output_projection()),
            "6:[A=4:64, B=16:2, type=2:1]");
  // The "type" axis completes the 32-element MAC row.
  EXPECT_EQ(trf_seq_outcome(widened.output_tail_start()), "1");

  TensorRegisterFileSequencer plain = widened;
  plain.int4_to_int8 = false;
  EXPECT_EQ(trf_seq_outcome(plain.output_projection()), "3:[A=4:32, B=16:1]");
  EXPECT_EQ(trf_seq_outcome(plain.output_tail_start()),
            "invalid output tail shape");
  // Widening applies to DoubleInt4 alone.
  EXPECT_EQ(trf_seq_outcome(trf_seq(ElementKind::RawInt4, {fx_axis("B", 16, 1)},
                                    true, {}, 3)
                                .output_projection()),
            "3:[B=16:1]");

  TensorRegisterFileSequencer overflowing = widened;
  overflowing.sequencer.projection.base = INT64_MAX;
  EXPECT_EQ(trf_seq_outcome(overflowing.output_projection()),
            "the projection base doubled for widened DoubleInt4 data overflows "
            "64 bits");
}

TEST_F(TrfSequencerTest, OutputTailStartFillsOneMacRow) {
  struct Case {
    const char *what;
    TensorRegisterFileSequencer seq;
    std::string expected;
  };
  const Case cases[] = {
      {"an innermost axis of the MAC width",
       trf_seq(ElementKind::RawInt8,
               {fx_axis("A", 4, 32), fx_axis("B", 32, 1)}),
       "1"},
      {"an innermost axis past the MAC width",
       trf_seq(ElementKind::RawInt8,
               {fx_axis("A", 4, 64), fx_axis("B", 64, 1)}),
       "invalid output tail shape"},
      {"two axes to the MAC width",
       trf_seq(ElementKind::RawInt8,
               {fx_axis("A", 2, 32), fx_axis("B", 4, 8), fx_axis("C", 8, 1)}),
       "1"},
      {"unit axes stay outside the fewest",
       trf_seq(ElementKind::RawInt8, {fx_axis("A", 32, 1), fx_axis("B", 1, 1)}),
       "0"},
      {"no axes", trf_seq(ElementKind::RawInt8, {}),
       "invalid output tail shape"},
      {"Int4 rows are twice the width",
       trf_seq(ElementKind::Int4, {fx_axis("A", 2, 32), fx_axis("B", 32, 1)}),
       "0"},
      {"widened Int4 rows are the plain width",
       trf_seq(ElementKind::Int4, {fx_axis("A", 2, 32), fx_axis("B", 32, 1)},
               true),
       "1"},
      {"Bfloat16 rows are half the width",
       trf_seq(ElementKind::Bfloat16,
               {fx_axis("A", 2, 16), fx_axis("B", 16, 1)}),
       "1"},
      {"a stored type outside the table",
       trf_seq(ElementKind::Float32, {fx_axis("B", 32, 1)}),
       "the tensor register-file sequencer cannot deliver Float32 elements"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(trf_seq_outcome(c.seq.output_tail_start()), c.expected) << c.what;
  }
}

TEST_F(TrfSequencerTest, OutputShapeSpreadsMacRowsInTheSlice) {
  const std::vector<ir_common::TagSizeStride> axes = {fx_axis("A", 4, 32),
                                                      fx_axis("B", 32, 1)};
  struct Case {
    const char *what;
    std::vector<ir_common::TagSize> rows;
    std::string expected;
  };
  const Case cases[] = {
      {"no MAC-row axes",
       {},
       "[cluster_dummy_1=2] | [P=4] | [A=4] | [B=32](32)"},
      {"MAC-row axes of one row",
       {trf_row("R", 1), trf_row("S", 1)},
       "[cluster_dummy_1=2] | [P=4] | [A=4] | [B=32](32)"},
      {"MAC-row axes of four rows",
       {trf_row("R", 2), trf_row("S", 2)},
       "[cluster_dummy_1=2] | [P=4] | [A=4, R=2, S=2] | [B=32](32)"},
  };
  for (const Case &c : cases) {
    const TensorRegisterFileSequencer seq =
        trf_seq(ElementKind::RawInt8, axes, false, c.rows);
    EXPECT_EQ(trf_seq_outcome(seq.output_shape()), c.expected) << c.what;
  }
  EXPECT_EQ(trf_seq(ElementKind::RawInt8, axes, false,
                    {trf_row("R", 2), trf_row("S", 2)})
                .mac_rows(),
            4U);
  EXPECT_EQ(trf_seq(ElementKind::RawInt8, axes).mac_rows(), 1U);

  TensorRegisterFileSequencer two_slices = trf_seq(ElementKind::RawInt8, axes);
  two_slices.sequencer.source_shape.partitioning_shape.inner = {
      trf_row("P", 2)};
  // The constructor's error, with the refused shape as its context line.
  const auto refused = two_slices.output_shape();
  ASSERT_TRUE(refused.is_error());
  EXPECT_EQ(
      refused.error().chain().back(),
      "invalid partitioning shape volume: self.partitioning_volume() (2) != "
      "config::global_config().num_slices() (4)");
  EXPECT_EQ(
      trf_seq_outcome(
          trf_seq(ElementKind::RawInt8, {fx_axis("B", 64, 1)}).output_shape()),
      "invalid output tail shape");
}

TEST_F(TrfSequencerTest, StoredFormDefaultsAndRoundTrip) {
  using ::npu::testing::JsonTree;
  const TensorRegisterFileSequencer full = trf_seq(
      ElementKind::Int4, {fx_axis("B", 64, 1)}, true, {trf_row("R", 2)});
  TensorRegisterFileSequencer bypass = full;
  bypass.reg_read_cache_mode = RegReadCacheMode::RegReadCacheBypassMode;
  for (const TensorRegisterFileSequencer &seq : {full, bypass}) {
    const std::string text = base::to_json_string(seq);
    auto read = base::from_value<TensorRegisterFileSequencer>(
        base::parse_json_text(text).value());
    ASSERT_TRUE(read.has_value()) << text << "\n"
                                  << base::debug_string(read.error());
    EXPECT_EQ(*read, seq);
    EXPECT_EQ(base::to_json_string(*read), text);
  }
  EXPECT_TRUE(base::to_json_string(full).ends_with(
      R"("mac_rows_axes":[{"tag":{"Label":{"inner":{"inner":"R"}}},"size":2}],)"
      R"("reg_read_cache_mode":"RegReadCacheRandomMode","int4_to_int8":true})"));

  const JsonTree stored = JsonTree::parse(base::to_json_string(bypass));
  JsonTree sequencer_only;
  sequencer_only["sequencer"] = stored["sequencer"];
  JsonTree nulls = sequencer_only;
  nulls["mac_rows_axes"] = nullptr;
  nulls["reg_read_cache_mode"] = nullptr;
  TensorRegisterFileSequencer defaults = full;
  defaults.mac_rows_axes.clear();
  defaults.int4_to_int8 = false;
  for (const JsonTree &tree : {sequencer_only, nulls}) {
    auto read = base::from_value<TensorRegisterFileSequencer>(
        ::npu::testing::document_of(tree));
    ASSERT_TRUE(read.has_value()) << tree.dump();
    EXPECT_EQ(*read, defaults) << tree.dump();
  }
  JsonTree object_mode = sequencer_only;
  object_mode["reg_read_cache_mode"] = {{"RegReadCacheNormalMode", 0}};
  auto normal = base::from_value<TensorRegisterFileSequencer>(
      ::npu::testing::document_of(object_mode));
  ASSERT_TRUE(normal.has_value());
  EXPECT_EQ(normal->reg_read_cache_mode,
            RegReadCacheMode::RegReadCacheNormalMode);

  JsonTree broken = stored;
  broken.erase("sequencer");
  broken["int4_to_int8"] = 1;
  auto failed = base::from_value<TensorRegisterFileSequencer>(
      ::npu::testing::document_of(broken));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(base::debug_string(failed.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
            "\"sequencer\", error: "
            "MissingField }, NamedFieldError { field: \"int4_to_int8\", error: "
            "InvalidValue(\"bool\") "
            "}] })");
}

TEST_F(TrfSequencerTest, DebugFormPrintsTheComputedShape) {
  const TensorRegisterFileSequencer seq =
      trf_seq(ElementKind::RawInt8, {fx_axis("A", 4, 32), fx_axis("B", 32, 1)},
              false, {trf_row("R", 2)});
  const std::string sequencer = base::debug_string(seq.sequencer);
  EXPECT_EQ(base::debug_string(seq),
            "TensorRegisterFileSequencer { sequencer: " + sequencer +
                ", output_shape: Ok(" +
                base::debug_string(seq.output_shape().value()) +
                "), mac_rows: 2 }");

  TensorRegisterFileSequencer unreadable = seq;
  unreadable.sequencer.element_type = ElementType(ElementKind::Float32);
  EXPECT_EQ(base::debug_string(unreadable),
            "TensorRegisterFileSequencer { sequencer: " +
                base::debug_string(unreadable.sequencer) +
                ", output_shape: Err(the tensor register-file sequencer cannot "
                "deliver Float32 "
                "elements), mac_rows: 2 }");
}

} // namespace
} // namespace npu::tu
