#include "ir/ops/lowered_slide.h"

#include <fmt/format.h>

#include <optional>

#include "base/checked.h"
#include "base/forms_impl.h"
#include "ir/ops/messages.h"

namespace npu::ir {

namespace {

base::Result<std::uint64_t> no_overflow(std::optional<std::uint64_t> value) {
  if (!value) return base::make_error(std::string(messages::kSlideOverflow));
  return *value;
}

}  // namespace

base::Result<std::uint64_t> LoweredSlide::padded_length(std::uint64_t original_axis_size) const {
  const std::uint64_t with_left = NPU_TRY(no_overflow(base::try_add(original_axis_size, lpad)));
  return no_overflow(base::try_add(with_left, rpad));
}

base::Result<std::uint64_t> LoweredSlide::frame_extent() const {
  if (window == 0) return base::make_error(std::string(messages::kSlideWindowZero));
  const std::uint64_t reach = NPU_TRY(no_overflow(base::try_mul(dilation, window - 1)));
  return no_overflow(base::try_add(reach, std::uint64_t{1}));
}

base::Result<std::uint64_t> LoweredSlide::frame_count(std::uint64_t original_axis_size) const {
  const std::uint64_t length = NPU_TRY(padded_length(original_axis_size));
  const std::uint64_t extent = NPU_TRY(frame_extent());
  if (stride == 0) return base::make_error(std::string(messages::kSlideStrideZero));
  if (length < extent) {
    return base::make_error(
        fmt::format(fmt::runtime(messages::kSlideAxisShorterThanFrame), length, extent));
  }
  // (length - extent) / stride is below length, so adding 1 cannot overflow.
  return (length - extent) / stride + 1;
}

base::Result<std::uint64_t> LoweredSlide::compact_share(std::uint64_t original_axis_size,
                                                        std::uint64_t partitions) const {
  if (partitions == 0) return base::make_error(std::string(messages::kSlideNoPartitions));
  const std::uint64_t frames = NPU_TRY(frame_count(original_axis_size));
  return frames / partitions + (frames % partitions != 0 ? 1 : 0);
}

base::Result<std::uint64_t> LoweredSlide::partition_span() const {
  if (frame_per_partition == 0) {
    return base::make_error(std::string(messages::kSlideNoFramePerPartition));
  }
  const std::uint64_t extent = NPU_TRY(frame_extent());
  const std::uint64_t advance =
      NPU_TRY(no_overflow(base::try_mul(frame_per_partition - 1, stride)));
  return no_overflow(base::try_add(advance, extent));
}

base::Result<std::uint64_t> LoweredSlide::span_step() const {
  return no_overflow(base::try_mul(frame_per_partition, stride));
}

base::Result<std::uint64_t> LoweredSlide::shared_span() const {
  const std::uint64_t extent = NPU_TRY(frame_extent());
  return extent > stride ? extent - stride : 0;
}

NPU_DEFINE_FORMS(LoweredSlide)

}  // namespace npu::ir
