// The local vector reduce tree: its output shape, the refusal of a group size of 0, and its
// stored and debug forms.
#include "tu/compute/local_vector_reduce_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/tu/compute/reduce_fixtures.h"

namespace npu::tu {
namespace {

using namespace reduce_fixtures;
using ir_common::AxisTag;

// The worked input: in-slice [(A, 4), (B, 2)], tail [(C, 64)] aligned 64.
LocalVectorReduceTree lv_tree() {
  LocalVectorReduceTree tree;
  tree.input_shape = buffer({ax("P", 2)}, {ax("A", 4), ax("B", 2)}, {ax("C", 64)}, 64);
  // The tag O appears in no expected output shape, so this field shows up only in the stored and
  // debug forms.
  tree.original_shape.inner = {ax("O", 3)};
  tree.element_type = ty(ir_common::ElementKind::RawInt32);
  return tree;
}

TEST(LvOutputShape, WorkedExampleAndRoundingMode) {
  // The output shape depends on the configured access width, so the override has to stay alive
  // until the loop ends. With a width of 32, half the width is 16, the number the expected tails
  // are worked from.
  config::ScopedConfigOverride config(reduce_config(32));
  struct Case {
    const char* name;
    // Unset differs from 0: an unset group_size falls back to half the access width, while 0 is a
    // given value that is refused unless a rounding mode is set.
    std::optional<std::uint64_t> group_size, acc_groups;
    std::optional<FxpShiftRoundingMode> rounding;
    ir_common::BufferShape expected;
  };
  const ir_common::TagSize none8{AxisTag::none(), 8};
  // The tail is 16 divided by the group size, rounded down: 4 gives 4, the default 16 gives 1, and
  // 17 gives 0, which is a valid result and not an error. The slice becomes one untagged axis of 8
  // when acc_groups is 8 and is empty when it is unset. The alignment of 64 is kept throughout.
  // The last case pairs a rounding mode with group_size 0, so the rounding mode has to be looked
  // at before the group size is checked.
  const Case cases[] = {
      {"acc_groups 8 and group_size 4",
       4,
       8,
       {},
       buffer({ax("P", 2)}, {none8}, {{AxisTag::none(), 4}}, 64)},
      {"neither set", {}, {}, {}, buffer({ax("P", 2)}, {}, {{AxisTag::none(), 1}}, 64)},
      {"a group above half the width gives a tail of 0",
       17,
       {},
       {},
       buffer({ax("P", 2)}, {}, {{AxisTag::none(), 0}}, 64)},
      {"a rounding mode keeps the input", 0, 8, FxpShiftRoundingMode::KeepSticky,
       lv_tree().input_shape},
  };
  for (const Case& c : cases) {
    LocalVectorReduceTree tree = lv_tree();
    tree.group_size = c.group_size;
    tree.acc_groups = c.acc_groups;
    tree.fxp_shift_rounding_mode = c.rounding;
    auto output = tree.output_shape();
    ASSERT_TRUE(output.has_value()) << c.name << ": " << output.error().message();
    EXPECT_EQ(*output, c.expected) << c.name << ": " << base::debug_string(*output);
  }
}

TEST(LvOutputShape, RefusesAGroupSizeOfZero) {
  LocalVectorReduceTree given = lv_tree();
  given.group_size = 0;
  {
    // The inner block ends this override before the next one is installed, so the two widths never
    // overlap.
    config::ScopedConfigOverride config(reduce_config(32));
    auto output = given.output_shape();
    ASSERT_TRUE(output.is_error());
    EXPECT_EQ(output.error().message(), "local vector reduce tree group_size is 0");
  }
  // With a width of 1, integer halving gives 0, so the default itself is unusable. The tree below
  // leaves group_size unset, and the message names the configuration value instead of the field.
  config::ScopedConfigOverride config(reduce_config(1));
  auto output = lv_tree().output_shape();
  ASSERT_TRUE(output.is_error());
  EXPECT_EQ(output.error().message(), "half of ve_max_access_width 1 is 0: no default group size");
}

// As in the adder tree's helper, a non-empty argument starts with a comma. The shape here omits
// cluster_shape and still reads, so that key is optional. The required contraction_mode is left to
// the caller.
std::string lv_stored(const std::string& members) {
  return R"({"input_shape": {"partitioning_shape": {"inner": []}, "in_slice_shape": {"inner": []},
             "tail_shape": {"inner": []}, "tail_shape_alignment": 1},
             "original_shape": {"inner": []}, "element_type": "Float32")" +
         members + "}";
}

