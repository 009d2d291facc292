// Display forms: the fixed text of every buildable kind with its attributes inserted, and the
// operator's form with its name one "/" part a line.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir_common/types/display.h"
#include "tests/ir/kind_samples.h"

namespace npu::ir::testing {
namespace {

// The name is cut at each slash. The first part stays on the "name:" line, and every later part
// gets its own line with two spaces and its slash in front.
TEST(OperatorDisplay, NameOnePartALine) {
  const OperatorKind noop = kind::Noop{t(0), t(1)};
  // Empty parts are kept: "a//b" has three parts, the middle one a bare slash, and "a/" ends with
  // one. An empty name still leaves the space after the colon, and characters such as < and & pass
  // through unescaped.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b/c", "Noop\nname: a\n  /b\n  /c\n"},
      {"", "Noop\nname: \n"},
      {"a/", "Noop\nname: a\n  /\n"},
      {"/x", "Noop\nname: \n  /x\n"},
      {"a//b", "Noop\nname: a\n  /\n  /b\n"},
      {"<&>", "Noop\nname: <&>\n"},
  };
  for (const auto& [name, text] : cases) {
    // The kind is the same Noop in all cases, so a difference in the text can come from the name
    // alone.
    EXPECT_EQ(ir_common::to_string(Operator{name, noop}), text) << name;
  }
  // The kind's own text ends without a line feed except LowLevelJoin's, and the operator adds one
  // in every case; an empty kind text leaves an empty first line.
  EXPECT_EQ(fmt::format("{}", Operator{"m", kind::LowLevelLastMask{t(0), t(1), {}}}), "\nname: m\n");
  EXPECT_EQ(fmt::format("{}", Operator{"j", kind::LowLevelJoin{{t(0)}, t(1), {3}}}),
            "LowLevelJoin\naxis: 3\n\nname: j\n");
}

// As with the debug forms, texts and samples are matched by position, so the order of this list
// has to follow buildable_kind_samples().
TEST(OperatorDisplay, EveryBuildableKindsText) {
  // The heading is not always the kind's name: LowLevelTypecast shows "Typecast", and
  // LowLevelLastMask shows nothing. Attributes mix two styles as well. BcqConv prints its clipping
  // in debug form, max: 6.0, while Conv2d prints Max: 6, and Conv writes 1e20 out as 1 followed by
  // twenty zeros. A code change that unifies the styles breaks these rows.
  const std::vector<std::string> expected = {
      "Noop",
      "SubGraph",
      "Aten\nCat\n - tensors: [TensorIndex(1), TensorIndex(2)]\n - dim: 1",
      "Primitive\nConcat\n axis: 1",
      "Lower",
      "Unlower",
      "Concatenation\naxis: 1",
      "Slice\noffset: [0, 3]\nsteps: [1, -1]",
      "Reshape",
      "Coalesce(safe=true)\noffset: [0, 64]",
      "Gather\naxis: 1\nsparsity: None",
      "Scatter\naxis: 2",
      "Bridge",
      "LowLevelLower",
      "LowLevelUnlower",
      "LowLevelIntraPad\noutput_slice: [(Label { inner: AxisTagLabel { inner: \"H\" } }, (1, 2))]\n"
      "pad_value: Custom(0x7f)",
      "LowLevelMask\nranges_per_cluster: [(0, 5), (5, 9)]\npad_value: Min",
      "LowLevelSlice:\naxis: 0, offset: 8",
      "LowLevelReshape",
      "LowLevelConcatenation\naxis: 2",
      "AlignedRepartition",
      "LowLevelTranspose2\ninput_slice: [(Label { inner: AxisTagLabel { inner: \"H\" } }, (0, 4))]\n"
      "output_slice: []",
      "View\noffset: 64B",
      "HaloExchange\nlowered_slide: LoweredSlide { frame_per_partition: 3, stride: 1, window: 3, "
      "dilation: 1, lpad: 1, rpad: 1 }, original_axis_size: 10",
      "Repeat 4 times",
      "ScheduledSubGraph (id: 5)",
      "RepeatedContraction",
      "RepeatOverSplit: [H=2, Dummy=3]",
      "LowLevelSplit:\naxis: 1, offset: 16",
      "LowLevelJoin\naxis: 0\n",
      "Typecast",
      "LowLevelCustomBroadcast",
      "TacticRestride",
      "LowLevelRestride",
      "ModelRewriter\nSparseSelect\n indices: [5, 6]\n axis: 0\n dummy_index: -1\n index_group_size: 4\n "
      "valid_count_tile_size: 1\n sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.25, sorted: true }",
      "ModelCompression\nTypeEmulationCastIn\n cast_type: bf16\n scope: Some(\"blk\")",
      "Cast",
      "DmaCommandGather",
      "DmaCommandScatter",
      "DmaCommandSramToSpm",
      "DmaCommandDramToSpm",
      "DmaCommand",
      "GatherKernel",
      "ScatterKernel",
      "SyncSpmTensor",
      "TensorDmaGather",
      "TensorDmaScatter",
      "ClusterSync",
      "SyncCommand",
      "TensorDmaIdentity",
      "BcqConv\npaddings: [(1, 1), (0, 2)]\nstrides: [1, 2]\ndilations: [1, 1]\nclipping: Clipping "
      "{ min: 0.0, max: 6.0 }\ngroups: 1",
      "BcqLinear",
      "SingleDimRepartition\naxis: C, original_axis_size: 30",
      "LowLevelTailCrop",
      "Einsum\ninput_equations: [\"ij\", \"jk\"]\noutput_equation: ik",
      "LowLevelTuOps",
      "CorvaneCommandSpec",
      "Unpack",
      "LowLevelTrim\naxis: W_4\nvalid_size: 3\nmask_value: -0.5",
      "Conv\n[GeneralPadding { begin: 1, end: 2 }]\nstride: [2], dilation: [1],\nclipping: (Min: "
      "-1.5, Max: 100000000000000000000),\ngroups: 2",
      "Conv2d\nPadding { top: 1, left: 2, bottom: 3, right: 4 }\nstride: (H: 1, W: 2), dilation: "
      "(H: 3, W: 4),\nclipping: (Min: 0, Max: 6),\ngroups: 1",
      "",
  };
  const std::vector<OperatorKind> kinds = buildable_kind_samples();
  // Stops the test before the loop can index past the end of the shorter list.
  ASSERT_EQ(kinds.size(), expected.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // Naming the kind matters here, because an expected text may be empty or lack the kind's full
    // name.
    EXPECT_EQ(ir_common::to_string(kinds[i]), expected[i]) << kinds[i].name();
  }
}

// Uses LowLevelTrim as the carrier, since its text ends with the float and nothing after it can
// hide a wrong ending.
TEST(OperatorDisplay, FloatsInTheirDisplayForm) {
  // Covers the values where number formats tend to differ: a whole number without ".0", the sign
  // of negative zero, a small value without an exponent, NaN and a signed infinity. NaN can be
  // checked because the comparison is between texts; as floats it would not equal itself.
  const std::vector<std::pair<float, std::string>> cases = {
      {1.0f, "1"}, {-0.0f, "-0"}, {1e-7f, "0.0000001"}, {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {-std::numeric_limits<float>::infinity(), "-inf"}};
  for (const auto& [value, text] : cases) {
    // A label made without a stride prints as plain C, while the sample with stride 4 above prints
    // as W_4.
    const OperatorKind trim = kind::LowLevelTrim{t(0), t(1), ir_common::AxisTag::labelled("C"), 2, value};
    EXPECT_EQ(ir_common::to_string(trim), "LowLevelTrim\naxis: C\nvalid_size: 2\nmask_value: " + text);
  }
}

}  // namespace
}  // namespace npu::ir::testing
