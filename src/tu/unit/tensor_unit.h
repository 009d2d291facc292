#pragma once
// One execution of the tensor unit as a whole: its blocks in data-flow order, from the fetch
// sequencer to the commit unit, with the grouping records of the operation unit and the vector
// register-file unit. The tensor-unit operator holds a list of them; its verification runs the
// whole-unit check (unit_check.h), and its operand list is split among the units by their input
// counts (input_counts.cc).

#include <cstdint>
#include <optional>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "tu/commit/cast_compaction.h"
#include "tu/commit/commit_unit.h"
#include "tu/commit/transpose_engine.h"
#include "tu/common/context.h"
#include "tu/compute/dot_product_engine.h"
#include "tu/compute/feed_buffer.h"
#include "tu/compute/global_adder_tree.h"
#include "tu/compute/local_vector_reduce_tree.h"
#include "tu/compute/vector_engine.h"
#include "tu/compute/vector_register_file.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_unit/register_file_write.h"
#include "tu/trf/load_trf.h"
#include "tu/trf/trf_sequencer.h"

namespace npu::tu {

// The feed buffer, the tensor register-file sequencer and the dot-product engine.
struct OperationUnit {
  FeedBuffer feed_buffer;
  TensorRegisterFileSequencer tensor_register_file_sequencer;
  DotProductEngine dot_product_engine;

  // The dot-product engine's output shape.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const OperationUnit&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using O = OperationUnit;
    return record<O>("OperationUnit", field("feed_buffer", &O::feed_buffer),
                     field("tensor_register_file_sequencer", &O::tensor_register_file_sequencer),
                     field("dot_product_engine", &O::dot_product_engine));
  }
};
NPU_DECLARE_FORMS(OperationUnit)

struct VectorRegisterFileUnit {
  LoadVectorRegisterFile load_vector_register_file;
  VectorRegisterFileSequencer vector_register_file_sequencer;

  bool operator==(const VectorRegisterFileUnit&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using V = VectorRegisterFileUnit;
    return record<V>("VectorRegisterFileUnit",
                     field("load_vector_register_file", &V::load_vector_register_file),
                     field("vector_register_file_sequencer", &V::vector_register_file_sequencer));
  }
};
NPU_DECLARE_FORMS(VectorRegisterFileUnit)

namespace optional_trf_write {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct Some {
  WriteToRegisterFile write_to_register_file;
  std::uint64_t mac_rows = 0;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("write_to_register_file", &Some::write_to_register_file),
                        field("mac_rows", &Some::mac_rows));
  }
};
}  // namespace optional_trf_write

// A write of the unit's result back into the tensor register file, if any. Stored as "None" or
// {"Some": {..}}, never null.
struct OptionalWriteToTensorRegisterFile {
  std::variant<optional_trf_write::None, optional_trf_write::Some> value;

  bool operator==(const OptionalWriteToTensorRegisterFile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<OptionalWriteToTensorRegisterFile>(
        field("value", &OptionalWriteToTensorRegisterFile::value));
  }
};
NPU_DECLARE_FORMS(OptionalWriteToTensorRegisterFile)

struct TensorUnit {
  FetchSequencer fetch_sequencer;
  FetchNetwork fetch_network;
  std::optional<LoadTensorRegisterFile> load_tensor_register_file;
  std::optional<OperationUnit> operation_unit;
  std::optional<GlobalAdderTree> global_adder_tree;
  std::optional<VectorRegisterFileUnit> vector_register_file_unit;
  std::optional<VectorEngine> vector_engine;
  std::optional<LocalVectorReduceTree> local_vector_reduce_tree;
  std::optional<CastCompaction> cast_compaction;
  std::optional<TransposeEngine> transpose_engine;
  CommitUnit commit_unit;
  // The shape of the unit's result.
  ir_common::BufferShape output_shape;
  // The global adder tree runs after the vector stage.
  bool gat_after_ve = false;
  ExecutionContext context = ExecutionContext::main(false);
  ContextId context_id = ContextId::random();
  OptionalWriteToTensorRegisterFile write_to_tensor_register_file;

  // Neighbouring stages agree in byte size, the block combination is one the hardware runs, and
  // the broadcast pattern does not hang the unit (unit_check.cc). The blocks' own checks are not
  // run. Every derivation's failure is passed on unchanged.
  base::Status check() const;

  // The operator inputs the unit reads beside its main input and register-file loads, which come
  // last in its group: by fetch mode (an indirect loop 1, table look-ups 2), and one each for
  // fetch custom bases, commit custom bases, fetch-network slice source masks and per-slice
  // paddings that differ. Fails when the slice source masks cannot be derived.
  base::Result<std::uint64_t> side_input_count() const;
  // The main input, one per register-file load, and the side inputs.
  base::Result<std::uint64_t> input_count() const;

  bool operator==(const TensorUnit&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using T = TensorUnit;
    return record<T>("TensorUnit", field("fetch_sequencer", &T::fetch_sequencer),
                     field("fetch_network", &T::fetch_network),
                     field("load_tensor_register_file", &T::load_tensor_register_file),
                     field("operation_unit", &T::operation_unit),
                     field("global_adder_tree", &T::global_adder_tree),
                     field("vector_register_file_unit", &T::vector_register_file_unit),
                     field("vector_engine", &T::vector_engine),
                     field("local_vector_reduce_tree", &T::local_vector_reduce_tree),
                     field("cast_compaction", &T::cast_compaction),
                     field("transpose_engine", &T::transpose_engine),
                     field("commit_unit", &T::commit_unit), field("output_shape", &T::output_shape),
                     field("gat_after_ve", &T::gat_after_ve), field("context", &T::context),
                     field("context_id", &T::context_id),
                     field("write_to_tensor_register_file", &T::write_to_tensor_register_file));
  }
};

void debug_fmt(base::DebugFormatter& f, const TensorUnit& value);
void write_json(base::JsonWriter& w, const TensorUnit& value);
// Every key is required, null for an absent block, but "context_id" (Random when missing).
base::Result<TensorUnit, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<TensorUnit>);

// Whether the unit can hang: a fetch-network broadcast that blocks the next slice, with a global
// adder tree, for as many continuous flits as the operation unit's feed buffer cannot absorb
// (17 without an operation unit). The error carries HangByBlockingFlits' text.
base::Status tensor_unit_hang_check(const FetchNetwork& fetch_network,
                                    const std::optional<GlobalAdderTree>& global_adder_tree,
                                    const std::optional<OperationUnit>& operation_unit);

}  // namespace npu::tu