TEST(LvRead, ModesNullsAndDefaults) {
  // A mode may also be written as an object with its name as the key, and the 0 under it is not
  // objected to. A null group_size reads the same as an absent one.
  auto defaults = read_text<LocalVectorReduceTree>(
      lv_stored(R"(, "contraction_mode": {"LvMax": 0}, "group_size": null)"));
  ASSERT_TRUE(defaults.has_value()) << base::debug_string(defaults.error());
  EXPECT_EQ(defaults->contraction_mode, LvContractionMode::LvMax);
  EXPECT_EQ(defaults->group_size, std::nullopt);
  EXPECT_EQ(defaults->context, ExecutionContext::main(false));
  EXPECT_EQ(defaults->context_id, ContextId::random());

  struct Case {
    const char* members;
    const char* error;
  };
  // Names match by exact case, so "lvmax" is unknown. Null is accepted for the optional numbers
  // only: context and context_id refuse it, although leaving them out gives the defaults. The
  // errors follow the record's field order, not the text's, so group_size is reported first even
  // though it is written last.
  const Case cases[] = {
      {R"(, "contraction_mode": "LvAddSat", "acc_groups": 2, "fxp_shift_rounding_mode": "ToNearestEven", "context": "Sub", "context_id": {"Id": {"inner": 1}})",
       "<read>"},
      {R"(, "contraction_mode": "lvmax")",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "contraction_mode", error: UnknownEnumVariant }] }))"},
      {R"(, "contraction_mode": "LvAdd", "context": null, "context_id": null, "group_size": 1.5)",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "group_size", error: UnsupportedConversion }, NamedFieldError { field: "context", error: InvalidValue("enum variant") }, NamedFieldError { field: "context_id", error: InvalidValue("enum variant") }] }))"},
      {"",
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "contraction_mode", error: MissingField }] }))"},
  };
  for (const Case& c : cases) {
    auto read = read_text<LocalVectorReduceTree>(lv_stored(c.members));
    // A successful read is turned into a marker string, which lets accepted and refused inputs
    // share one table.
    EXPECT_EQ(read.has_value() ? "<read>" : base::debug_string(read.error()), c.error) << c.members;
  }
}

TEST(LvForms, RoundTripsAndPrintsNothingComputed) {
  LocalVectorReduceTree full = lv_tree();
  full.contraction_mode = LvContractionMode::LvMin;
  full.group_size = 4;
  full.acc_groups = 8;
  full.fxp_shift_rounding_mode = FxpShiftRoundingMode::ToNearestEven;
  full.context = ExecutionContext::main(true);
  full.context_id = ContextId::id(2);
  // The plain tree carries the three optional fields unset and the full one carries them set, so
  // both states must survive storing and reading.
  for (const LocalVectorReduceTree& tree : {lv_tree(), full}) {
    const std::string text = base::to_json_string(tree);
    auto back = read_text<LocalVectorReduceTree>(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, tree) << text;
  }
  // Set optionals print wrapped in Some. No output shape appears in this text, unlike the vector
  // engine's debug form.
  EXPECT_EQ(base::debug_string(full),
            "LocalVectorReduceTree { input_shape: [] | [P=2] | [A=4, B=2] | [C=64](64), "
            "original_shape: [O=3], element_type: RawInt32, contraction_mode: LvMin, group_size: "
            "Some(4), acc_groups: Some(8), fxp_shift_rounding_mode: Some(ToNearestEven), context: "
            "Main { dual_channel: true }, context_id: Id { inner: 2 } }");
}

}  // namespace
}  // namespace npu::tu
