// Catalogue rows of the 69 operator kinds in tag order. Each kind is printed at its default
// value, so every member shows by name even when it holds an empty list, None or zero: a member
// renamed, dropped or moved changes the text. A pending row says what is not compared yet.
#include <optional>
#include <vector>

#include "aten/aten.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/ops/command/command.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/primitive_op.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "tu/compute/dpe_modes.h"
#include "tu/dma/dma_command.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"
#include "tu/records/segments.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tests/tu/dma/dma_fixtures.h"

namespace npu::ir::catalogue_testing {

using ir_common::TensorIndex;

namespace {

// Shared by the SubGraph, Repeat, RepeatedContraction and RepeatOverSplit rows, which splice it in
// after "inner: ". A change to how an empty graph prints is therefore made once here and reaches
// four rows. It is the complete printed value including its own closing brace, so each row still
// has to add the brace of its kind. Like any std::string at namespace scope it is constructed
// during static initialization, so the row functions should not be called from a static
// initializer in another source file.
const std::string kEmptyGraphText =
    "Graph { tensors: TensorLikeMap { inner: IndexedMap({}) }, inputs: [], outputs: [], "
    "hidden_outputs: [], operators: OperatorGroup { operators: {}, next_operator_index: 0 }, "
    "logger: GraphLogger { inner: Mutex { data: GraphLoggerInner { filepath: \"\", text: [], "
    "graph_index: 0, enabled: false }, poisoned: false, .. } }, producer_map: {}, consumer_map: "
    "{}, checkpoints: [] }";

// The printed form of a contraction without axes: the element types, then one empty column per
// group.
const std::string kEmptyContractionText =
    "f32\n"
    "f32\n"
    "┌─────────┬───────┬─────────────┬────┬───────┬──────┬"
    "───────────┬──────┬──────────────────┬────────────┬"
    "─────────────────┬──────────┬──────────────┬─────────────────┬"
    "──────┐\n"
    "│ cluster │ split │ slice_dummy │ pe │ slice │ gat↓ │"
    " outer_acc │ acc↓ │ shift_reuse_acc↓ │ feed_reuse │"
    " feed_reuse_acc↓ │ mac_rows │ dpe_reg_tile │ dpe_elementwise │"
    " lat↓ │\n"
    "├─────────┼───────┼─────────────┼────┼───────┼──────┼"
    "───────────┼──────┼──────────────────┼────────────┼"
    "─────────────────┼──────────┼──────────────┼─────────────────┼"
    "──────┤\n"
    "│         │       │             │    │       │      │"
    "           │      │                  │            │"
    "                 │          │              │                 │"
    "      │\n"
    "├─────────┼───────┼─────────────┼────┼───────┼──────┼"
    "───────────┼──────┼──────────────────┼────────────┼"
    "─────────────────┼──────────┼──────────────┼─────────────────┼"
    "──────┤\n"
    "│         │       │             │    │       │      │"
    "           │      │                  │            │"
    "                 │          │              │                 │"
    "      │\n"
    "├─────────┼───────┼─────────────┼────┼───────┼──────┼"
    "───────────┼──────┼──────────────────┼────────────┼"
    "─────────────────┼──────────┼──────────────┼─────────────────┼"
    "──────┤\n"
    "│         │       │             │    │       │      │"
    "           │      │                  │            │"
    "                 │          │              │                 │"
    "      │\n"
    "├─────────┼───────┼─────────────┼────┼───────┼──────┼"
    "───────────┼──────┼──────────────────┼────────────┼"
    "─────────────────┼──────────┼──────────────┼─────────────────┼"
    "──────┤\n"
    "│         │       │             │    │       │      │"
    "           │      │                  │            │"
    "                 │          │              │                 │"
    "      │\n"
    "├─────────┼───────┼─────────────┼────┼───────┼──────┼"
    "───────────┼──────┼──────────────────┼────────────┼"
    "─────────────────┼──────────┼──────────────┼─────────────────┼"
    "──────┤\n"
    "│         │       │             │    │       │      │"
    "           │      │                  │            │"
    "                 │          │              │                 │"
    "      │\n"
    "└─────────┴───────┴─────────────┴────┴───────┴──────┴"
    "───────────┴──────┴──────────────────┴────────────┴"
    "─────────────────┴──────────┴──────────────┴─────────────────┴"
    "──────┘";

}  // namespace

// Builds a new vector on each call, one push_back per kind, so the order of the statements is the
// order of the rows. Each row pairs a name, a constructed kind and the exact text expected for it,
// and spaces and commas count. Since most members are zero or empty, a row pins names, member
// order and defaults, but cannot show two equal defaults being exchanged. The DmaCommand row is
// the exception: it uses indices 1, 2 and 3 and a real bundle, and passes a configuration because
// its bases are decoded as addresses.
std::vector<CatalogueRow> kind_catalogue_rows() {
  std::vector<CatalogueRow> rows;
  // A defaulted TensorIndex prints as TensorIndex(0), which looks the same as a real reference to
  // tensor 0. The zeros in these rows mean "not set by the row", not that input and output are
  // meant to share a tensor.
  rows.push_back(checked_row("OperatorKind::Noop", OperatorKind(kind::Noop{}),
                             "Noop { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The three initializers are positional: inputs, outputs, then the inner graph. The expected
  // text is joined at run time, which works because kEmptyGraphText is a std::string and not a
  // bare literal; two literals cannot be added with a plus sign.
  rows.push_back(
      checked_row("OperatorKind::SubGraph", OperatorKind(kind::SubGraph{{}, {}, Graph{}}),
                  "SubGraph { inputs: [], outputs: [], inner: " + kEmptyGraphText + " }"));
  // The payload needs a concrete operator, so the row uses Cat with no tensors and dimension 0.
  // The payload prints directly as "Cat { ... }", without a second Aten wrapper around it.
  rows.push_back(checked_row(
      "OperatorKind::Aten", OperatorKind(kind::Aten{{}, {}, aten::Aten(aten::op::Cat{{}, 0})}),
      "Aten { inputs: [], outputs: [], inner: Cat { tensors: [], dim: 0 } }"));
  // A default PrimitiveOp prints as the bare word Noop. It is a different type from the Noop kind
  // in the first row, which prints with its input and output. The other primitives are covered by
  // the PrimitiveOp row in operator_rows.cc.
  rows.push_back(checked_row("OperatorKind::Primitive",
                             OperatorKind(kind::Primitive{{}, TensorIndex{}, PrimitiveOp()}),
                             "Primitive { inputs: [], output: TensorIndex(0), inner: Noop }"));
  // There are two levels of "inner" here: the kind holds a TacticKernel, which in turn holds a
  // TensorKernel. The TensorKernel part is the same text as in the TensorKernel row further down,
  // so a change to how that type prints has to be made in both rows. The defaults that are not
  // empty are Float32 for both descriptors and EinsumByDpe for the kernel kind.
  rows.push_back(checked_row(
      "OperatorKind::TacticKernel",
      OperatorKind(kind::TacticKernel{{}, TensorIndex{}, TacticKernel{}}),
      "TacticKernel { inputs: [], output: TensorIndex(0), inner: TacticKernel { inner: "
      "TensorKernel { reads: [], ein_ops: None, vector_ops: None, write: Write { input: "
      "TensorDescriptor { shape: [], element_type: Float32 }, output: TensorDescriptor { shape: "
      "[], element_type: Float32 } } }, kind: EinsumByDpe, sparse_axes: SparseAxisMap { inner: [] "
      "} } }"));
  rows.push_back(checked_row("OperatorKind::Lower", OperatorKind(kind::Lower{}),
                             "Lower { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(checked_row("OperatorKind::Unlower", OperatorKind(kind::Unlower{}),
                             "Unlower { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The axis is a typed index and prints as AxisIndex(0). Gather and Scatter below print their
  // axis as a plain 0, so the two forms are not interchangeable in the expected text.
  rows.push_back(
      checked_row("OperatorKind::Concatenation", OperatorKind(kind::Concatenation{}),
                  "Concatenation { inputs: [], output: TensorIndex(0), axis: AxisIndex(0) }"));
  // This kind keeps offset and steps as lists, empty by default. The primitive of the same name in
  // operator_rows.cc instead prints one axis with an optional start and end.
  rows.push_back(checked_row(
      "OperatorKind::Slice", OperatorKind(kind::Slice{}),
      "Slice { input: TensorIndex(0), output: TensorIndex(0), offset: [], steps: [] }"));
  rows.push_back(checked_row("OperatorKind::Reshape", OperatorKind(kind::Reshape{}),
                             "Reshape { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(
      checked_row("OperatorKind::Coalesce", OperatorKind(kind::Coalesce{}),
                  "Coalesce { inputs: [], output: TensorIndex(0), offset: [], safe: false }"));
  // Sparsity comes last here, after output and axis. GatherKernel, DmaCommandGather and
  // TensorDmaGather print it before output, so text copied from one gather row to another will not
  // match.
  rows.push_back(checked_row("OperatorKind::Gather", OperatorKind(kind::Gather{}),
                             "Gather { input: TensorIndex(0), indices: TensorIndex(0), output: "
                             "TensorIndex(0), axis: 0, sparsity: None }"));
  // The member order is table, updates, indices, output. Updates come before indices, and as all
  // four print as TensorIndex(0), the member names are the sole evidence of that order in the
  // text.
  rows.push_back(checked_row("OperatorKind::Scatter", OperatorKind(kind::Scatter{}),
                             "Scatter { table: TensorIndex(0), updates: TensorIndex(0), indices: "
                             "TensorIndex(0), output: TensorIndex(0), axis: 0 }"));
  rows.push_back(checked_row("OperatorKind::Bridge", OperatorKind(kind::Bridge{}),
                             "Bridge { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(checked_row("OperatorKind::LowLevelLower", OperatorKind(kind::LowLevelLower{}),
                             "LowLevelLower { input: TensorIndex(0), output: TensorIndex(0) }"));
  // Unlike LowLevelLower, this kind carries a limits list, which prints as [] when nothing is set.
  // The two rows are therefore not mirror images.
  rows.push_back(
      checked_row("OperatorKind::LowLevelUnlower", OperatorKind(kind::LowLevelUnlower{}),
                  "LowLevelUnlower { input: TensorIndex(0), output: TensorIndex(0), limits: [] }"));
  // The default pad value prints by name as Zero, not as the number 0. LowLevelMask and
  // LowLevelLastMask print theirs the same way, so renaming that default touches all three rows.
  rows.push_back(checked_row("OperatorKind::LowLevelIntraPad",
                             OperatorKind(kind::LowLevelIntraPad{}),
                             "LowLevelIntraPad { input: TensorIndex(0), output: TensorIndex(0), "
                             "output_pad: [], pad_value: Zero }"));
  rows.push_back(checked_row("OperatorKind::LowLevelMask", OperatorKind(kind::LowLevelMask{}),
                             "LowLevelMask { input: TensorIndex(0), output: TensorIndex(0), "
                             "ranges_per_cluster: [], pad_value: Zero }"));
  // Offset is a single number along one axis here, where the Slice kind above prints a list of
  // offsets.
  rows.push_back(checked_row("OperatorKind::LowLevelSlice", OperatorKind(kind::LowLevelSlice{}),
                             "LowLevelSlice { input: TensorIndex(0), output: TensorIndex(0), "
                             "offset: 0, axis: AxisIndex(0) }"));
  rows.push_back(checked_row("OperatorKind::LowLevelReshape", OperatorKind(kind::LowLevelReshape{}),
                             "LowLevelReshape { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(checked_row(
      "OperatorKind::LowLevelConcatenation", OperatorKind(kind::LowLevelConcatenation{}),
      "LowLevelConcatenation { inputs: [], output: TensorIndex(0), axis: AxisIndex(0) }"));
  // The "<error: ...>" parts belong to the expected text. A default sequencer has
  // target_tail_shape_alignment 0, below the required minimum of 1, so the two shapes derived from
  // it print the reason in place of a shape. In the same way words_per_packet prints an error
  // carrying the value 0. Printing carries on after each one, so the members that follow are still
  // compared. Giving the alignment a valid default would change both shape entries. Note also that
  // num_exec defaults to 1, not 0, and that "context" appears twice: once inside the TuExec part
  // and once as the CommandContext beside it.
  rows.push_back(checked_row(
      "OperatorKind::CorvaneCommand", OperatorKind(kind::CorvaneCommand{}),
      "CorvaneCommand { inner: TuExec { inner: CommandTuExec { fetch_unit: FetchUnit { "
      "fetch_sequencer: Base(FetchSequencer { fetch_mode: TensorLoop, output_shape: <error: tail "
      "alignment must be at least 1>, output_element_type: Float32, sequencer: Sequencer { "
      "source_shape: [] | [] | [] | [](0), element_type: Float32, target_shape: <error: tail "
      "alignment must be at least 1>, target_tail_shape_alignment: 0, projection: 0:[] }, "
      "padding: AllSlice(None), conversion: None, custom_bases: None, fetch_size_mode: "
      "PreserveValidFlits { target_tail_volume: None } }), fetch_network: FetchNetwork { "
      "input_shape: [] (0), packed_input_shape: FetchNetworkInputShape { shape: [] (0) }, "
      "broadcasted_shape: [] (0), output_shape: [] (0), flit_length: 0, element_type: Float32, "
      "words_per_packet: <error: unsupported broadcast kind, words_per_packet = 0>, "
      "broadcast_kind: Direct } }, operation_unit: None, global_adder_tree: None, pass_op: None, "
      "cast_compaction: None, transpose_engine: None, commit_to: None, output_shape: [] (0), "
      "context: Main { dual_channel: false }, context_id: Random, num_exec: 1, loop_axes: [], "
      "fill_output_zero: false } }, context: CommandContext { sram_inputs: [], trf: None, "
      "ve_rhs_scalar_reg_srams: [], ve_rhs_vrfs: [], ve_rhs_vacc: None, lookup_table: [], "
      "fetch_custom_base: None, commit_custom_base: None, custom_snoop_bitmap: [], "
      "custom_padding: None, branch_log: None, vrf_cache_scratchpad: None, shared_output: None, "
      "zero_points: None }, outputs: CommandOutputs { main_output: None, vacc_outputs: [], "
      "branch_log_output: None } }"));
  // Thirteen positional initializers, in the order the members print. The empty braces stand in
  // turn for vrfs, tail_padding, slidings and the two zero points, and tail_padding prints as (0,
  // 0) rather than as an empty list. The inner contraction prints as a table over many lines: two
  // element types, a header of fifteen columns and five blank rows. That text has no newline at
  // its end, so ", tail_padding" follows directly on the last corner of the frame. Adding or
  // renaming a column changes every frame line or the header in kEmptyContractionText.
  rows.push_back(checked_row(
      "OperatorKind::LowLevelTuContraction",
      OperatorKind(kind::LowLevelTuContraction{
          TensorIndex{}, TensorIndex{}, {}, TensorIndex{}, TuContraction{}, {}, ReduceMode::Add,
          {}, std::nullopt, AccMajorMode::RowMajor, {}, {}, tu::EinsumSegmentInfo{}}),
      "LowLevelTuContraction { input: TensorIndex(0), filter: TensorIndex(0), vrfs: [], output: "
      "TensorIndex(0), inner: " +
          kEmptyContractionText +
          ", tail_padding: (0, 0), reduce_mode: Add, slidings: [], vector_ops: None, "
          "acc_major_mode: RowMajor, input_zero_point: None, filter_zero_point: None, "
          "segment_info: EinsumSegmentInfo { separate_vector_ops: false, segments: [] } }"));
  rows.push_back(
      checked_row("OperatorKind::AlignedRepartition", OperatorKind(kind::AlignedRepartition{}),
                  "AlignedRepartition { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The two slices and the broadcast axes are separate lists, and each prints as [] by default.
  // The text shows that all three exist, but not which of them a given value would land in.
  rows.push_back(checked_row("OperatorKind::LowLevelTranspose2",
                             OperatorKind(kind::LowLevelTranspose2{}),
                             "LowLevelTranspose2 { input: TensorIndex(0), output: TensorIndex(0), "
                             "input_slice: [], output_slice: [], broadcast_axes: [] }"));
  // Two different lists are named "inputs": the outer one belongs to the kind, the inner one to
  // its VectorOps. Both are empty here, so only their position tells them apart.
  rows.push_back(checked_row(
      "OperatorKind::LowLevelVectorOps", OperatorKind(kind::LowLevelVectorOps{}),
      "LowLevelVectorOps { inputs: [], output: TensorIndex(0), inner: VectorOps { inputs: [], "
      "insts: [] } }"));
  // The multi-pass payload keeps its own num_inputs, printed as 0, beside the input list of the
  // kind. They are separate members, and an empty list in one does not derive from the count in
  // the other in this text.
  rows.push_back(checked_row("OperatorKind::LowLevelVePassOps",
                             OperatorKind(kind::LowLevelVePassOps{{}, TensorIndex{}, VeMultiPass{}}),
                             "LowLevelVePassOps { inputs: [], output: TensorIndex(0), inner: "
                             "VeMultiPass { num_inputs: 0, pass_contexts: [], mask_operands: [] } }"));
  // The empty VectorOps text appears three times, for the two pre-process steps and the
  // post-process step, so a change to that type's printing must be repeated here and in the
  // LowLevelVectorOps row. The default instruction defines DefId(0) and is an Identity that reads
  // DefId(0), its own id. That is merely the default value being printed, not an example of a
  // meaningful instruction.
  rows.push_back(checked_row(
      "OperatorKind::LowLevelBinaryOp", OperatorKind(kind::LowLevelBinaryOp{}),
      "LowLevelBinaryOp { lhs: TensorIndex(0), rhs: TensorIndex(0), vrfs: [], output: "
      "TensorIndex(0), lhs_pre_process: VectorOps { inputs: [], insts: [] }, rhs_pre_process: "
      "VectorOps { inputs: [], insts: [] }, bin_op: Instruction { def: DefId(0), expr: "
      "Identity(Tensor(DefId(0))), source: \"\" }, post_process: VectorOps { inputs: [], insts: "
      "[] } }"));
  rows.push_back(
      checked_row("OperatorKind::View", OperatorKind(kind::View{}),
                  "View { input: TensorIndex(0), output: TensorIndex(0), offset_in_bytes: 0 }"));
  // All six LoweredSlide members are 0, so this row pins their names and order alone. The
  // LoweredSlide row in operator_rows.cc gives them the values 1 to 6, which is where a mix-up
  // between members would show.
  rows.push_back(
      checked_row("OperatorKind::HaloExchange", OperatorKind(kind::HaloExchange{}),
                  "HaloExchange { input: TensorIndex(0), output: TensorIndex(0), lowered_slide: "
                  "LoweredSlide { frame_per_partition: 0, stride: 0, window: 0, dilation: 0, lpad: "
                  "0, rpad: 0 }, original_axis_size: 0 }"));
  // The graph text sits in the middle of the expected string, because repeat_count prints after
  // inner. The final initializer 0 is that count.
  rows.push_back(checked_row(
      "OperatorKind::Repeat", OperatorKind(kind::Repeat{{}, {}, Graph{}, 0}),
      "Repeat { inputs: [], outputs: [], inner: " + kEmptyGraphText + ", repeat_count: 0 }"));
  // Despite its name this kind prints no graph. It refers to its schedule by schedule_id and lists
  // the buffer types of inputs and outputs separately, so kEmptyGraphText is not used.
  rows.push_back(
      checked_row("OperatorKind::ScheduledSubGraph", OperatorKind(kind::ScheduledSubGraph{}),
                  "ScheduledSubGraph { inputs: [], outputs: [], input_buffer_types: [], "
                  "output_buffer_types: [], schedule_id: 0, cycles: 0, required_sram: 0 }"));
  // Output is a single TensorIndex here, while SubGraph, Repeat and RepeatOverSplit hold a list of
  // outputs. That is why the second initializer is TensorIndex{} and not an empty pair of braces.
  rows.push_back(checked_row("OperatorKind::RepeatedContraction",
                             OperatorKind(kind::RepeatedContraction{{}, TensorIndex{}, Graph{}}),
                             "RepeatedContraction { inputs: [], output: TensorIndex(0), inner: " +
                                 kEmptyGraphText + " }"));
  // The first three initializers are all empty braces, for inputs, outputs and split in that
  // order. The graph comes last, as in SubGraph.
  rows.push_back(checked_row(
      "OperatorKind::RepeatOverSplit", OperatorKind(kind::RepeatOverSplit{{}, {}, {}, Graph{}}),
      "RepeatOverSplit { inputs: [], outputs: [], split: [], inner: " + kEmptyGraphText + " }"));
  // Apart from the leading kind name this text equals that of LowLevelSlice, with the same offset
  // and axis members. The kind name is what keeps the two rows distinct.
  rows.push_back(checked_row("OperatorKind::LowLevelSplit", OperatorKind(kind::LowLevelSplit{}),
                             "LowLevelSplit { input: TensorIndex(0), output: TensorIndex(0), "
                             "offset: 0, axis: AxisIndex(0) }"));
  // A join takes a list of inputs and gives one output, whereas LowLevelSplit names one input and
  // one output. Its members match those of Concatenation and LowLevelConcatenation.
  rows.push_back(
      checked_row("OperatorKind::LowLevelJoin", OperatorKind(kind::LowLevelJoin{}),
                  "LowLevelJoin { inputs: [], output: TensorIndex(0), axis: AxisIndex(0) }"));
  rows.push_back(checked_row("OperatorKind::LowLevelTypecast",
                             OperatorKind(kind::LowLevelTypecast{}),
                             "LowLevelTypecast { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(checked_row(
      "OperatorKind::LowLevelCustomBroadcast", OperatorKind(kind::LowLevelCustomBroadcast{}),
      "LowLevelCustomBroadcast { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(checked_row("OperatorKind::TacticRestride", OperatorKind(kind::TacticRestride{}),
                             "TacticRestride { input: TensorIndex(0), output: TensorIndex(0) }"));
  // Member for member this matches TacticRestride. For such kinds, which hold just an input and an
  // output, the printed name is the whole difference between the rows.
  rows.push_back(checked_row("OperatorKind::LowLevelRestride",
                             OperatorKind(kind::LowLevelRestride{}),
                             "LowLevelRestride { input: TensorIndex(0), output: TensorIndex(0) }"));
  // One alternative has to be chosen for the payload, and GatherI32 at its defaults prints dim 0
  // and sparse_grad false. The ModelRewriterKind row in operator_rows.cc prints it with other
  // values and adds SparseSelect.
  rows.push_back(
      checked_row("OperatorKind::ModelRewriter",
                  OperatorKind(kind::ModelRewriter{
                      {}, TensorIndex{}, ModelRewriterOp{model_rewriter_op::GatherI32{}}}),
                  "ModelRewriter { inputs: [], output: TensorIndex(0), inner: GatherI32 { dim: 0, "
                  "sparse_grad: false } }"));
  // The optional scope is left out and prints as None. The ModelCompressionKind row in
  // operator_rows.cc covers the case where it is set, which prints as Some("s").
  rows.push_back(checked_row(
      "OperatorKind::ModelCompression",
      OperatorKind(kind::ModelCompression{
          {}, TensorIndex{}, ModelCompressionOp{model_compression_op::TypeEmulationCastOut{}}}),
      "ModelCompression { inputs: [], output: TensorIndex(0), inner: TypeEmulationCastOut { scope: "
      "None } }"));
  rows.push_back(checked_row("OperatorKind::Cast", OperatorKind(kind::Cast{}),
                             "Cast { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The two ratios print as 0.0 and not 0, which shows they are floating-point members next to the
  // integer axis. Sparsity and shared_output both come before output in this kind.
  rows.push_back(checked_row(
      "OperatorKind::DmaCommandGather", OperatorKind(kind::DmaCommandGather{}),
      "DmaCommandGather { input: TensorIndex(0), indices: TensorIndex(0), sparsity: None, "
      "shared_output: None, output: TensorIndex(0), sparse_axis_size_stride: None, dma_request: "
      "[], axis: 0, is_last: false, read_ratio: 0.0, sparse_ratio: 0.0 }"));
  // The default split_table_shape prints as "offset: 0, []" with no type name or braces around it.
  // The comma inside it is part of that one value, so "offset" is not a member of the kind,
  // although the text reads that way.
  rows.push_back(checked_row("OperatorKind::DmaCommandScatter",
                             OperatorKind(kind::DmaCommandScatter{}),
                             "DmaCommandScatter { table: TensorIndex(0), updates: TensorIndex(0), "
                             "indices: TensorIndex(0), output: TensorIndex(0), split_table_shape: "
                             "offset: 0, [], dma_request: [], axis: 0, is_last: false }"));
  rows.push_back(
      checked_row("OperatorKind::DmaCommandSramToSpm", OperatorKind(kind::DmaCommandSramToSpm{}),
                  "DmaCommandSramToSpm { input: TensorIndex(0), output: TensorIndex(0) }"));
  rows.push_back(
      checked_row("OperatorKind::DmaCommandDramToSpm", OperatorKind(kind::DmaCommandDramToSpm{}),
                  "DmaCommandDramToSpm { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The command prints in its printed form inside the kind's braces: one line of memory kinds,
  // then five lines per bundle (each base decoded as an SRAM address, then that side's view).
  rows.push_back(configured_row(
      "OperatorKind::DmaCommand",
      OperatorKind(kind::DmaCommand{
          TensorIndex{1}, TensorIndex{2}, TensorIndex{3},
          tu::DmaCommand{{ir_common::DmaBundle{
                             {64, 16},
                             {ir_common::DmaBundleAxis{ir_common::AxisTag::labelled("W"), 1, {8, 8}}}}},
                         ir_common::MemoryKind::Dram, ir_common::MemoryKind::Sram}}),
      "DmaCommand { input: TensorIndex(1), shared_output: Some(TensorIndex(2)), output: "
      "TensorIndex(3), inner: Type: dram to sram\n"
      "<src base> AddressInfo=remote=false cluster=0 pe=0 dmn=0 slice=0 inslice=64\n"
      "64:[W=1:8]\n"
      "<dst base> AddressInfo=remote=false cluster=0 pe=0 dmn=0 slice=0 inslice=16\n"
      "16:[W=1:8]\n"
      "----------------------------------------\n }",
      tu::dma_fixtures::dma_test_config(1)));
  // There are two separate optional members, sparsity before output and tensor_sparsity at the
  // end. Both print as None, so a value set in the wrong one would not be noticed by this row.
  rows.push_back(
      checked_row("OperatorKind::GatherKernel", OperatorKind(kind::GatherKernel{}),
                  "GatherKernel { input: TensorIndex(0), indices: TensorIndex(0), sparsity: None, "
                  "output: TensorIndex(0), axis: 0, tensor_sparsity: None }"));
  rows.push_back(checked_row("OperatorKind::ScatterKernel", OperatorKind(kind::ScatterKernel{}),
                             "ScatterKernel { table: TensorIndex(0), updates: TensorIndex(0), "
                             "indices: TensorIndex(0), output: TensorIndex(0), axis: 0 }"));
  rows.push_back(checked_row("OperatorKind::SyncSpmTensor", OperatorKind(kind::SyncSpmTensor{}),
                             "SyncSpmTensor { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The first six members are those of GatherKernel in the same order; sparsity_tactic and
  // sparse_axis_size_stride follow them. A change to the shared part of one kind does not alter
  // the other, so the two texts are kept up separately.
  rows.push_back(checked_row("OperatorKind::TensorDmaGather", OperatorKind(kind::TensorDmaGather{}),
                             "TensorDmaGather { input: TensorIndex(0), indices: TensorIndex(0), "
                             "sparsity: None, output: TensorIndex(0), axis: 0, tensor_sparsity: "
                             "None, sparsity_tactic: None, sparse_axis_size_stride: None }"));
  // Shares the unbraced split_table_shape form with DmaCommandScatter, but goes straight on to
  // axis: it prints neither dma_request nor is_last.
  rows.push_back(checked_row(
      "OperatorKind::TensorDmaScatter", OperatorKind(kind::TensorDmaScatter{}),
      "TensorDmaScatter { table: TensorIndex(0), updates: TensorIndex(0), indices: TensorIndex(0), "
      "output: TensorIndex(0), split_table_shape: offset: 0, [], axis: 0 }"));
  rows.push_back(checked_row(
      "OperatorKind::ClusterSync", OperatorKind(kind::ClusterSync{}),
      "ClusterSync { input: TensorIndex(0), output: TensorIndex(0), buffer_type: Dram }"));
  // The default command is a send with the sync kind Cluster, printed as Send(Cluster). Receiving
  // and the Core kind are shown in the SyncDirection row of operator_rows.cc.
  rows.push_back(checked_row("OperatorKind::SyncCommand", OperatorKind(kind::SyncCommand{}),
                             "SyncCommand { input: TensorIndex(0), output: TensorIndex(0), "
                             "command: Send(Cluster), buffer_type: Dram }"));
  rows.push_back(checked_row(
      "OperatorKind::TensorDmaIdentityUsingSramAndScratchPad",
      OperatorKind(kind::TensorDmaIdentityUsingSramAndScratchPad{}),
      "TensorDmaIdentityUsingSramAndScratchPad { input: TensorIndex(0), output: TensorIndex(0) }"));
  // Bias is a plain TensorIndex here, so it prints as TensorIndex(0) and cannot print as None, in
  // contrast to bias_opt in the Einsum row. The groups value 0 is just the default; a convolution
  // that is to run needs at least one group.
  rows.push_back(checked_row(
      "OperatorKind::BcqConv", OperatorKind(kind::BcqConv{}),
      "BcqConv { input: TensorIndex(0), binary_weight: TensorIndex(0), weight: TensorIndex(0), "
      "bias: TensorIndex(0), output: TensorIndex(0), paddings: [], strides: [], dilations: [], "
      "clipping: Clipping { min: 0.0, max: 0.0 }, groups: 0 }"));
  rows.push_back(
      checked_row("OperatorKind::BcqLinear", OperatorKind(kind::BcqLinear{}),
                  "BcqLinear { input: TensorIndex(0), binary_weight: TensorIndex(0), weight: "
                  "TensorIndex(0), bias: TensorIndex(0), output: TensorIndex(0) }"));
  // The axis is held as a label and prints as an AxisTagLabel, not as the AxisIndex(0) or plain 0
  // seen in other rows.
  rows.push_back(
      checked_row("OperatorKind::SingleDimRepartition", OperatorKind(kind::SingleDimRepartition{}),
                  "SingleDimRepartition { input: TensorIndex(0), output: TensorIndex(0), axis: "
                  "AxisTagLabel { inner: \"\" }, original_axis_size: 0 }"));
  rows.push_back(checked_row(
      "OperatorKind::LowLevelTailCrop", OperatorKind(kind::LowLevelTailCrop{}),
      "LowLevelTailCrop { input: TensorIndex(0), output: TensorIndex(0), offsets: [] }"));
  // The bias is optional, but its equation is a member of its own and still prints when bias_opt
  // is None. Input equations form a list, while the output has a single one.
  rows.push_back(checked_row("OperatorKind::Einsum", OperatorKind(kind::Einsum{}),
                             "Einsum { inputs: [], output: TensorIndex(0), input_equations: [], "
                             "output_equation: \"\", bias_opt: None, bias_equation: \"\" }"));
  // Inner is itself a list in this kind, so its default prints as [] and not as a braced payload.
  rows.push_back(checked_row("OperatorKind::LowLevelTuOps", OperatorKind(kind::LowLevelTuOps{}),
                             "LowLevelTuOps { inputs: [], output: TensorIndex(0), inner: [] }"));
  // TensorKernel is the name of both the kind and its payload, so it appears twice in the text.
  // The payload part must stay equal to the one nested in the TacticKernel row.
  rows.push_back(checked_row(
      "OperatorKind::TensorKernel", OperatorKind(kind::TensorKernel{{}, TensorIndex{}, TensorKernel{}}),
      "TensorKernel { inputs: [], output: TensorIndex(0), inner: TensorKernel { reads: [], ein_ops: "
      "None, vector_ops: None, write: Write { input: TensorDescriptor { shape: [], element_type: "
      "Float32 }, output: TensorDescriptor { shape: [], element_type: Float32 } } } }"));
  // This kind wraps another complete OperatorKind, so one has to be supplied, and Noop is the
  // smallest. The wrapped kind prints as it does alone, which means that a change to Noop's text
  // affects this row as well as the first one.
  rows.push_back(
      checked_row("OperatorKind::CorvaneCommandSpec",
                  OperatorKind(kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{})}),
                  "CorvaneCommandSpec { trf_mode: None, inner: Noop { input: TensorIndex(0), "
                  "output: TensorIndex(0) } }"));
  rows.push_back(checked_row("OperatorKind::Unpack", OperatorKind(kind::Unpack{}),
                             "Unpack { input: TensorIndex(0), output: TensorIndex(0) }"));
  // The axis is optional and prints as None, unlike the axis members that default to index 0. The
  // mask value is floating point and prints as 0.0.
  rows.push_back(checked_row("OperatorKind::LowLevelTrim", OperatorKind(kind::LowLevelTrim{}),
                             "LowLevelTrim { input: TensorIndex(0), output: TensorIndex(0), axis: "
                             "None, valid_size: 0, mask_value: 0.0 }"));
  // Padding, stride and dilation are lists whose length is not fixed by the type name, so all
  // three are empty here. Conv2d below holds them as structures with named members instead.
  rows.push_back(
      checked_row("OperatorKind::Conv", OperatorKind(kind::Conv{}),
                  "Conv { input: TensorIndex(0), filter: TensorIndex(0), bias: TensorIndex(0), "
                  "output: TensorIndex(0), general_padding: [], general_stride: [], "
                  "general_dilation: [], clipping: Clipping { min: 0.0, max: 0.0 }, groups: 0 }"));
  // Padding prints in the order top, left, bottom, right, and the two HeightWidth values print
  // height first. With zeros throughout, the order of values is not tested here; the Padding and
  // HeightWidth rows in operator_rows.cc use distinct numbers for that.
  rows.push_back(
      checked_row("OperatorKind::Conv2d", OperatorKind(kind::Conv2d{}),
                  "Conv2d { input: TensorIndex(0), filter: TensorIndex(0), bias: TensorIndex(0), "
                  "output: TensorIndex(0), padding: Padding { top: 0, left: 0, bottom: 0, right: 0 "
                  "}, stride: HeightWidth { height: 0, width: 0 }, dilation: HeightWidth { height: "
                  "0, width: 0 }, clipping: Clipping { min: 0.0, max: 0.0 }, groups: 0 }"));
  // PadAxisInfos prints as a wrapper in round brackets around its list, so an empty one reads
  // PadAxisInfos([]) and not a bare [].
  rows.push_back(
      checked_row("OperatorKind::LowLevelLastMask", OperatorKind(kind::LowLevelLastMask{}),
                  "LowLevelLastMask { input: TensorIndex(0), output: TensorIndex(0), pad_info: "
                  "PadInfo { pad_value: Zero, pad_axis_infos: PadAxisInfos([]) } }"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
