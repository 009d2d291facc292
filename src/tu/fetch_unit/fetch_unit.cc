/*
 * Defines the FetchUnit forms that the header declares.
 */
#include "tu/fetch_unit/fetch_unit.h"

#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(FetchUnit)

}  // namespace npu::tu
