// Debug forms of operators, their kinds and attribute types: every member of a kind in
// declaration order, empty lists and absent options included, nested kinds and graphs in full.
#include <gtest/gtest.h>

#include <set>

#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "tests/ir/kind_samples.h"

namespace npu::ir::testing {
namespace {

using base::debug_string;

// Debug text of the graph from small_graph(): input 0, output 1, no tensors and no operators. The
// rows for SubGraph, Repeat, RepeatedContraction and RepeatOverSplit insert it, so a change to the
// graph's debug form is made here once.
const std::string kSmallGraph =
    "Graph { tensors: TensorLikeMap { inner: IndexedMap({}) }, inputs: [TensorIndex(0)], "
    "outputs: [TensorIndex(1)], hidden_outputs: [], operators: OperatorGroup { operators: {}, "
    "next_operator_index: 0 }, logger: GraphLogger { inner: Mutex { data: GraphLoggerInner { "
    "filepath: \"\", text: [], graph_index: 0, enabled: false }, poisoned: false, .. } }, "
    "producer_map: {}, consumer_map: {}, checkpoints: [] }";

// Member list shared by the kinds that have just an input and an output. It starts at the brace,
// so a row puts the kind name and one space before it.
const std::string kIo = "{ input: TensorIndex(1), output: TensorIndex(2) }";

// Pins the forms of small values whose exact text the longer expectations below build on, in both
// the one-line and the multi-line layout.
TEST(OperatorDebug, FixedForms) {
  EXPECT_EQ(debug_string(Operator{"connector", kind::Noop{t(0), t(1)}}),
            "Operator { name: \"connector\", option: Noop { input: TensorIndex(0), output: "
            "TensorIndex(1) } }");
  // Inside a list each index still carries its type name, which keeps operator indices distinct
  // from tensor indices in the text.
  EXPECT_EQ(debug_string(std::vector<OperatorIndex>{{3}, {5}}),
            "[OperatorIndex(3), OperatorIndex(5)]");
  // An empty initializer gives zero for all six members, and they are printed even so; zero is not
  // treated as absent.
  EXPECT_EQ(debug_string(LoweredSlide{}),
            "LoweredSlide { frame_per_partition: 0, stride: 0, window: 0, dilation: 0, lpad: 0, "
            "rpad: 0 }");
  // The direction is printed as the variant and the sync kind as its argument, without the name of
  // the enclosing type.
  EXPECT_EQ(debug_string(SyncCommandKind::send(SyncKind::Cluster)), "Send(Cluster)");
  EXPECT_EQ(debug_string(SyncCommandKind::recv(SyncKind::CoreCluster)), "Recv(CoreCluster)");
  // Passing true selects the multi-line layout: four more spaces per level, a comma after the last
  // member too, and even the single number of a TensorIndex on its own line. The quote in the name
  // a"b is escaped in the output.
  EXPECT_EQ(debug_string(Operator{"a\"b", kind::Noop{t(0), t(1)}}, true),
            "Operator {\n    name: \"a\\\"b\",\n    option: Noop {\n        input: TensorIndex(\n"
            "            0,\n        ),\n        output: TensorIndex(\n            1,\n        ),\n"
            "    },\n}");
}

// The catalogue: 69 kinds, each name at its position, in declaration order.
TEST(OperatorDebug, CatalogueNamesAndPositions) {
  // A kind added to or removed from the catalogue changes this count, so it has to be updated
  // together with the names.
  EXPECT_EQ(kOperatorKindCount, 69u);
  // A set drops repeats, so a size of 69 shows that no two kinds share a name.
  EXPECT_EQ(std::set<std::string_view>(kOperatorKindNames.begin(), kOperatorKindNames.end()).size(),
            69u);
  // A few positions are enough to notice a shift: a kind inserted between 21 and 25 would leave
  // the first three landmarks in place and move the five from LowLevelVectorOps on.
  const std::vector<std::pair<std::size_t, std::string_view>> landmarks = {
      {0, "Noop"},           {2, "Aten"},          {21, "CorvaneCommand"},
      {25, "LowLevelVectorOps"}, {31, "ScheduledSubGraph"}, {55, "TensorDmaIdentityUsingSramAndScratchPad"},
      {63, "CorvaneCommandSpec"}, {68, "LowLevelLastMask"}};
  for (const auto& [position, name] : landmarks) EXPECT_EQ(kOperatorKindNames[position], name);
  for (const OperatorKind& kind : buildable_kind_samples()) {
    const std::string text = debug_string(kind);
    // The text up to the first space is the kind's name, as in "Noop" from "Noop { input: ...".
    // This ties the debug form to name() for each sample.
    EXPECT_EQ(text.substr(0, text.find(' ')), kind.name()) << kind.position();
  }
}

// Texts and samples are matched by position alone, so a new sample needs its text at the same
// place in this list. One missing in the middle would make the later rows fail as well.
TEST(OperatorDebug, EveryBuildableKindPrintsEveryMember) {
  // Members are printed in declaration order, not by index: DmaCommand shows 1, Some(3), 2.
  // Options appear as None or Some(...), and floats keep a decimal point or an exponent, as in 6.0
  // and 1e20, with infinity as inf. The inner part of DmaCommand and the split_table_shape members
  // put their own free text in place of a braced form, which is why line feeds and a row of 40
  // dashes turn up inside a one-line layout.
  const std::vector<std::string> expected = {
      "Noop " + kIo,
      "SubGraph { inputs: [TensorIndex(1)], outputs: [TensorIndex(2), TensorIndex(3)], inner: " +
          kSmallGraph + " }",
      "Aten { inputs: [TensorIndex(1), TensorIndex(2)], outputs: [TensorIndex(3)], inner: Cat { "
      "tensors: [TensorIndex(1), TensorIndex(2)], dim: 1 } }",
      "Primitive { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), inner: Concat "
      "{ axis: 1 } }",
      "Lower " + kIo,
      "Unlower " + kIo,
      "Concatenation { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), axis: "
      "AxisIndex(1) }",
      "Slice { input: TensorIndex(1), output: TensorIndex(2), offset: [0, 3], steps: [1, -1] }",
      "Reshape " + kIo,
      "Coalesce { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), offset: [0, "
      "64], safe: true }",
      "Gather { input: TensorIndex(1), indices: TensorIndex(2), output: TensorIndex(3), axis: 1, "
      "sparsity: None }",
      "Scatter { table: TensorIndex(1), updates: TensorIndex(2), indices: TensorIndex(3), output: "
      "TensorIndex(4), axis: 2 }",
      "Bridge " + kIo,
      "LowLevelLower " + kIo,
      "LowLevelUnlower { input: TensorIndex(1), output: TensorIndex(2), limits: [(AxisTagLabel { "
      "inner: \"H\" }, 7)] }",
      "LowLevelIntraPad { input: TensorIndex(1), output: TensorIndex(2), output_pad: [(Label { "
      "inner: AxisTagLabel { inner: \"H\" } }, (1, 2))], pad_value: Custom(0x7f) }",
      "LowLevelMask { input: TensorIndex(1), output: TensorIndex(2), ranges_per_cluster: [(0, 5), "
      "(5, 9)], pad_value: Min }",
      "LowLevelSlice { input: TensorIndex(1), output: TensorIndex(2), offset: 8, axis: "
      "AxisIndex(0) }",
      "LowLevelReshape " + kIo,
      "LowLevelConcatenation { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), "
      "axis: AxisIndex(2) }",
      "AlignedRepartition " + kIo,
      "LowLevelTranspose2 { input: TensorIndex(1), output: TensorIndex(2), input_slice: [(Label { "
      "inner: AxisTagLabel { inner: \"H\" } }, (0, 4))], output_slice: [], broadcast_axes: "
      "[LabelStride { label: AxisTagLabel { inner: \"W\" }, stride: 4 }] }",
      "View { input: TensorIndex(1), output: TensorIndex(2), offset_in_bytes: 64 }",
      "HaloExchange { input: TensorIndex(1), output: TensorIndex(2), lowered_slide: LoweredSlide { "
      "frame_per_partition: 3, stride: 1, window: 3, dilation: 1, lpad: 1, rpad: 1 }, "
      "original_axis_size: 10 }",
      "Repeat { inputs: [TensorIndex(1), TensorIndex(2)], outputs: [TensorIndex(3)], inner: " +
          kSmallGraph + ", repeat_count: 4 }",
      "ScheduledSubGraph { inputs: [TensorIndex(1), TensorIndex(2)], outputs: [TensorIndex(3)], "
      "input_buffer_types: [Dram], output_buffer_types: [Sram, Vrf], schedule_id: 5, cycles: 100, "
      "required_sram: 4096 }",
      "RepeatedContraction { inputs: [TensorIndex(1)], output: TensorIndex(2), inner: " +
          kSmallGraph + " }",
      "RepeatOverSplit { inputs: [TensorIndex(1)], outputs: [TensorIndex(2)], split: [H=2, "
      "Dummy=3], inner: " +
          kSmallGraph + " }",
      "LowLevelSplit { input: TensorIndex(1), output: TensorIndex(2), offset: 16, axis: "
      "AxisIndex(1) }",
      "LowLevelJoin { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), axis: "
      "AxisIndex(0) }",
      "LowLevelTypecast " + kIo,
      "LowLevelCustomBroadcast " + kIo,
      "TacticRestride " + kIo,
      "LowLevelRestride " + kIo,
      "ModelRewriter { inputs: [TensorIndex(1)], output: TensorIndex(2), inner: SparseSelect { "
      "indices: [TensorIndex(5), TensorIndex(6)], axis: 0, dummy_index: -1, index_group_size: 4, "
      "valid_count_tile_size: 1, sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.25, sorted: true "
      "} } }",
      "ModelCompression { inputs: [TensorIndex(1)], output: TensorIndex(2), inner: "
      "TypeEmulationCastIn { cast_type: Bfloat16, scope: Some(\"blk\") } }",
      "Cast " + kIo,
      "DmaCommandGather { input: TensorIndex(1), indices: TensorIndex(2), sparsity: None, "
      "shared_output: Some(TensorIndex(3)), output: TensorIndex(4), sparse_axis_size_stride: "
      "Some((6, -3)), dma_request: [], axis: 1, is_last: true, read_ratio: inf, sparse_ratio: 0.5 }",
      "DmaCommandScatter { table: TensorIndex(1), updates: TensorIndex(2), indices: TensorIndex(3), "
      "output: TensorIndex(4), split_table_shape: offset: 16, [W_4=(size: 8, stride: -2)], "
      "dma_request: [], axis: 0, is_last: false }",
      "DmaCommandSramToSpm " + kIo,
      "DmaCommandDramToSpm " + kIo,
      "DmaCommand { input: TensorIndex(1), shared_output: Some(TensorIndex(3)), output: "
      "TensorIndex(2), inner: Type: dram to sram\n<src base> AddressInfo=remote=false cluster=0 "
      "pe=0 dmn=0 slice=0 inslice=0\n0:[H=4:64, W_4=1:8]\n<dst base> AddressInfo=remote=false "
      "cluster=0 pe=0 dmn=0 slice=0 inslice=64\n64:[H=4:128, W_4=1:8]\n" +
          std::string(40, '-') + "\n }",
      "GatherKernel { input: TensorIndex(1), indices: TensorIndex(2), sparsity: Some(TensorIndex(3)), "
      "output: TensorIndex(4), axis: 0, tensor_sparsity: Some(Sparsity { dummy_index: -1, "
      "sparse_axis: 2, batch_axis: 0, total_batches: 8, sparse_ratio: SparseRatio { mean: 0.5, "
      "sigma: 0.25, sorted: true } }) }",
      "ScatterKernel { table: TensorIndex(1), updates: TensorIndex(2), indices: TensorIndex(3), "
      "output: TensorIndex(4), axis: 1 }",
      "SyncSpmTensor " + kIo,
      "TensorDmaGather { input: TensorIndex(1), indices: TensorIndex(2), sparsity: None, output: "
      "TensorIndex(3), axis: 2, tensor_sparsity: None, sparsity_tactic: Some(7), "
      "sparse_axis_size_stride: None }",
      "TensorDmaScatter { table: TensorIndex(1), updates: TensorIndex(2), indices: TensorIndex(3), "
      "output: TensorIndex(4), split_table_shape: offset: 16, [W_4=(size: 8, stride: -2)], axis: 3 }",
      "ClusterSync { input: TensorIndex(1), output: TensorIndex(2), buffer_type: Sram }",
      "SyncCommand { input: TensorIndex(1), output: TensorIndex(2), command: Recv(Core), "
      "buffer_type: Spm }",
      "TensorDmaIdentityUsingSramAndScratchPad " + kIo,
      "BcqConv { input: TensorIndex(1), binary_weight: TensorIndex(2), weight: TensorIndex(3), "
      "bias: TensorIndex(4), output: TensorIndex(5), paddings: [(1, 1), (0, 2)], strides: [1, 2], "
      "dilations: [1, 1], clipping: Clipping { min: 0.0, max: 6.0 }, groups: 1 }",
      "BcqLinear { input: TensorIndex(1), binary_weight: TensorIndex(2), weight: TensorIndex(3), "
      "bias: TensorIndex(4), output: TensorIndex(5) }",
      "SingleDimRepartition { input: TensorIndex(1), output: TensorIndex(2), axis: AxisTagLabel { "
      "inner: \"C\" }, original_axis_size: 30 }",
      "LowLevelTailCrop { input: TensorIndex(1), output: TensorIndex(2), offsets: [4, 0] }",
      "Einsum { inputs: [TensorIndex(1), TensorIndex(2)], output: TensorIndex(3), input_equations: "
      "[\"ij\", \"jk\"], output_equation: \"ik\", bias_opt: None, bias_equation: \"k\" }",
      "LowLevelTuOps { inputs: [TensorIndex(1)], output: TensorIndex(2), inner: [] }",
      "CorvaneCommandSpec { trf_mode: Some(Full), inner: Noop " + kIo + " }",
      "Unpack " + kIo,
      "LowLevelTrim { input: TensorIndex(1), output: TensorIndex(2), axis: LabelStride { label: "
      "AxisTagLabel { inner: \"W\" }, stride: 4 }, valid_size: 3, mask_value: -0.5 }",
      "Conv { input: TensorIndex(1), filter: TensorIndex(2), bias: TensorIndex(3), output: "
      "TensorIndex(4), general_padding: [GeneralPadding { begin: 1, end: 2 }], general_stride: "
      "[2], general_dilation: [1], clipping: Clipping { min: -1.5, max: 1e20 }, groups: 2 }",
      "Conv2d { input: TensorIndex(1), filter: TensorIndex(2), bias: TensorIndex(3), output: "
      "TensorIndex(4), padding: Padding { top: 1, left: 2, bottom: 3, right: 4 }, stride: "
      "HeightWidth { height: 1, width: 2 }, dilation: HeightWidth { height: 3, width: 4 }, "
      "clipping: Clipping { min: 0.0, max: 6.0 }, groups: 1 }",
      "LowLevelLastMask { input: TensorIndex(1), output: TensorIndex(2), pad_info: PadInfo { "
      "pad_value: Zero, pad_axis_infos: PadAxisInfos([]) } }",
  };
  const std::vector<OperatorKind> kinds = buildable_kind_samples();
  // Has to be an ASSERT: with unequal sizes the loop below would index past the end of the shorter
  // list.
  ASSERT_EQ(kinds.size(), expected.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    // A row is easiest to find by kind, so the name goes with the failure and not the position.
    EXPECT_EQ(debug_string(kinds[i]), expected[i]) << kinds[i].name();
  }
}

// Works on the type alone, so it can check kinds of which no value can be made yet.
// K::describe().fields is a tuple of descriptors, and std::apply hands all of them to the lambda
// at once.
template <class K>
std::string field_names() {
  std::string names;
  // The fold over the comma operator runs from left to right, so names are appended in the tuple's
  // order. One space follows each name, the last included, which is why the expected rows end in a
  // space.
  std::apply([&](const auto&... f) { ((names += std::string(f.name) + " "), ...); },
             K::describe().fields);
  return names;
}

// Kinds that wait for their payloads' parts: their rows, member by member, in declaration order.
TEST(OperatorDebug, RowsOfKindsNotBuildableYet) {
  // A row fails when a member is added, renamed or moved. CorvaneCommand, for instance, must list
  // its outputs last, after inner and context.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {field_names<kind::TacticKernel>(), "inputs output inner "},
      {field_names<kind::CorvaneCommand>(), "inner context outputs "},
      {field_names<kind::LowLevelTuContraction>(),
       "input filter vrfs output inner tail_padding reduce_mode slidings vector_ops "
       "acc_major_mode input_zero_point filter_zero_point segment_info "},
      {field_names<kind::LowLevelVectorOps>(), "inputs output inner "},
      {field_names<kind::LowLevelVePassOps>(), "inputs output inner "},
      {field_names<kind::LowLevelBinaryOp>(),
       "lhs rhs vrfs output lhs_pre_process rhs_pre_process bin_op post_process "},
      {field_names<kind::TensorKernel>(), "inputs output inner "},
  };
  // The strings name no kind, so on failure the member lists themselves have to tell which row it
  // was.
  for (const auto& [actual, expected] : rows) EXPECT_EQ(actual, expected);
}

// The kind contains another kind, which may be of the same type again, so printing has to recurse
// through OperatorKind.
TEST(OperatorDebug, CorvaneCommandSpecNestsItsKindToAnyDepth) {
  // The inner level leaves trf_mode unset and the outer one sets it, so one text shows both None
  // and Some at different depths.
  const OperatorKind inner = kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{t(4), t(5)})};
  const OperatorKind outer = kind::CorvaneCommandSpec{isa::HalfKind::FirstHalf, inner};
  // Three closing braces at the end match the three levels: the outer spec, the inner spec and the
  // Noop.
  EXPECT_EQ(debug_string(outer),
            "CorvaneCommandSpec { trf_mode: Some(FirstHalf), inner: CorvaneCommandSpec { trf_mode: "
            "None, inner: Noop { input: TensorIndex(4), output: TensorIndex(5) } } }");
}

