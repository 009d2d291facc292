// The whole-unit check: every fallible derivation and every immediate comparison first, then the
// chain of stages in data-flow order, compared pairwise (each stage's output with the next
// stage's input).
#include "tu/unit/unit_check.h"

#include <fmt/format.h>

#include <utility>
#include <variant>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/tensor/checked_sizes.h"
#include "isa/sequencer_config.h"
#include "tu/unit/messages.h"
#include "tu/unit/tensor_unit.h"

namespace npu::tu {

namespace {

namespace msg = unit_message;
using ir_common::ElementKind;

// Measures one entry for a comparison. The two kinds without a byte size are turned away before
// the size computation, so that the report names the element type.
base::Result<std::uint64_t> unit_bytes(const ShapeCheckEntry& entry) {
  const ElementKind kind = entry.element_type.kind();
  if (kind == ElementKind::RawInt5 || kind == ElementKind::RawInt9) {
    NPU_BAIL(fmt::runtime(msg::kNoByteSize), entry.element_type.to_string());
  }
  return ir_common::checked_size_in_bytes(entry.shape, entry.element_type);
}

// Whether the fetch network's broadcast can hold back the next slice.
bool unit_blocks_next_slice(const BroadcastKind& kind) {
  namespace bk = broadcast_kind;
  // Decides by the alternative held: some kinds block only from a certain volume or stride on, one
  // blocks whatever its fields are.
  return std::visit(
      [](const auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, bk::Transpose> || std::is_same_v<K, bk::InterTranspose> ||
                      std::is_same_v<K, bk::Dim1Broadcast>) {
          return k.dim0_volume >= 2;
        } else if constexpr (std::is_same_v<K, bk::TransposedDim1Broadcast>) {
          return true;
        } else if constexpr (std::is_same_v<K, bk::CustomDim1Broadcast>) {
          // Only the last axis counts: class strides 1 then 2 block, 2 then 1 do not. The
          // emptiness test has to come first, as back() on an empty list is undefined.
          return !k.broadcast_axes.empty() && k.broadcast_axes.back().class_stride >= 2;
        } else {
          // A kind without a branch of its own lands here and is exempt from the hang check, so a
          // new blocking kind needs a branch above.
          return false;
        }
      },
      kind.value);
}

// The chain of the check: entries appended in data-flow order, compared in consecutive pairs.
class UnitChain {
 public:
  // The expression is kept as a view, so its text must outlive the chain; the callers pass string
  // literals.
  void push(std::string_view expression, ir_common::BufferShape shape,
            ir_common::ElementType element_type) {
    entries_.push_back({expression, std::move(shape), std::move(element_type)});
  }
  base::Status compare_pairs() const {
    // Steps by two, so a stage's own input and output are never compared with each other. With an
    // odd number of entries the last one stays uncompared, and an empty chain passes.
    for (std::size_t i = 0; i + 1 < entries_.size(); i += 2) {
      NPU_TRY(check_shape_pair(entries_[i], entries_[i + 1]));
    }
    return {};
  }

