#pragma once
// One bit per SRAM slice, for up to MAX_NUM_OF_SLICES slices: slice i is bit i % 32 of word i / 32.

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/describe.h"

namespace npu::isa {

inline constexpr std::size_t MAX_NUM_OF_SLICES = 256;

struct SliceBitmap {
  std::array<std::uint32_t, MAX_NUM_OF_SLICES / 32> bitmap{};

  // Slice indices of MAX_NUM_OF_SLICES or more stop the call.
  bool is_set(std::size_t slice_idx) const;
  void set(std::size_t slice_idx);
  // Set bits among the configuration's slices 0 .. num_slices - 1.
  std::size_t count() const;

  bool operator==(const SliceBitmap&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<SliceBitmap>("SliceBitmap", field("bitmap", &SliceBitmap::bitmap));
  }
};

}  // namespace npu::isa
