/*
 * Instantiates the conversion types' forms; the zero-point pair, a plain array alias, gets a named
 * reader.
 */
#include "tu/fetch/conversion.h"

#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(ZeroPoint)
NPU_DEFINE_FORMS(FetchConversion)

base::Result<ZeroPointPair, base::FromValueError> zero_point_pair_from_value(
    const base::JsonValue &value) {
  return base::from_value<ZeroPointPair>(value);
}

}  // namespace npu::tu