 private:
  // Even positions hold a producer's output, odd ones the next stage's input. A stage in the
  // middle must append exactly two entries, input first, or every later pair shifts.
  std::vector<ShapeCheckEntry> entries_;
};

// Derives the output before touching the chain, so a failure leaves no half-appended stage. The
// tree keeps its element type, hence the same type on both entries.
base::Status unit_push_adder_tree(UnitChain& chain, const GlobalAdderTree& tree) {
  ir_common::BufferShape output = NPU_TRY(tree.output_shape());
  chain.push("global_adder_tree.input_shape().clone()", tree.input_shape, tree.element_type);
  chain.push("global_adder_tree.output_shape()?", std::move(output), tree.element_type);
  return {};
}

// Contractions too append their input and output, so that every pair stays a producer's output
// against its consumer's input.
base::Status unit_push_vector_engine(UnitChain& chain, const VectorEngine& engine) {
  ir_common::BufferShape output = NPU_TRY(engine.output_shape());
  chain.push("vector_engine.input_shape().clone()", engine.input_shape, engine.element_type);
  chain.push("vector_engine.output_shape()", std::move(output), engine.element_type);
  return {};
}

// Compares at once instead of appending: the register file is a side path into the vector engine,
// and its entries would break the chain's pairing. The sequencer's element type is derived first,
// so its failure is reported even when neither comparison below applies.
base::Status unit_register_file_comparisons(const VectorRegisterFileUnit& rf,
                                            const VectorEngine& engine) {
  const VectorRegisterFileSequencer& seq = rf.vector_register_file_sequencer;
  const ir_common::ElementType element_type = NPU_TRY(seq.element_type());
  // The loaded shape is held against the read shape only for exactly one present read indexer;
  // with none or several, neither shape is derived here.
  if (seq.present_read_indexers() == 1) {
    const LoadVectorRegisterFile& load = rf.load_vector_register_file;
    ir_common::BufferShape loaded = NPU_TRY(load.output_shape());
    ir_common::BufferShape read = NPU_TRY(seq.input_shape());
    NPU_TRY(check_shape_pair(
        {"load_vector_register_file.output_shape()", std::move(loaded),
         load.load_register_file.fetch_network.element_type},
        {"vector_register_file_sequencer.input_shape()", std::move(read), element_type}));
  }
  // With quantization parameters set on the engine, the streamed shape is not compared with the
  // engine's input.
  if (engine.quantization_parameters.is_none()) {
    ir_common::BufferShape streamed = NPU_TRY(seq.output_shape());
    NPU_TRY(check_shape_pair(
        {"vector_register_file_sequencer.output_shape()", std::move(streamed), element_type},
        {"vector_engine.input_shape()", engine.input_shape, engine.element_type}));
  }
  return {};
}

// Appends the vector engine or the reduce tree, or nothing when both are absent, and refuses the
// block combinations that do not go together: a register-file unit without an engine, and a reduce
// tree beside an engine.
base::Status unit_vector_stage(UnitChain& chain, const TensorUnit& unit) {
  const auto& rf = unit.vector_register_file_unit;
  const auto& engine = unit.vector_engine;
  const auto& reduce = unit.local_vector_reduce_tree;
  if (!engine) {
    if (rf) NPU_BAIL(fmt::runtime(msg::kInvalidVeConfiguration));
    if (reduce) {
      ir_common::BufferShape output = NPU_TRY(reduce->output_shape());
      chain.push("local_vector_reduce_tree.input_shape().clone()", reduce->input_shape,
                 reduce->element_type);
      chain.push("local_vector_reduce_tree.output_shape()", std::move(output),
                 reduce->element_type);
    }
    return {};
  }
  if (rf) NPU_TRY(unit_register_file_comparisons(*rf, *engine));
  NPU_TRY(unit_push_vector_engine(chain, *engine));
  // Comes after the engine's own steps, so a register-file mismatch or a failing engine output
  // shape is reported ahead of this combination.
  if (reduce) NPU_BAIL(fmt::runtime(msg::kReduceTreeWithVectorEngine));
  return {};
}

}  // namespace

// Only byte totals matter: entries of different shape or element type pass when both come to, say,
// 64 bytes. The producer is measured first, so its failure wins when both fail. Debug texts are
// built only for a mismatch.
base::Status check_shape_pair(const ShapeCheckEntry& producer, const ShapeCheckEntry& consumer) {
  const std::uint64_t produced = NPU_TRY(unit_bytes(producer));
  const std::uint64_t consumed = NPU_TRY(unit_bytes(consumer));
  if (produced == consumed) return {};
  return check_measured_pair(
      {producer.expression, base::debug_string(producer.shape), producer.element_type, produced},
      {consumer.expression, base::debug_string(consumer.shape), consumer.element_type, consumed});
}

