/*
 * Finds a slot's index list by dropping the broadcast digits from the slot number and reading the
 * rest as a list position.
 */
#include "tu/fetch/indirect_loop_layout.h"

#include <bit>

#include "base/check.h"
#include "config/global_config.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

base::Result<std::vector<std::uint16_t>> indirect_loop_layout(const fetch_mode::IndirectLoop &mode,
                                                              std::uint8_t slot) {
  const config::Config &config = config::global_config();
  const std::uint64_t slots = static_cast<std::uint64_t>(config.num_slices) * config.num_clusters;
  // 64 digits when the product is 0.
  const auto digits = static_cast<unsigned>(std::countr_zero(slots));
  // With 8 digits or more, every 8-bit slot fits.
  if (digits < 8 && (slot >> digits) != 0) NPU_BAIL(message::kSlotOutOfRange, slot, slots);

  const std::uint64_t bitmap = mode.indirect_indices.broadcast_bitmap.inner;
  std::uint64_t list = 0;
  // With 3 digits, bitmap 010 and slot 5 (101), the middle digit is skipped and 1, 1 remain: list
  // 3.
  for (unsigned p = 0; p < digits; ++p) {
    const unsigned bit = digits - 1 - p;
    if (((bitmap >> bit) & 1U) != 0) continue;
    // Higher digits of an 8-bit slot are 0; shifting the promoted int that far could be undefined.
    const std::uint64_t digit = bit < 8 ? (slot >> bit) & 1U : 0;
    list = (list << 1) | digit;
  }
  const auto &lists = mode.indirect_indices.indices_vec;
  if (list >= lists.size()) NPU_BAIL(message::kNoListForSlot, slot, list, lists.size());
  return lists[list];
}

}  // namespace npu::tu
