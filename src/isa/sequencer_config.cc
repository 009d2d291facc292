/*
 * Turns shapes and strides listed outermost first into the fixed, innermost-first arrays of a
 * sequencer, and checks their alignment. Both conversions reverse their input the same way, so
 * entry i of the limits and entry i of the strides describe the same loop. Too many entries or a
 * value too wide for its field gives an error, never a truncated configuration.
 */
#include "isa/sequencer_config.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <limits>

#include "base/check.h"
#include "base/checked.h"

namespace npu::isa {

namespace {

base::ErrorReport insufficient_entries(std::size_t required) {
  return base::make_error(InsufficientSequencerEntries{required}.to_string());
}

base::ErrorReport conversion_failed() {
  return base::make_error(std::string(base::panic_text::kNarrowing));
}

}  // namespace

std::string InsufficientSequencerEntries::to_string() const {
  return fmt::format("insufficient sequencer entries: required {}", required);
}

std::string HangByBlockingFlits::to_string() const {
  return fmt::format(
      "large continuous flits ({}) which are not broadcasted to next slice will cause TensorUnit "
      "hang",
      blocking_flit_counts);
}

base::Result<IterationConfig> IterationConfig::create(std::span<const std::uint64_t> sizes) {
  if (sizes.size() > kSequencerEntries) return insufficient_entries(sizes.size());
  IterationConfig config;
  // Unused loops must run once; a 0 left there would make the element count 0.
  config.limits.fill(1);
  std::size_t entry = 0;
  // Sizes {2, 3, 4} become limits {4, 3, 2, 1, 1, 1, 1, 1}. A size of 65535 still fits, 65536 is
  // refused and 0 is kept as it is.
  for (auto size = sizes.rbegin(); size != sizes.rend(); ++size, ++entry) {
    auto limit = base::try_narrow<std::uint16_t>(*size);
    if (!limit) NPU_BAIL("{} is too large for Limit", *size);
    config.limits[entry] = *limit;
  }
  return config;
}

namespace detail {

base::Result<std::array<std::int32_t, kSequencerEntries>> sequencer_strides(
    std::span<const std::int64_t> strides) {
  if (strides.size() > kSequencerEntries) return insufficient_entries(strides.size());
  // Unused entries keep stride 0, which moves no address and passes every nonzero alignment.
  std::array<std::int32_t, kSequencerEntries> out{};
  std::size_t entry = 0;
  for (auto stride = strides.rbegin(); stride != strides.rend(); ++stride, ++entry) {
    auto narrowed = base::try_narrow<std::int32_t>(*stride);
    if (!narrowed) return conversion_failed();
    out[entry] = *narrowed;
  }
  return out;
}

base::Status check_alignment(std::uint64_t base,
                             const std::array<std::int32_t, kSequencerEntries>& strides,
                             std::uint64_t alignment) {
  if (base::rem(base, alignment) != 0) NPU_BAIL("base({}) is not aligned by {}", base, alignment);
  // Strides are signed, so the alignment must fit in 32 signed bits as well: 2^31 is refused here
  // even when the base is a multiple of it.
  auto signed_alignment = base::try_narrow<std::int32_t>(alignment);
  if (!signed_alignment) return conversion_failed();
  bool aligned = std::all_of(strides.begin(), strides.end(), [&](std::int32_t stride) {
    return base::rem(stride, *signed_alignment) == 0;
  });
  if (!aligned) NPU_BAIL("strides({}) is not aligned by {}", strides, alignment);
  return {};
}

}  // namespace detail

}  // namespace npu::isa
