/*
 * Tests, sets and counts the bits of a slice bitmap; each access checks its slice index before the
 * word index derived from it touches the array.
 */
#include "isa/slice_bitmap.h"

#include "base/panic.h"
#include "config/global_config.h"

namespace npu::isa {

namespace {

void check_index(std::size_t slice_idx) {
  NPU_ASSERT_TEXT(slice_idx < MAX_NUM_OF_SLICES, "slice_idx < MAX_NUM_OF_SLICES");
}

// Slice 37 lies in word 37 / 32 = 1 at bit 37 % 32 = 5, so its mask is 0x20.
std::uint32_t mask(std::size_t slice_idx) { return std::uint32_t{1} << (slice_idx % 32); }

}  // namespace

bool SliceBitmap::is_set(std::size_t slice_idx) const {
  check_index(slice_idx);
  return (bitmap[slice_idx / 32] & mask(slice_idx)) != 0;
}

void SliceBitmap::set(std::size_t slice_idx) {
  check_index(slice_idx);
  bitmap[slice_idx / 32] |= mask(slice_idx);
}

// Goes through is_set, so a configuration with more than 256 slices stops at index 256.
std::size_t SliceBitmap::count() const {
  std::size_t num_slices = config::global_config().num_slices;
  std::size_t set_bits = 0;
  for (std::size_t slice_idx = 0; slice_idx < num_slices; ++slice_idx) {
    if (is_set(slice_idx)) ++set_bits;
  }
  return set_bits;
}

}  // namespace npu::isa
