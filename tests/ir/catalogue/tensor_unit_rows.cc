// Catalogue rows of the tensor-unit blocks. Each row spells out its own record: the name, every
// member in declaration order and the members' plain values; a member that is itself a block
// with a row of its own, or a shape with a hand-written form, is written by its own printer.
// Enum rows list every variant in tag order.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/debug.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tu/fetch_unit/fetch_sequencer_kind.h"
#include "tu/fetch_unit/fetch_unit.h"
#include "tu/records/register_file_commits.h"
#include "tu/unit/tensor_unit.h"

namespace npu::ir::catalogue_testing {

using namespace tu;
using base::debug_string;
using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::ElementType;

namespace {

// Every variant of an enum whose variants run from 0 to `last`, in tag order.
template <class E>
std::vector<E> every_variant(E last) {
  // Works only for enums numbered without gaps, since the numbers are cast back to the enum. The
  // caller names the last variant; one added after it would be left out of the list until the call
  // is changed too.
  std::vector<E> variants;
  // The bound is inclusive. LvMin is number 3, so v runs through 0, 1, 2 and 3 and gives the four
  // names in that row.
  for (int v = 0; v <= static_cast<int>(last); ++v) variants.push_back(static_cast<E>(v));
  return variants;
}

// The smallest shape that is not empty, printed as [W=4], so that a filled shape member can be
// told from one left at its default.
ir_common::TaggedShape w4() { return {{ir_common::TagSize{AxisTag::labelled("W"), 4}}}; }

}  // namespace

// Prepares the sample records first and pushes the rows afterwards. Expected text for nested
// blocks is produced by calling debug_string on the same sample, so an outer row checks its own
// member names, order and plain values, and does not fail merely because the text of a nested
// block changes.
std::vector<CatalogueRow> tensor_unit_catalogue_rows() {
  // Default shapes, the same as the shape members that the samples below leave unset. Their text
  // can therefore stand in for those members in the expected strings.
  const ir_common::BufferShape buffer;
  const ir_common::MultiShape multi;
  const std::string buffer_text = debug_string(buffer);
  const std::string multi_text = debug_string(multi);

  // Promotion info and valid count are left unset and must print as None; the remaining plain
  // members get values that can be recognised in the text.
  GlobalAdderTree gat;
  gat.element_type = ElementType(ElementKind::Bfloat16);
  gat.contraction_mode = GatContractionMode::GatMax;
  gat.num_contraction_axes = 1;
  gat.promoted_axes = {0, 2};
  // An entry prints as a bare tuple, tag first and then 1 and 2, without member names. Unequal
  // numbers make a swap visible.
  gat.output_padding = {GatOutputPadding{AxisTag::labelled("P"), 1, 2}};
  gat.context = ExecutionContext::sub();
  // The id differs from the 7 given to the tensor unit below, so the tree nested in that unit can
  // be seen to keep its own id.
  gat.context_id = ContextId::id(2);

  LocalVectorReduceTree reduce_tree;
  reduce_tree.original_shape = w4();
  // No quantization info is passed with this quantized kind, so the row expects the text of a
  // default QuantizationInfo inside Int8.
  reduce_tree.element_type = ElementType(ElementKind::Int8);
  reduce_tree.contraction_mode = LvContractionMode::LvMin;
  // An optional member, expected as Some(4). The accumulation groups next to it are left unset and
  // expected as None.
  reduce_tree.group_size = 4;
  reduce_tree.fxp_shift_rounding_mode = FxpShiftRoundingMode::KeepSticky;

  VectorRegisterFileIndexer indexer;
  indexer.indexer_module = CorvaneAlu::FpExp;
  indexer.read_mode = ReadMode::BroadcastRead;
  indexer.tile_axis_size = {TileAxisSize{0, 2}};
  // Doubled braces are how fmt writes a literal brace; the single pair takes the sequencer text.
  // The finished string is used for the indexer's own row and nested in the two texts built from
  // it later.
  const std::string indexer_text = fmt::format(
      "VectorRegisterFileIndexer {{ sequencer: {}, indexer_module: FpExp, read_mode: "
      "BroadcastRead, tile_axis_size: [TileAxisSize {{ index: 0, size: 2 }}] }}",
      debug_string(indexer.sequencer));
  // Two read slots, the first empty and the second filled, which print as [None, Some(...)],
  // followed by an empty write slot. The indexer must be fully set before this line, because its
  // value goes into the record here.
  const VectorRegisterFileSequencer register_sequencer{{std::nullopt, indexer}, std::nullopt};
  const std::string register_sequencer_text = fmt::format(
      "VectorRegisterFileSequencer {{ read_indexer: [None, Some({})], write_indexer: None }}",
      indexer_text);

  const LoadVectorRegisterFile load_vector;
  // Kept in a variable because both the LoadVectorRegisterFile row and the VectorRegisterFileUnit
  // row need it.
  const std::string load_vector_text = fmt::format(
      "LoadVectorRegisterFile {{ load_register_file: {} }}",
      debug_string(load_vector.load_register_file));

  const OperationUnit operation;
  const FetchUnit fetch_unit;
  const WriteToRegisterFile write;

  TransposeEngine transpose;
  transpose.element_type = ElementType(ElementKind::RawInt8);
  // The four counts take the values 1 to 4 so that two members printed in the wrong order would
  // change the text.
  transpose.fetch_in_cols = 1;
  transpose.fetch_in_rows = 2;
  transpose.fetch_out_rows = 3;
  transpose.te_valid_length_multiple = 4;
  // Sets the flag to true, since a context left at its default already prints dual_channel: false,
  // as the LocalVectorReduceTree row shows.
  transpose.context = ExecutionContext::main(true);

  TensorUnit unit;
  unit.gat_after_ve = true;
  unit.context = ExecutionContext::sub();
  unit.context_id = ContextId::id(7);
  // Assigned after the tree has been filled in. The TensorUnit row prints gat itself to get the
  // expected nested text, so gat must not be modified after this line.
  unit.global_adder_tree = gat;

  std::vector<CatalogueRow> rows;
  // A random context prints only the word Random and no number, which keeps the expected text the
  // same from run to run.
  rows.push_back(checked_row("ContextId", std::vector<ContextId>{ContextId::random(), ContextId::id(3)},
                             "[Random, Id { inner: 3 }]"));
  // ClipMax is number 18, so the list holds 19 names. A variant inserted in the middle has to be
  // inserted at the same place in the text.
  rows.push_back(checked_row(
      "CorvaneAlu", every_variant(CorvaneAlu::ClipMax),
      "[Dunmark, LogicAnd, LogicOr, LogicXor, LogicLshift, LogicRshift, FxpAdd, FxpLshift, "
      "FxpMul, FxpRshift, FpFma, FpFpu, FpExp, FpMul0, FpMul1, FpDiv, ClipAdd, ClipMin, ClipMax]"));
  rows.push_back(checked_row(
      "ExecutionContext",
      std::vector<ExecutionContext>{ExecutionContext::main(true), ExecutionContext::sub()},
      "[Main { dual_channel: true }, Sub]"));
  // Both alternatives wrap their sequencer in parentheses. The expected inner text comes from
  // separately built default sequencers, which works because the samples hold defaults as well.
  rows.push_back(checked_row(
      "FetchSequencerKind",
      std::vector<FetchSequencerKind>{{fetch_sequencer_kind::Base{}},
                                      {fetch_sequencer_kind::Multi{}}},
      fmt::format("[Base({}), Multi({})]", debug_string(FetchSequencer{}),
                  debug_string(MultiShapeFetchSequencer{}))));
  rows.push_back(checked_row(
      "FetchUnit", fetch_unit,
      fmt::format("FetchUnit {{ fetch_sequencer: {}, fetch_network: {} }}",
                  debug_string(fetch_unit.fetch_sequencer), debug_string(fetch_unit.fetch_network))));
  rows.push_back(checked_row("FxpShiftRoundingMode", every_variant(FxpShiftRoundingMode::KeepSticky),
                             "[AwayFromZero, ToNearestEven, KeepSticky]"));
  rows.push_back(checked_row("GatContractionMode", every_variant(GatContractionMode::GatAddSat),
                             "[GatAdd, GatMax, GatMin, GatMul, GatAddSat]"));
  rows.push_back(checked_row(
      "GlobalAdderTree", gat,
      fmt::format("GlobalAdderTree {{ input_shape: {}, element_type: Bfloat16, contraction_mode: "
                  "GatMax, num_contraction_axes: 1, promoted_axes: [0, 2], output_padding: "
                  "[(Label {{ inner: AxisTagLabel {{ inner: \"P\" }} }}, 1, 2)], promotion_info: "
                  "None, valid_count: None, context: Sub, context_id: Id {{ inner: 2 }} }}",
                  buffer_text)));
  rows.push_back(checked_row("LoadVectorRegisterFile", load_vector, load_vector_text));
  // Context and context id were never set on this sample, so the text also pins their defaults: a
  // main context with one channel and a random id.
  rows.push_back(checked_row(
      "LocalVectorReduceTree", reduce_tree,
      fmt::format("LocalVectorReduceTree {{ input_shape: {}, original_shape: [W=4], element_type: "
                  "Int8 {{ quantization_info: {} }}, contraction_mode: LvMin, group_size: Some(4), "
                  "acc_groups: None, fxp_shift_rounding_mode: Some(KeepSticky), context: Main {{ "
                  "dual_channel: false }}, context_id: Random }}",
                  buffer_text, debug_string(ir_common::QuantizationInfo{}))));
  rows.push_back(checked_row("LvContractionMode", every_variant(LvContractionMode::LvMin),
                             "[LvAdd, LvAddSat, LvMax, LvMin]"));
  rows.push_back(checked_row(
      "OperationUnit", operation,
      fmt::format("OperationUnit {{ feed_buffer: {}, tensor_register_file_sequencer: {}, "
                  "dot_product_engine: {} }}",
                  debug_string(operation.feed_buffer),
                  debug_string(operation.tensor_register_file_sequencer),
                  debug_string(operation.dot_product_engine))));
  // The row carries the name of the filled alternative, while the values are of type
  // GatValidCount.
  rows.push_back(checked_row(
      "OriginalShape",
      std::vector<GatValidCount>{{gat_valid_count::None{}}, {gat_valid_count::OriginalShape{w4()}}},
      "[None, OriginalShape { shape: [W=4] }]"));
  // Destinations 1 and 0 are given in descending order to show that the list prints as given and
  // is not sorted.
  rows.push_back(checked_row(
      "PromotionInfo",
      std::vector<PromotionInfo>{{promotion_info::None{}}, {promotion_info::PartialBroadcast{{1, 0}}}},
      "[None, PartialBroadcast { destinations: [1, 0] }]"));
  rows.push_back(checked_row("ReadMode", every_variant(ReadMode::BroadcastRead),
                             "[ContiguousRead, BroadcastRead]"));
  // Only the adder tree is filled among the optional units, so it prints inside Some and the
  // others print as None. The output shape was left at its default, which is why the shared buffer
  // text fits.
  rows.push_back(checked_row(
      "TensorUnit", unit,
      fmt::format("TensorUnit {{ fetch_sequencer: {}, fetch_network: {}, "
                  "load_tensor_register_file: None, operation_unit: None, global_adder_tree: "
                  "Some({}), vector_register_file_unit: None, vector_engine: None, "
                  "local_vector_reduce_tree: None, cast_compaction: None, transpose_engine: None, "
                  "commit_unit: {}, output_shape: {}, gat_after_ve: true, context: Sub, "
                  "context_id: Id {{ inner: 7 }}, write_to_tensor_register_file: None }}",
                  debug_string(unit.fetch_sequencer), debug_string(unit.fetch_network),
                  debug_string(gat), debug_string(unit.commit_unit), buffer_text)));
  rows.push_back(checked_row("TileAxisSize", TileAxisSize{1, 4}, "TileAxisSize { index: 1, size: 4 }"));
  // The numbered placeholder {0} puts one argument in three places, because the three shape
  // members were all left at the same default.
  rows.push_back(checked_row(
      "TransposeEngine", transpose,
      fmt::format("TransposeEngine {{ input_shape: {0}, sliced_shape: {0}, output_shape: {0}, "
                  "element_type: RawInt8, fetch_in_cols: 1, fetch_in_rows: 2, fetch_out_rows: 3, "
                  "te_valid_length_multiple: 4, context: Main {{ dual_channel: true }}, "
                  "context_id: Random }}",
                  multi_text)));
  // A record whose variants are named None and Some: Some is a struct variant, not an optional.
  rows.push_back(checked_row(
      "TrfWriteBack",
      std::vector<OptionalWriteToTensorRegisterFile>{
          {optional_trf_write::None{}}, {optional_trf_write::Some{write, 2}}},
      fmt::format("[None, Some {{ write_to_register_file: {}, mac_rows: 2 }}]",
                  debug_string(write))));
  rows.push_back(checked_row("VectorRegisterFileIndexer", indexer, indexer_text));
  rows.push_back(
      checked_row("VectorRegisterFileSequencer", register_sequencer, register_sequencer_text));
  // Joins the two strings built earlier, in the same order as the two members of the record.
  rows.push_back(checked_row(
      "VectorRegisterFileUnit", VectorRegisterFileUnit{load_vector, register_sequencer},
      fmt::format("VectorRegisterFileUnit {{ load_vector_register_file: {}, "
                  "vector_register_file_sequencer: {} }}",
                  load_vector_text, register_sequencer_text)));
  // Uses 3 for the row count where the TrfWriteBack row uses 2, and expects the default
  // multi-shape text for the output shape.
  rows.push_back(checked_row(
      "WriteToTensorRegisterFile", WriteToTensorRegisterFile{write, 3, multi},
      fmt::format("WriteToTensorRegisterFile {{ write_to_register_file: {}, mac_rows: 3, "
                  "output_shape: {} }}",
                  debug_string(write), multi_text)));
  rows.push_back(checked_row(
      "WriteToVectorRegisterFile", WriteToVectorRegisterFile{1, 2, 3, 4},
      "WriteToVectorRegisterFile { data_offset: 1, rf_size: 2, write_row_offset: 3, "
      "write_row_stride: 4 }"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
