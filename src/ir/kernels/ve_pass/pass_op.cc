/*
 * Reads the Filter and WriteCache payloads field by field and defines the forms of PassOp. Both
 * readers reject a value that is not an object, then fill a default-constructed record through
 * JsonRecordFields, whose finish gives the record or the error.
 */
#include "ir/kernels/ve_pass/pass_op.h"

#include <utility>

#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::ir {

namespace pass_op {

// `is_reduce` false when missing; `is_reduce_last` has no default.
base::Result<Filter, base::FromValueError> read_json(const base::JsonValue& value,
                                                     base::Tag<Filter>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  Filter filter;
  ir_common::JsonRecordFields fields(value);
  // An absent key leaves the false from Filter's own initialiser.
  fields.read_optional("is_reduce", filter.is_reduce);
  fields.read("is_reduce_last", filter.is_reduce_last);
  return fields.finish(filter);
}

// `cache_alloc_type` Auto when missing.
base::Result<WriteCache, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<WriteCache>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  WriteCache write_cache;
  ir_common::JsonRecordFields fields(value);
  // The Auto default likewise comes from the member initialiser.
  fields.read_optional("cache_alloc_type", write_cache.cache_alloc_type);
  return fields.finish(std::move(write_cache));
}

}  // namespace pass_op

NPU_DEFINE_FORMS(PassOp)

}  // namespace npu::ir
