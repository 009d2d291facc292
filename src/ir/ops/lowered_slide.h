#pragma once
// LoweredSlide: how a sliding window along one axis is dealt out to the partitions of a lowered
// tensor (the `lowered_slide` of the HaloExchange kind), and the arithmetic that ties its fields
// to the axis. With N the axis size before padding (the kind's `original_axis_size`):
//   padded length   L = N + lpad + rpad
//   frame extent    E = dilation * (window - 1) + 1
//   frame count     F = (L - E) / stride + 1
//   compact share   ceil(F / P) frames per partition for P partitions; frame_per_partition is
//                   at least that
//   partition span  (frame_per_partition - 1) * stride + E input elements per partition, spans
//                   beginning frame_per_partition * stride apart and sharing E - stride
//                   elements when E exceeds stride.
// The record accepts any values; each quantity refuses a slide it has no value for with an error
// report: window 0 (no frame extent), stride 0 or L < E (no frame count), P = 0 (no share),
// frame_per_partition 0 (no partition span), or a result beyond 64 bits. Verification of
// HaloExchange applies it.

#include <cstdint>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"

namespace npu::ir {

struct LoweredSlide {
  std::uint64_t frame_per_partition = 0;
  std::uint64_t stride = 0;
  std::uint64_t window = 0;
  std::uint64_t dilation = 0;
  std::uint64_t lpad = 0;
  std::uint64_t rpad = 0;

  base::Result<std::uint64_t> padded_length(std::uint64_t original_axis_size) const;
  base::Result<std::uint64_t> frame_extent() const;
  base::Result<std::uint64_t> frame_count(std::uint64_t original_axis_size) const;
  base::Result<std::uint64_t> compact_share(std::uint64_t original_axis_size,
                                            std::uint64_t partitions) const;
  // Input elements one partition reads.
  base::Result<std::uint64_t> partition_span() const;
  // Distance between the first elements of two consecutive partitions' spans.
  base::Result<std::uint64_t> span_step() const;
  // Elements that neighbouring spans share (0 when the frame extent does not exceed the stride).
  base::Result<std::uint64_t> shared_span() const;

  bool operator==(const LoweredSlide&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LoweredSlide>("LoweredSlide",
                                field("frame_per_partition", &LoweredSlide::frame_per_partition),
                                field("stride", &LoweredSlide::stride),
                                field("window", &LoweredSlide::window),
                                field("dilation", &LoweredSlide::dilation),
                                field("lpad", &LoweredSlide::lpad),
                                field("rpad", &LoweredSlide::rpad));
  }
};

// Debug form, JSON form ({"frame_per_partition":..,...,"rpad":..}) and collecting reader,
// compiled once (lowered_slide.cc).
NPU_DECLARE_FORMS(LoweredSlide)

}  // namespace npu::ir
