/*
 * Fills a SparseRatio from a JSON object, passing every field through one JsonRecordFields whose
 * finish call decides between record and error.
 */
#include "ir_common/types/sparsity.h"

#include "base/from_value.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::ir_common {

base::Result<SparseRatio, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<SparseRatio>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  SparseRatio ratio;
  JsonRecordFields fields(value);
  fields.read("mean", ratio.mean);
  fields.read("sigma", ratio.sigma);
  // Unlike the two reads above, absence here leaves the default.
  fields.read_optional("sorted", ratio.sorted);
  return fields.finish(ratio);
}

}  // namespace npu::ir_common
