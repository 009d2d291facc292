/*
 * Gives the unit records their debug and JSON forms. The grouping records get theirs from a macro,
 * while TensorUnit's two writers go through describe() and its reader names each key by hand. A
 * field added or renamed in describe() therefore has to be changed in read_json too, or written
 * records no longer read back.
 */
#include "tu/unit/tensor_unit.h"

#include <utility>

#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::tu {

NPU_DEFINE_FORMS(OperationUnit)
NPU_DEFINE_FORMS(VectorRegisterFileUnit)
NPU_DEFINE_FORMS(OptionalWriteToTensorRegisterFile)

base::Result<ir_common::BufferShape> OperationUnit::output_shape() const {
  return dot_product_engine.output_shape();
}

void debug_fmt(base::DebugFormatter& f, const TensorUnit& value) {
  base::debug_detail::write_described(f, value);
}

void write_json(base::JsonWriter& w, const TensorUnit& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<TensorUnit, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<TensorUnit>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  TensorUnit record;
  ir_common::JsonRecordFields fields(value);
  // No read is checked on its own; the outcome of all of them comes out of finish(), which also
  // takes the filled record.
  fields.read("fetch_sequencer", record.fetch_sequencer);
  fields.read("fetch_network", record.fetch_network);
  fields.read("load_tensor_register_file", record.load_tensor_register_file);
  fields.read("operation_unit", record.operation_unit);
  fields.read("global_adder_tree", record.global_adder_tree);
  fields.read("vector_register_file_unit", record.vector_register_file_unit);
  fields.read("vector_engine", record.vector_engine);
  fields.read("local_vector_reduce_tree", record.local_vector_reduce_tree);
  fields.read("cast_compaction", record.cast_compaction);
  fields.read("transpose_engine", record.transpose_engine);
  fields.read("commit_unit", record.commit_unit);
  fields.read("output_shape", record.output_shape);
  fields.read("gat_after_ve", record.gat_after_ve);
  fields.read("context", record.context);
  // When the key is missing, the record keeps the ContextId::random() of its member initializer.
  fields.read_optional("context_id", record.context_id);
  fields.read("write_to_tensor_register_file", record.write_to_tensor_register_file);
  return fields.finish(std::move(record));
}

}  // namespace npu::tu
