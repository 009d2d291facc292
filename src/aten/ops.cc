// The debug, JSON and reader forms of the payload structs with attributes, compiled once here
// from their field descriptions.
#include "aten/ops.h"

#include "base/forms_impl.h"

namespace npu::aten::op {

#define NPU_ATEN_DEFINE_FORMS(Name) NPU_DEFINE_FORMS(Name)
#define NPU_ATEN_NO_UNIT(Name)
#define NPU_ATEN_NO_FIELD(name, Type)
#define NPU_ATEN_NO_END()
NPU_ATEN_CATALOGUE(NPU_ATEN_NO_UNIT, NPU_ATEN_DEFINE_FORMS, NPU_ATEN_NO_FIELD, NPU_ATEN_NO_END)

}  // namespace npu::aten::op
