// The whole-unit check: the four-line mismatch report, the chain of stages by the blocks present,
// the refused block combinations and the hang check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/tu/compute/compute_fixtures.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace npu::tu {
namespace {

using namespace unit_fixtures;
using ir_common::BufferShape;
using ir_common::ElementKind;

// The producer's and the consumer's expression of a failed pair, or the whole message of any
// other failure, or "OK".
std::string unit_outcome(const TensorUnit& unit) {
  const base::Status status = unit.check();
  if (status.has_value()) return "OK";
  const std::string message = status.error().message();
  if (!message.starts_with("incompatible shape\n")) return message;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = message.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(message.substr(start, end - start));
  }
  return lines[1].substr(0, lines[1].find(':')) + " -> " + lines[2].substr(0, lines[2].find(':'));
}

// The stream with half its in-slice axis: half the bytes.
BufferShape unit_half_stream() {
  BufferShape shape = unit_stream();
  shape.in_slice_shape.inner[0].size = 1;
  return shape;
}

TEST(UnitCheck, MismatchReportsBothStagesOnFourLines) {
  config::ScopedConfigOverride config(unit_config());
  TensorUnit unit = minimal_unit();
  unit.fetch_sequencer.sequencer.projection.axes[0].size = 1;
  const base::Status status = unit.check();
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(
      status.error().message(),
      "incompatible shape\n"
      "self.fetch_sequencer.output_shape(): [] | [P=8] | [C=1] | [X=8](8), type f32\n"
      "self.fetch_network.input_shape_as_buffer_shape(): [] | [P_1=8] | [C_1=2] | [X_1=8](8), "
      "type f32\n"
      " 256 vs. 512");
}

TEST(UnitCheck, ChainsPairEachOutputWithTheNextInput) {
  config::ScopedConfigOverride config(unit_config());
  struct Case {
    const char* name;
    void (*edit)(TensorUnit&);
    std::string outcome;
  };
  const Case cases[] = {
      {"alignment 0: the commit unit and the unit output take no part",
       [](TensorUnit& u) {
         u.commit_unit.input_shape = fn_fixtures::fn_input_shape(4);
         u.output_shape = {};
       },
       "OK"},
      {"a committing unit compares the network output with the commit input",
       [](TensorUnit& u) {
         u.commit_unit.output_tail_shape_alignment = 8;
         u.commit_unit.input_shape = fn_fixtures::fn_input_shape(16);
       },
       "self.fetch_network.output_shape_as_buffer_shape() -> "
       "self.commit_unit.input_shape_as_buffer_shape()?"},
      {"and the commit output with the unit output",
       [](TensorUnit& u) {
         u.commit_unit.output_tail_shape_alignment = 8;
         u.output_shape = unit_half_stream();
       },
       "self.commit_unit.output_shape_as_buffer_shape()? -> self.output_shape().clone()"},
      {"equal byte sizes of different shapes pass",
       [](TensorUnit& u) {
         BufferShape shape = unit_half_stream();
         shape.tail_shape.inner[0].size = 16;
         u.global_adder_tree = unit_adder_tree(shape);
       },
       "OK"},
      {"the producer before a tree against its input",
       [](TensorUnit& u) { u.global_adder_tree = unit_adder_tree(unit_half_stream()); },
       "self.fetch_network.output_shape_as_buffer_shape() -> "
       "global_adder_tree.input_shape().clone()"},
      {"the tree output against the vector engine input",
       [](TensorUnit& u) {
         u.global_adder_tree = unit_adder_tree(unit_stream());
         u.vector_engine = unit_vector_engine(unit_half_stream(), VeOperation::BiasAdd);
       },
       "global_adder_tree.output_shape()? -> vector_engine.input_shape().clone()"},
      {"a tree after the vector stage takes the engine's output",
       [](TensorUnit& u) {
         u.gat_after_ve = true;
         u.global_adder_tree = unit_adder_tree(unit_half_stream());
         u.vector_engine = unit_vector_engine(unit_stream(), VeOperation::Identity);
       },
       "vector_engine.output_shape() -> global_adder_tree.input_shape().clone()"},
      {"gat_after_ve without a tree appends nothing",
       [](TensorUnit& u) {
         u.gat_after_ve = true;
         u.vector_engine = unit_vector_engine(unit_stream(), VeOperation::TuAdd);
       },
       "OK"},
      {"a contraction engine pairs its input and output like the others",
       [](TensorUnit& u) {
         u.commit_unit.output_tail_shape_alignment = 8;
         u.vector_engine = unit_vector_engine(unit_stream(), VeOperation::ContractionByAdd);
       },
       "vector_engine.output_shape() -> self.commit_unit.input_shape_as_buffer_shape()?"},
      {"the reduce tree's input and output join the chain",
       [](TensorUnit& u) {
         u.commit_unit.output_tail_shape_alignment = 8;
         u.local_vector_reduce_tree = unit_reduce_tree(unit_half_stream());
       },
       "self.fetch_network.output_shape_as_buffer_shape() -> "
       "local_vector_reduce_tree.input_shape().clone()"},
      {"a failing derivation comes before any pair",
       [](TensorUnit& u) {
         u.global_adder_tree = unit_adder_tree(unit_half_stream());
         u.cast_compaction =
             CastCompaction{fn_fixtures::fn_input_shape(), unit_type(ElementKind::Float32), 1, {}};
       },
       "unsupported output element type f32"},
  };
  for (const Case& c : cases) {
    TensorUnit unit = minimal_unit();
    c.edit(unit);
    EXPECT_EQ(unit_outcome(unit), c.outcome) << c.name;
  }
}