base::Status check_measured_pair(const MeasuredStage& producer, const MeasuredStage& consumer) {
  if (producer.bytes == consumer.bytes) return {};
  NPU_BAIL(fmt::runtime(msg::kIncompatibleShape), producer.expression, producer.shape_text,
           producer.element_type.to_string(), consumer.expression, consumer.shape_text,
           consumer.element_type.to_string(), producer.bytes, consumer.bytes);
}

// Reports the first failure met. Side comparisons run on the spot, while chain mismatches wait
// until the end, so a failing derivation in a late stage is reported before a byte mismatch
// between two early ones.
base::Status TensorUnit::check() const {
  const ir_common::ElementType& fn_type = fetch_network.element_type;
  ir_common::BufferShape fetched = NPU_TRY(fetch_sequencer.output_shape());
  ir_common::BufferShape fn_input = NPU_TRY(fetch_network.input_shape_as_buffer_shape());
  NPU_TRY(check_shape_pair(
      {"self.fetch_sequencer.output_shape()", std::move(fetched),
       fetch_sequencer.output_element_type()},
      {"self.fetch_network.input_shape_as_buffer_shape()", std::move(fn_input), fn_type}));

  // The chain opens with a single output, either the fetch network's or the dot-product engine's,
  // which puts the next stage's input at an odd position.
  UnitChain chain;
  ir_common::BufferShape fn_output = NPU_TRY(fetch_network.output_shape_as_buffer_shape());
  if (!operation_unit) {
    chain.push("self.fetch_network.output_shape_as_buffer_shape()", std::move(fn_output), fn_type);
  } else {
    const FeedBuffer& feed = operation_unit->feed_buffer;
    const DotProductEngine& dpe = operation_unit->dot_product_engine;
    const TensorRegisterFileSequencer& trf = operation_unit->tensor_register_file_sequencer;
    NPU_TRY(check_shape_pair(
        {"self.fetch_network.output_shape_as_buffer_shape()", std::move(fn_output), fn_type},
        {"feed_buffer.input_shape()", feed.input_shape, feed.element_type}));
    ir_common::BufferShape fed = NPU_TRY(feed.output_shape());
    NPU_TRY(check_shape_pair(
        {"feed_buffer.output_shape()", std::move(fed), feed.element_type},
        {"dot_product_engine.input_shape()", dpe.input_shape, dpe.input_element_type}));
    // The filter operand is a second input of the engine, so it too is compared here and stays out
    // of the chain.
    ir_common::BufferShape trf_output = NPU_TRY(trf.output_shape());
    ir_common::ElementType trf_type = NPU_TRY(trf.output_element_type());
    ir_common::BufferShape filter = NPU_TRY(dpe.filter_shape());
    NPU_TRY(check_shape_pair(
        {"tensor_register_file_sequencer.output_shape()?", std::move(trf_output),
         std::move(trf_type)},
        {"dot_product_engine.filter_shape()", std::move(filter), dpe.filter_element_type}));
    ir_common::BufferShape dpe_output = NPU_TRY(dpe.output_shape());
    chain.push("dot_product_engine.output_shape()", std::move(dpe_output),
               NPU_TRY(dpe.output_element_type()));
  }

  // Runs before the chain is compared, so a possible hang is reported ahead of any chain mismatch.
  NPU_TRY(tensor_unit_hang_check(fetch_network, global_adder_tree, operation_unit));
  // The flag only moves the tree's two entries. Before an engine the pairs are dot-product output
  // with tree input and tree output with engine input; after it, dot-product output with engine
  // input and engine output with tree input.
  if (global_adder_tree && !gat_after_ve) NPU_TRY(unit_push_adder_tree(chain, *global_adder_tree));
  NPU_TRY(unit_vector_stage(chain, *this));
  if (global_adder_tree && gat_after_ve) NPU_TRY(unit_push_adder_tree(chain, *global_adder_tree));

  // This stage may change the element type, so its two entries carry separately obtained types.
  if (cast_compaction) {
    ir_common::BufferShape input =
        NPU_TRY(ir_common::buffer_shape_from_multi_shape(cast_compaction->input_shape));
    ir_common::ElementType input_type = NPU_TRY(cast_compaction->input_element_type());
    ir_common::BufferShape output = NPU_TRY(cast_compaction->output_shape_as_buffer_shape());
    chain.push("cast_compaction.input_shape().clone().try_into()?", std::move(input),
               std::move(input_type));
    chain.push("cast_compaction.output_shape_as_buffer_shape()?", std::move(output),
               cast_compaction->output_element_type);
  }
  if (transpose_engine) {
    ir_common::BufferShape input = NPU_TRY(transpose_engine->input_shape_as_buffer_shape());
    ir_common::BufferShape output = NPU_TRY(transpose_engine->output_shape_as_buffer_shape());
    chain.push("transpose_engine.input_shape_as_buffer_shape()?", std::move(input),
               transpose_engine->element_type);
    chain.push("transpose_engine.output_shape_as_buffer_shape()?", std::move(output),
               transpose_engine->element_type);
  }
  // An alignment of 0 leaves the commit unit out altogether: the last stage's output stays
  // unpaired, and the unit's declared output shape is not compared.
  if (commit_unit.output_tail_shape_alignment != 0) {
    chain.push("self.commit_unit.input_shape_as_buffer_shape()?",
               NPU_TRY(commit_unit.input_shape_as_buffer_shape()), commit_unit.input_element_type);
    ir_common::BufferShape committed = NPU_TRY(commit_unit.output_shape_as_buffer_shape());
    const ir_common::ElementType committed_type = commit_unit.output_element_type();
    // Both sides use the commit unit's output type, since the unit's output shape carries none of
    // its own here.
    NPU_TRY(check_shape_pair(
        {"self.commit_unit.output_shape_as_buffer_shape()?", std::move(committed), committed_type},
        {"self.output_shape().clone()", output_shape, committed_type}));
  }
  // With only a fetch network, cast and commit, the pairs are network output with cast input, then
  // cast output with commit input.
  return chain.compare_pairs();
}

