// The forms of the page map.
#include "container/lir/indexed_map.h"

#include "base/forms_impl.h"

namespace npu::container {

NPU_DEFINE_FORMS(IndexedMap)

}  // namespace npu::container