TEST(UnitCheck, CompactionAndCommitCloseTheChain) {
  config::ScopedConfigOverride config(unit_config());
  const TensorUnit unit = chained_unit();
  EXPECT_EQ(unit_outcome(unit), "OK");

  TensorUnit late_engine = unit;
  late_engine.vector_engine->input_shape = unit_half_stream();
  late_engine.vector_engine->operation = VeOperation::CacheTest;
  EXPECT_EQ(unit_outcome(late_engine),
            "global_adder_tree.output_shape()? -> vector_engine.input_shape().clone()");
  TensorUnit wide_compaction = unit;
  wide_compaction.cast_compaction->input_shape = fn_fixtures::fn_input_shape(16);
  EXPECT_EQ(unit_outcome(wide_compaction),
            "vector_engine.output_shape() -> cast_compaction.input_shape().clone().try_into()?");
  TensorUnit narrow_commit = unit;
  narrow_commit.commit_unit.input_element_type = unit_type(ElementKind::Int8);
  narrow_commit.commit_unit.output_shape = narrow_commit.commit_unit.input_shape;
  narrow_commit.output_shape = narrow_commit.commit_unit.output_shape_as_buffer_shape().value();
  EXPECT_EQ(unit_outcome(narrow_commit),
            "cast_compaction.output_shape_as_buffer_shape()? -> "
            "self.commit_unit.input_shape_as_buffer_shape()?");
}

VectorRegisterFileUnit unit_register_files(
    std::vector<std::optional<VectorRegisterFileIndexer>> read) {
  VectorRegisterFileUnit rf;
  rf.load_vector_register_file.load_register_file = fu_fixtures::fu_load();
  rf.vector_register_file_sequencer.read_indexer = std::move(read);
  return rf;
}

TEST(UnitCheck, RefusesBlockCombinationsTheHardwareCannotRun) {
  config::ScopedConfigOverride config(unit_config());
  struct Case {
    const char* name;
    void (*edit)(TensorUnit&);
    std::string outcome;
  };
  const Case cases[] = {
      {"register files without a vector engine",
       [](TensorUnit& u) { u.vector_register_file_unit = unit_register_files({}); },
       "invalid VE configuration"},
      {"register files and a reduce tree without a vector engine",
       [](TensorUnit& u) {
         u.vector_register_file_unit = unit_register_files({});
         u.local_vector_reduce_tree = unit_reduce_tree(unit_stream());
       },
       "invalid VE configuration"},
      {"a reduce tree with a vector engine",
       [](TensorUnit& u) {
         u.vector_engine = unit_vector_engine(unit_stream(), VeOperation::Identity);
         u.local_vector_reduce_tree = unit_reduce_tree(unit_stream());
       },
       "local vector reduce tree cannot be used together with vector engine"},
      {"a failing register-file comparison comes first",
       [](TensorUnit& u) {
         u.vector_register_file_unit = unit_register_files({std::nullopt});
         u.vector_engine = unit_vector_engine(unit_stream(), VeOperation::Identity);
         u.local_vector_reduce_tree = unit_reduce_tree(unit_stream());
       },
       "assertion failed: !element_types.is_empty()"},
  };
  for (const Case& c : cases) {
    TensorUnit unit = minimal_unit();
    c.edit(unit);
    EXPECT_EQ(unit_outcome(unit), c.outcome) << c.name;
  }
}

FetchNetwork unit_transposed_broadcast(std::uint64_t dim0_volume) {
  return fn_fixtures::fn_network({broadcast_kind::TransposedDim1Broadcast{dim0_volume, 1, 1, {}}});
}

OperationUnit unit_fetching_twice() {
  OperationUnit op;
  op.feed_buffer = compute_fixtures::worked_feed_buffer();
  op.feed_buffer.input_shape =
      compute_fixtures::sliced_shape({}, {compute_fixtures::ax("T", 128)}, 1);
  op.feed_buffer.element_type = unit_type(ElementKind::Int8);
  return op;
}

TEST(UnitHangCheck, BlockingFlitsAgainstTheFeedBuffer) {
  config::ScopedConfigOverride config(unit_config());
  ASSERT_EQ(unit_fetching_twice().feed_buffer.fetch_count().value(), 2u);
  ASSERT_EQ(unit_transposed_broadcast(1).flits_per_packet().value(), 1u);
  const std::optional<GlobalAdderTree> tree = unit_adder_tree(unit_stream());
  const std::string hang18 =
      "large continuous flits (18) which are not broadcasted to next slice will cause TensorUnit "
      "hang";
  struct Case {
    const char* name;
    FetchNetwork network;
    bool with_tree;
    std::optional<OperationUnit> op;
    std::string outcome;
  };
  const Case cases[] = {
      {"Direct never blocks", fn_fixtures::fn_network({broadcast_kind::Direct{}}), true, {}, "OK"},
      {"no adder tree", unit_transposed_broadcast(40), false, {}, "OK"},
      {"17 flits", unit_transposed_broadcast(17), true, {}, "OK"},
      {"18 flits", unit_transposed_broadcast(18), true, {}, hang18},
      {"18 flits into two fetches", unit_transposed_broadcast(18), true, unit_fetching_twice(),
       "OK"},
      {"19 flits into two fetches", unit_transposed_broadcast(19), true, unit_fetching_twice(),
       "large continuous flits (19) which are not broadcasted to next slice will cause "
       "TensorUnit hang"},
      {"a transpose over one position never blocks",
       fn_fixtures::fn_network({broadcast_kind::Transpose{1, 1}}),
       true,
       {},
       "OK"},
  };
  for (const Case& c : cases) {
    const base::Status status =
        tensor_unit_hang_check(c.network, c.with_tree ? tree : std::nullopt, c.op);
    EXPECT_EQ(status.has_value() ? "OK" : status.error().message(), c.outcome) << c.name;
  }
}

}  // namespace
}  // namespace npu::tu
