// The JSON readers of the payload structs with attributes (declared in aten/ops.h), compiled
// once here from their field descriptions. The debug, JSON and reader forms sit in three files
// so that they compile side by side.
#include "aten/ops.h"
#include "base/from_value.h"

namespace npu::aten::op {

#define NPU_ATEN_DEFINE(Name)                                          \
  ::npu::base::Result<Name, ::npu::base::FromValueError> read_json(    \
      const ::npu::base::JsonValue& value, ::npu::base::Tag<Name>) {   \
    return ::npu::base::json_read_detail::read_described<Name>(value); \
  }
#define NPU_ATEN_NO_UNIT(Name)
#define NPU_ATEN_NO_FIELD(name, Type)
#define NPU_ATEN_NO_END()
NPU_ATEN_CATALOGUE(NPU_ATEN_NO_UNIT, NPU_ATEN_DEFINE, NPU_ATEN_NO_FIELD, NPU_ATEN_NO_END)
#undef NPU_ATEN_DEFINE
#undef NPU_ATEN_NO_UNIT
#undef NPU_ATEN_NO_FIELD
#undef NPU_ATEN_NO_END

}  // namespace npu::aten::op