// Covers the containers around operators: the group with its counter, then the graph's maps and
// checkpoints.
TEST(OperatorDebug, GroupAndGraphForms) {
  OperatorGroup group;
  // The first operator gets index 0 and moves the counter to 1; both numbers appear in the text
  // that follows.
  group.add_operator(Operator{"connector", kind::Noop{t(0), t(1)}});
  // The operators print as a map, so each key is shown as an OperatorIndex before its operator.
  EXPECT_EQ(debug_string(group),
            "OperatorGroup { operators: {OperatorIndex(0): Operator { name: \"connector\", option: "
            "Noop { input: TensorIndex(0), output: TensorIndex(1) } }}, next_operator_index: 1 }");
  EXPECT_EQ(debug_string(OperatorGroup{}), "OperatorGroup { operators: {}, next_operator_index: 0 }");

  // Producer and consumer maps list tensors in ascending index, whatever the insertion order.
  Graph g;
  // Inserted as 7 before 2, so a text in insertion order would differ from the expected one.
  g.producer_map[t(7)] = OperatorIndex{1};
  g.producer_map[t(2)] = OperatorIndex{0};
  // A tensor with an empty consumer list is still an entry and prints as [], unlike a tensor that
  // is not in the map.
  g.consumer_map[t(9)] = {};
  // Sorting applies to the keys and not to the lists under them: the consumers stay as [1, 0].
  g.consumer_map[t(3)] = {OperatorIndex{1}, OperatorIndex{0}};
  // The values follow the member order seen in the text: 4 tensors, next operator index 2, inputs
  // [0], no outputs, hidden output 5, one producer entry and no consumers. Distinct numbers make
  // two swapped members visible.
  g.checkpoints.push_back(Checkpoint{4, 2, {t(0)}, {}, {t(5)}, {{t(1), OperatorIndex{0}}}, {}});
  const std::string text = debug_string(g);
  // Searches for the tail of the text, from producer_map to the brace that closes the graph, and
  // leaves out the members before it. find returns npos when the tail is missing, and the whole
  // text is then printed.
  EXPECT_NE(text.find("producer_map: {TensorIndex(2): OperatorIndex(0), TensorIndex(7): "
                      "OperatorIndex(1)}, consumer_map: {TensorIndex(3): [OperatorIndex(1), "
                      "OperatorIndex(0)], TensorIndex(9): []}, checkpoints: [Checkpoint { "
                      "num_tensors: 4, next_operator_index: 2, inputs: [TensorIndex(0)], outputs: "
                      "[], hidden_outputs: [TensorIndex(5)], producer_map: {TensorIndex(1): "
                      "OperatorIndex(0)}, consumer_map: {} }] }"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace npu::ir::testing
