/*
 * Instantiates the JSON and debug forms from each type's description, and reads SparseAxisInfo
 * through the generic reader.
 */
#include "tu/dma/request.h"

#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(PeIndex)

base::Result<SparseAxisInfo, base::FromValueError> SparseAxisInfo::from_value(
    const base::JsonValue& value) {
  return base::from_value<SparseAxisInfo>(value);
}

NPU_DEFINE_FORMS(SparseAxisInfo)

}  // namespace npu::tu