base::Status tensor_unit_hang_check(const FetchNetwork& fetch_network,
                                    const std::optional<GlobalAdderTree>& global_adder_tree,
                                    const std::optional<OperationUnit>& operation_unit) {
  // Without a blocking broadcast or an adder tree nothing more is derived, so a failing flit count
  // does not surface.
  if (!unit_blocks_next_slice(fetch_network.broadcast_kind) || !global_adder_tree) return {};
  // Other blocking kinds count as one packet; the transposed one multiplies, so a dim0 volume of 3
  // with 6 flits per packet gives 18 blocking flits.
  std::uint64_t packets = 1;
  if (const auto* k = std::get_if<broadcast_kind::TransposedDim1Broadcast>(
          &fetch_network.broadcast_kind.value)) {
    packets = k->dim0_volume;
  }
  const std::uint64_t flits_per_packet = NPU_TRY(fetch_network.flits_per_packet());
  const std::optional<std::uint64_t> blocking = base::try_mul(packets, flits_per_packet);
  if (!blocking) NPU_BAIL(fmt::runtime(msg::kBlockingFlitsOverflow), packets, flits_per_packet);
  // Without an operation unit 17 flits pass and 18 fail.
  bool passes = *blocking < 18;
  if (operation_unit) {
    const std::uint64_t fetch_count = NPU_TRY(operation_unit->feed_buffer.fetch_count());
    // Replaces the fixed limit, and can be stricter: a fetch count of 1 allows 10 flits, a count
    // of 2 allows 18.
    passes = *blocking <= 8 * fetch_count + 2;
  }
  if (passes) return {};
  return base::make_error(isa::HangByBlockingFlits{*blocking}.to_string());
}

}  // namespace npu::tu
