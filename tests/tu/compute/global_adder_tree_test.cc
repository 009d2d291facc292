// The global adder tree: its output shape over contraction, promotion and padding, the refusals
// of its record contents, and its stored and debug forms.
#include "tu/compute/global_adder_tree.h"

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
using ir_common::BufferShape;

// Partitioning X, Y, Z; in-slice A, B, C; tail T aligned 8.
GlobalAdderTree gat_tree() {
  GlobalAdderTree tree;
  // Each axis has its own size from 2 to 8, so a size in an expected shape names the axis it came
  // from. Fields that are not set here keep the record's defaults, and each test fills in only
  // what it needs.
  tree.input_shape = buffer({ax("X", 2), ax("Y", 3), ax("Z", 4)},
                            {ax("A", 5), ax("B", 6), ax("C", 7)}, {ax("T", 8)}, 8);
  tree.element_type = ty(ir_common::ElementKind::RawInt32);
  return tree;
}

// The braces build the one-member aggregate by moving the by-value argument into it. Callers wrap
// the result in another pair of braces to get a PromotionInfo; empty braces stand for no partial
// broadcast.
promotion_info::PartialBroadcast gat_partial(std::vector<std::uint64_t> destinations) {
  return {std::move(destinations)};
}

TEST(GatOutputShape, ContractionPromotionAndPadding) {
  struct Case {
    const char* name;
    // Counts contraction axes from the inner end of X, Y, Z: 2 means Y and Z, and the kept prefix
    // has length s = 3 - 2 = 1. A count above 3 must not wrap round in that subtraction; the case
    // with 5 keeps all three axes and appends the promoted ones.
    std::uint64_t n;
    // Indices into the in-slice axes as they stand in the input, listed in promotion order. They
    // name the axes to add to the partitioning and also decide which ones leave the slice.
    std::vector<std::uint64_t> promoted;
    // When set, each destination is the output position for the promoted axis at the same place in
    // the promoted list. Destination 1 with A promoted overwrites Y and leaves Z alone, giving X,
    // A, Z even though two contraction axes were declared.
    PromotionInfo info;
    // Each entry is a tag and two amounts, both added to the axis size: Y of 3 with 1 and 2
    // becomes 6. Padding alone is enough to make the contraction axes drop out, while with neither
    // padding nor promotion the input comes back whole.
    std::vector<GatOutputPadding> padding;
    BufferShape expected;
  };
  const std::vector<ir_common::TagSize> tail = {ax("T", 8)};
  // Promoted {2, 0} gives X, C, A and leaves B in the slice. Removal from the slice cannot simply
  // follow the list: for {0, 2}, taking A out first would leave [B, C] with nothing at index 2,
  // yet the expected slice is [B]. For {1, 1} the appended axis is B both times, but the second
  // removal at index 1 takes C, so only A stays. With destinations {2, 2}, promoted {1, 0} comes
  // out as A, B because the tie is settled by tag and not by promotion order.
  const Case cases[] = {
      {"nothing promoted or padded keeps the input, contraction axes too",
       2,
       {},
       {},
       {},
       gat_tree().input_shape},
      {"partial broadcast without promotion keeps the input",
       2,
       {},
       {gat_partial({1})},
       {},
       gat_tree().input_shape},
      {"no contraction axes: promoted entries follow every axis",
       0,
       {0},
       {},
       {},
       buffer({ax("X", 2), ax("Y", 3), ax("Z", 4), ax("A", 5)}, {ax("B", 6), ax("C", 7)}, tail, 8)},
      {"promotion replaces the contraction axes in promotion order",
       2,
       {2, 0},
       {},
       {},
       buffer({ax("X", 2), ax("C", 7), ax("A", 5)}, {ax("B", 6)}, tail, 8)},
      {"partial broadcast at s + 1 keeps axis s before the promoted axis",
       2,
       {2},
       {gat_partial({2})},
       {},
       buffer({ax("X", 2), ax("Y", 3), ax("C", 7)}, {ax("A", 5), ax("B", 6)}, tail, 8)},
      {"surplus promoted axes leave the slice and appear nowhere",
       2,
       {0, 2},
       {gat_partial({1})},
       {},
       buffer({ax("X", 2), ax("A", 5), ax("Z", 4)}, {ax("B", 6)}, tail, 8)},
      {"a repeated promoted index appends twice and removes two axes",
       1,
       {1, 1},
       {},
       {},
       buffer({ax("X", 2), ax("Y", 3), ax("B", 6), ax("B", 6)}, {ax("A", 5)}, tail, 8)},
      {"more contraction axes than partitioning axes keep the promotion order",
       5,
       {2, 0},
       {},
       {},
       buffer({ax("X", 2), ax("Y", 3), ax("Z", 4), ax("C", 7), ax("A", 5)}, {ax("B", 6)}, tail, 8)},
      {"equal destinations order by tag",
       1,
       {1, 0},
       {gat_partial({2, 2})},
       {},
       buffer({ax("X", 2), ax("Y", 3), ax("A", 5), ax("B", 6)}, {ax("C", 7)}, tail, 8)},
      {"padding without promotion removes the contraction axes and pads the rest",
       1,
       {},
       {},
       {{AxisTag::labelled("Y"), 1, 2}},
       buffer({ax("X", 2), ax("Y", 6)}, {ax("A", 5), ax("B", 6), ax("C", 7)}, tail, 8)},
  };
  for (const Case& c : cases) {
    // A fresh tree for each case keeps settings from an earlier row out of the next one.
    GlobalAdderTree tree = gat_tree();
    tree.num_contraction_axes = c.n;
    tree.promoted_axes = c.promoted;
    tree.promotion_info = c.info;
    tree.output_padding = c.padding;
    auto output = tree.output_shape();
    // A failed ASSERT leaves the whole test, so the dereference below is reached only with a
    // value. The streamed text is evaluated only on failure, which is why calling error() here
    // does not touch a successful result.
    ASSERT_TRUE(output.has_value()) << c.name << ": " << output.error().message();
    EXPECT_EQ(*output, c.expected) << c.name << ": " << base::debug_string(*output);
  }
}

