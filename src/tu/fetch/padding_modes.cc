#include "tu/fetch/padding_modes.h"

#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(SlicePadding)
NPU_DEFINE_FORMS(FetchPadding)

}  // namespace npu::tu
