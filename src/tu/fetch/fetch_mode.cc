/*
 * Defines the fetch modes' forms and the equality that buffers lack.
 */
#include "tu/fetch/fetch_mode.h"

#include <algorithm>

#include "base/forms_impl.h"

namespace npu::tu {

bool same_buffer_bytes(const ir_common::Buffer &a, const ir_common::Buffer &b) {
  // Buffers of different lengths compare unequal.
  return std::ranges::equal(a.as_bytes(), b.as_bytes());
}

// Type and shape are compared first, so differing ones skip the byte comparison.
bool fetch_mode::TensorLoopWithZeropoints::operator==(const TensorLoopWithZeropoints &other) const {
  return output_element_type == other.output_element_type &&
         zero_points_shape == other.zero_points_shape &&
         same_buffer_bytes(zero_points_buffer, other.zero_points_buffer);
}

NPU_DEFINE_FORMS(IndirectIndices)
NPU_DEFINE_FORMS(FetchMode)

}  // namespace npu::tu