TEST(GatOutputShape, PaddingWidensTheFirstAxisOfItsTagAndAddsUp) {
  GlobalAdderTree tree = gat_tree();
  // Two axes share the tag X, so a lookup by tag has two candidates. The contraction count stays
  // at its default, and Z is still expected in the output although padding is present.
  tree.input_shape.partitioning_shape.inner = {ax("X", 2), ax("X", 3), ax("Z", 4)};
  // Both entries land on the first X: 2 + 1 + 2 = 5, then 5 + 0 + 4 = 9. The second X keeps its 3,
  // so a repeated tag accumulates and does not move on to the next axis that carries it.
  tree.output_padding = {{AxisTag::labelled("X"), 1, 2}, {AxisTag::labelled("X"), 0, 4}};
  auto output = tree.output_shape();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_EQ(output->partitioning_shape.inner,
            (std::vector<ir_common::TagSize>{ax("X", 9), ax("X", 3), ax("Z", 4)}));
}

TEST(GatOutputShape, RefusesContentsItCannotPlace) {
  struct Case {
    const char* name;
    std::uint64_t n;
    std::vector<std::uint64_t> promoted;
    std::vector<GatOutputPadding> padding;
    // Compared in full, including the axes printed in brackets. Those show the state at the moment
    // of refusal and so pin down the order of the steps.
    std::string message;
  };
  // The second case shows that contraction axes go before padding is applied and that padding runs
  // in list order: Z is already gone and Y has grown from 3 to 4 when the lookup for Z fails. In
  // the last case the first removal at index 2 takes C, and the second finds only [A, B] left. The
  // third case is refused against the full slice, since 3 is one past its last index.
  const Case cases[] = {
      {"a padding tag the partitioning lacks",
       0,
       {},
       {{AxisTag::labelled("Q"), 1, 1}},
       "cannot find padding target axis Q in output partitioning ([X=2, Y=3, Z=4])"},
      {"a padding tag only a removed contraction axis carried",
       1,
       {},
       {{AxisTag::labelled("Y"), 1, 0}, {AxisTag::labelled("Z"), 1, 1}},
       "cannot find padding target axis Z in output partitioning ([X=2, Y=4])"},
      {"a promoted index past the input slice",
       1,
       {3},
       {},
       "promoted axis 3 is past the in-slice axes [A=5, B=6, C=7]"},
      {"a repeated index past the shrinking slice",
       1,
       {2, 2},
       {},
       "promoted axis 2 is past the in-slice axes [A=5, B=6]"},
  };
  for (const Case& c : cases) {
    GlobalAdderTree tree = gat_tree();
    tree.num_contraction_axes = c.n;
    tree.promoted_axes = c.promoted;
    tree.output_padding = c.padding;
    auto output = tree.output_shape();
    ASSERT_TRUE(output.is_error()) << c.name;
    EXPECT_EQ(output.error().message(), c.message) << c.name;
  }
}

// The members are pasted in just before the closing brace, so a non-empty argument has to begin
// with a comma. The required num_contraction_axes and promoted_axes are left to the caller.
std::string gat_stored(const std::string& members) {
  return R"({"input_shape": {"cluster_shape": {"inner": []}, "partitioning_shape": {"inner": []},
             "in_slice_shape": {"inner": []}, "tail_shape": {"inner": []},
             "tail_shape_alignment": 1},
             "element_type": "Float32", "contraction_mode": "GatMax")" +
         members + "}";
}

