/*
 * Counts by way of bits, so types narrower than a byte work too: 32 bytes hold 64 elements of 4
 * bits.
 */
#include "tu/fetch/fetch_widths.h"

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

base::Result<std::uint64_t> elements_in_width(const ir_common::ElementType &type,
                                              std::uint64_t bytes, std::string_view width_name) {
  const std::uint64_t element_bits = type.codegen_size_in_bits();
  const auto bits = base::try_mul(bytes, std::uint64_t{8});
  // The zero test must precede the modulo; the last test catches a width of 0.
  if (!bits || element_bits == 0 || *bits % element_bits != 0 || *bits < element_bits) {
    NPU_BAIL(message::kNoWholeElements, width_name, bytes, base::dbg(type));
  }
  return *bits / element_bits;
}

}  // namespace npu::tu
