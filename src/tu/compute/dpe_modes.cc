/*
 * Reads the engine's modes from JSON and lets callers ask what a contraction covers without
 * telling add from max.
 */
#include "tu/compute/dpe_modes.h"

#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(DpeContractionMode)
NPU_DEFINE_FORMS(DpeTailContractionMode)

base::Result<AccMajorMode, base::FromValueError> acc_major_mode_from_value(
    const base::JsonValue &value) {
  return base::from_value<AccMajorMode>(value);
}

base::Result<FxpShiftRoundingMode, base::FromValueError> fxp_shift_rounding_mode_from_value(
    const base::JsonValue &value) {
  return base::from_value<FxpShiftRoundingMode>(value);
}

// The pointer refers into the variant, so it is valid only while this mode lives and keeps its
// value. None gives null, not an empty list.
const std::vector<std::uint64_t> *DpeContractionMode::axes() const {
  if (const auto *add = std::get_if<dpe_contraction::ContractionByAdd>(&value)) return &add->axes;
  if (const auto *max = std::get_if<dpe_contraction::ContractionByMax>(&value)) return &max->axes;
  return nullptr;
}

// None and an explicit count of 0 look alike to the caller.
std::uint64_t DpeTailContractionMode::num_axes() const {
  if (const auto *add = std::get_if<dpe_tail_contraction::ContractionByAdd>(&value)) {
    return add->num_axes;
  }
  if (const auto *max = std::get_if<dpe_tail_contraction::ContractionByMax>(&value)) {
    return max->num_axes;
  }
  return 0;
}

}  // namespace npu::tu