TEST(GatRead, DefaultsPaddingElementsAndRequiredKeys) {
  auto defaults =
      read_text<GlobalAdderTree>(gat_stored(R"(, "num_contraction_axes": 1, "promoted_axes": [])"));
  ASSERT_TRUE(defaults.has_value()) << base::debug_string(defaults.error());
  EXPECT_EQ(defaults->contraction_mode, GatContractionMode::GatMax);
  EXPECT_TRUE(defaults->output_padding.empty());
  EXPECT_EQ(defaults->promotion_info, PromotionInfo{});
  EXPECT_EQ(defaults->valid_count, GatValidCount{});
  EXPECT_EQ(defaults->context, ExecutionContext::main(false));
  // This holds only if separate calls to random() give equal values, so it can serve as the
  // expected default.
  EXPECT_EQ(defaults->context_id, ContextId::random());

  // Elements after the third are ignored: the 9 leaves no trace in the result. An entry that is
  // too short is refused, as the first error case below shows. The string "None" reads as the tag
  // none().
  auto four = read_text<GlobalAdderTree>(gat_stored(
      R"(, "num_contraction_axes": 1, "promoted_axes": [], "output_padding": [["None", 1, 2, 9]])"));
  ASSERT_TRUE(four.has_value()) << base::debug_string(four.error());
  EXPECT_EQ(four->output_padding, (std::vector<GatOutputPadding>{{AxisTag::none(), 1, 2}}));

  struct Case {
    const char* members;
    const char* error;
  };
  // Reading goes on after a bad field and gathers the faults into one list: the last case reports
  // three fields from a single read. There -1 is out of bounds for an unsigned count, a bare
  // "PartialBroadcast" lacks its content, and the 3 under OriginalShape is not an object.
  const Case cases[] = {
      {R"(, "num_contraction_axes": 1, "promoted_axes": [], "output_padding": [["None", 1]])",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "output_padding", error: InvalidValue("an array of length 3") }] }))"},
      {R"(, "num_contraction_axes": 1)",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "promoted_axes", error: MissingField }] }))"},
      {R"(, "num_contraction_axes": -1, "promoted_axes": [], "promotion_info": "PartialBroadcast", "valid_count": {"OriginalShape": 3})",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "num_contraction_axes", error: OutOfBounds }, NamedFieldError { field: "promotion_info", error: MissingEnumVariantContent }, NamedFieldError { field: "valid_count", error: InvalidValue("object") }] }))"},
  };
  for (const Case& c : cases) {
    auto read = read_text<GlobalAdderTree>(gat_stored(c.members));
    ASSERT_TRUE(read.is_error()) << c.members;
    EXPECT_EQ(base::debug_string(read.error()), c.error);
  }
}

TEST(GatForms, EveryVariantRoundTripsAndPrints) {
  // Together with the plain tree in the loop below, this record covers both states of the optional
  // parts: absent in one, filled in the other. Only storing and printing are exercised, so the
  // field values need not describe a sensible reduction.
  GlobalAdderTree full = gat_tree();
  full.contraction_mode = GatContractionMode::GatAddSat;
  full.num_contraction_axes = 2;
  full.promoted_axes = {1};
  full.output_padding = {{AxisTag::labelled("X"), 1, 0}};
  full.promotion_info = {gat_partial({2})};
  full.valid_count = {gat_valid_count::OriginalShape{{{ax("V", 3)}}}};
  full.context = ExecutionContext::sub();
  full.context_id = ContextId::id(4);
  for (const GlobalAdderTree& tree : {gat_tree(), full}) {
    const std::string text = base::to_json_string(tree);
    auto back = read_text<GlobalAdderTree>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, tree) << text;
  }
  // The variant name becomes the single key of an object, which is the form the reader expects
  // when a variant carries content.
  EXPECT_EQ(base::to_json_string(full.promotion_info),
            R"({"PartialBroadcast":{"destinations":[2]}})");
  // The shape prints as bracketed lists split by bars, with the tail alignment in parentheses. The
  // leading empty list is the part that buffer() does not fill.
  EXPECT_EQ(base::debug_string(full),
            "GlobalAdderTree { input_shape: [] | [X=2, Y=3, Z=4] | [A=5, B=6, C=7] | [T=8](8), "
            "element_type: RawInt32, contraction_mode: GatAddSat, num_contraction_axes: 2, "
            "promoted_axes: [1], output_padding: [(Label { inner: AxisTagLabel { inner: \"X\" } }, "
            "1, 0)], promotion_info: PartialBroadcast { destinations: [2] }, valid_count: "
            "OriginalShape { shape: [V=3] }, context: Sub, "
            "context_id: Id { inner: 4 } }");
}

}  // namespace
}  // namespace npu::tu
