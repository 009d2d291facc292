#include "ir/kernels/ve_modes.h"

#include "base/forms_impl.h"

namespace npu::ir {

void display(std::string& out, VeBufferingMode mode) {
  out += mode == VeBufferingMode::Bypass ? "ByPass" : "Buffering";
}

base::Result<VeCacheAllocType, base::FromValueError> VeCacheAllocType::from_value(
    const base::JsonValue& value) {
  return base::from_value<VeCacheAllocType>(value);
}

// GCC 12 sees the union reader's optional result as maybe uninitialised for this small variant
// (a false positive of its flow analysis); the reader sets it on every path it reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
NPU_DEFINE_FORMS(VeCacheAllocType)
#pragma GCC diagnostic pop

}  // namespace npu::ir
