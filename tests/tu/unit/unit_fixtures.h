#pragma once
// Tensor units for the whole-unit tests: a minimal unit whose stages agree (fetch sequencer,
// fetch network of eight slices, a commit unit taking the network's output) and builders of the
// optional blocks, each taking the shape of the stage before it so that a test breaks exactly
// the pair it means to.

#include <cstdint>
#include <utility>

#include "config/global_config.h"
#include "tests/tu/compute/compute_fixtures.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"
#include "tests/tu/trf/trf_fixtures.h"
#include "tu/unit/tensor_unit.h"

namespace npu::tu::unit_fixtures {

inline ir_common::ElementType unit_type(ir_common::ElementKind kind) {
  return ir_common::ElementType(kind);
}

// The register-file configuration of eight slices with adder-tree and vector widths.
inline config::Config unit_config() {
  config::Config config = fu_fixtures::fu_config();
  config.mac_height = 8;
  config.shift_register_width = 32;
  config.gat_data_width = 8;
  return config;
}

// Fetches C (2) x X (8) Float32 elements of each of the eight slices: 512 bytes.
inline FetchSequencer unit_fetch() {
  FetchSequencer fetch;
  fetch.sequencer.source_shape.partitioning_shape.inner = {{ir_common::AxisTag::labelled("P"), 8}};
  fetch.sequencer.source_shape.tail_shape.inner = {{ir_common::AxisTag::labelled("X"), 16}};
  fetch.sequencer.source_shape.tail_shape_alignment = 8;
  fetch.sequencer.element_type = unit_type(ir_common::ElementKind::Float32);
  fetch.sequencer.projection = {
      {fetch_fixtures::fx_axis("C", 2, 8), fetch_fixtures::fx_axis("X", 8, 1)}, 0};
  fetch.sequencer.target_tail_shape_alignment = 8;
  fetch.fetch_mode = {fetch_mode::TensorLoop{}};
  return fetch;
}

// Commits the fetch network's output as it is, taking part in the check when `alignment` is
// not 0.
inline CommitUnit unit_commit(std::uint64_t alignment) {
  CommitUnit commit;
  commit.input_shape = fn_fixtures::fn_input_shape();
  commit.input_element_type = unit_type(ir_common::ElementKind::Float32);
  commit.sliced_shape = commit.input_shape;
  commit.output_shape = commit.input_shape;
  commit.commit_in_size = 32;
  commit.output_tail_shape_alignment = alignment;
  commit.execution_context = ExecutionContext::main(false);
  return commit;
}

// Fetch sequencer, Direct fetch network and commit unit; the output is the commit output.
inline TensorUnit minimal_unit(std::uint64_t commit_alignment = 0) {
  TensorUnit unit;
  unit.fetch_sequencer = unit_fetch();
  unit.fetch_network = fn_fixtures::fn_network({broadcast_kind::Direct{}});
  unit.commit_unit = unit_commit(commit_alignment);
  unit.output_shape = unit.commit_unit.output_shape_as_buffer_shape().value();
  return unit;
}

// The buffer shape of the fetch network's output, the stream every optional stage below takes.
inline ir_common::BufferShape unit_stream() {
  return fn_fixtures::fn_network({broadcast_kind::Direct{}}).output_shape_as_buffer_shape().value();
}

inline GlobalAdderTree unit_adder_tree(ir_common::BufferShape input) {
  GlobalAdderTree tree;
  tree.input_shape = std::move(input);
  tree.element_type = unit_type(ir_common::ElementKind::Float32);
  return tree;
}

inline VectorEngine unit_vector_engine(ir_common::BufferShape input, VeOperation operation) {
  VectorEngine engine;
  engine.input_shape = std::move(input);
  engine.element_type = unit_type(ir_common::ElementKind::Float32);
  engine.operation = operation;
  return engine;
}

inline LocalVectorReduceTree unit_reduce_tree(ir_common::BufferShape input) {
  LocalVectorReduceTree tree;
  tree.input_shape = std::move(input);
  tree.element_type = unit_type(ir_common::ElementKind::Float32);
  tree.fxp_shift_rounding_mode = FxpShiftRoundingMode::AwayFromZero;
  return tree;
}

// A read indexer of the vector register file over the stream.
inline VectorRegisterFileIndexer unit_indexer() {
  VectorRegisterFileIndexer indexer;
  indexer.sequencer = unit_fetch().sequencer;
  indexer.indexer_module = CorvaneAlu::FpFma;
  indexer.read_mode = ReadMode::BroadcastRead;
  indexer.tile_axis_size = {{1, 2}};
  return indexer;
}

// Every block present (but the reduce tree, which cannot join a vector engine), every optional
// group of the blocks set.
inline TensorUnit full_unit() {
  TensorUnit unit = minimal_unit(8);
  unit.load_tensor_register_file = trf_fixtures::trf_load({{ir_common::AxisTag::labelled("R"), 2}});
  OperationUnit op;
  op.feed_buffer = compute_fixtures::worked_feed_buffer();
  op.tensor_register_file_sequencer =
      trf_fixtures::trf_seq(ir_common::ElementKind::Int8, {fetch_fixtures::fx_axis("B", 32, 1)});
  op.dot_product_engine = compute_fixtures::worked_engine();
  unit.operation_unit = op;
  GlobalAdderTree tree = unit_adder_tree(unit_stream());
  tree.num_contraction_axes = 1;
  tree.promoted_axes = {0};
  tree.promotion_info = {promotion_info::PartialBroadcast{{0}}};
  tree.valid_count = {gat_valid_count::OriginalShape{{{{ir_common::AxisTag::labelled("V"), 3}}}}};
  unit.global_adder_tree = tree;
  VectorRegisterFileUnit rf;
  rf.load_vector_register_file.load_register_file = fu_fixtures::fu_load();
  rf.vector_register_file_sequencer = {{unit_indexer(), std::nullopt}, unit_indexer()};
  unit.vector_register_file_unit = rf;
  VectorEngine engine = unit_vector_engine(unit_stream(), VeOperation::TuRequantize);
  engine.clip = {ve_clip::Some{-3, 5}};
  engine.quantization_parameters = {ve_quantization::Some{
      unit_type(ir_common::ElementKind::RawInt8),
      {ve_filter_element_types::Some{{unit_type(ir_common::ElementKind::Int8)}}},
      unit_type(ir_common::ElementKind::RawInt32)}};
  engine.corvane_alu = {ve_alu_selection::Some{CorvaneAlu::FxpMul}};
  unit.vector_engine = engine;
  unit.cast_compaction = CastCompaction{
      fn_fixtures::fn_input_shape(), unit_type(ir_common::ElementKind::Bfloat16), 1, {}};
  TransposeEngine transpose;
  transpose.input_shape = fn_fixtures::fn_input_shape();
  transpose.sliced_shape = transpose.input_shape;
  transpose.output_shape = transpose.input_shape;
  transpose.element_type = unit_type(ir_common::ElementKind::Float32);
  transpose.fetch_in_cols = 8;
  transpose.fetch_in_rows = 2;
  transpose.fetch_out_rows = 2;
  transpose.te_valid_length_multiple = 1;
  unit.transpose_engine = transpose;
  unit.gat_after_ve = true;
  unit.context = ExecutionContext::sub();
  unit.context_id = ContextId::id(7);
  unit.write_to_tensor_register_file = {optional_trf_write::Some{fu_fixtures::fu_write(), 4}};
  return unit;
}

// A unit that passes the whole-unit check with a chain of four pairs: adder tree, vector engine,
// cast compaction to Bfloat16 and a committing unit.
inline TensorUnit chained_unit() {
  TensorUnit unit = minimal_unit(8);
  unit.global_adder_tree = unit_adder_tree(unit_stream());
  unit.vector_engine = unit_vector_engine(unit_stream(), VeOperation::Identity);
  unit.cast_compaction = CastCompaction{
      fn_fixtures::fn_input_shape(), unit_type(ir_common::ElementKind::Bfloat16), 1, {}};
  unit.commit_unit.input_shape = unit.cast_compaction->output_shape().value();
  unit.commit_unit.input_element_type = unit_type(ir_common::ElementKind::Bfloat16);
  unit.commit_unit.output_shape = unit.commit_unit.input_shape;
  unit.output_shape = unit.commit_unit.output_shape_as_buffer_shape().value();
  return unit;
}

}  // namespace npu::tu::unit_fixtures
