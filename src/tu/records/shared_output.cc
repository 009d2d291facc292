#include "tu/records/shared_output.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>

#include "base/checked.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "tu/records/messages.h"

namespace npu::tu {

namespace {

// offset x alignment in bytes, or the report `message` when it leaves the signed 64-bit range.
base::Result<std::int64_t> shared_offset_bytes(const SharedOffset& offset,
                                               std::string_view message) {
  const std::uint64_t alignment = SharedOffset::alignment();
  std::optional<std::int64_t> bytes;
  if (const auto signed_alignment = base::try_narrow<std::int64_t>(alignment)) {
    bytes = base::try_mul(offset.inner, *signed_alignment);
  }
  if (!bytes) return base::make_error(fmt::format(fmt::runtime(message), offset.inner, alignment));
  return *bytes;
}

}  // namespace

std::uint64_t SliceClusterAlignment::alignment() {
  const config::Config& config = config::global_config();
  return base::mul<std::uint64_t>(base::mul<std::uint64_t>(config.num_slices, config.num_clusters),
                                  8);
}

base::Result<std::int64_t> SharedOutput::offset_per_slice() const {
  const std::int64_t bytes =
      NPU_TRY(shared_offset_bytes(offset, records_message::kOffsetPerSliceOverflow));
  const config::Config& config = config::global_config();
  // Fits, since the alignment (eight times it) did. A configuration without slices or clusters
  // stops the division: its checks rule that out.
  const auto slices = static_cast<std::int64_t>(std::uint64_t{config.num_slices} *
                                                std::uint64_t{config.num_clusters});
  return base::div(bytes, slices);
}

base::Result<std::int64_t> SharedOutput::aliased_offset() const {
  const std::int64_t bytes =
      NPU_TRY(shared_offset_bytes(offset, records_message::kSharedOffsetOverflow));
  // The lowest signed value is a multiple of 8, so a product can reach it: negate with a check.
  const std::optional<std::int64_t> negated = base::try_sub<std::int64_t>(0, bytes);
  if (!negated) {
    return base::make_error(fmt::format(fmt::runtime(records_message::kSharedOffsetOverflow),
                                        offset.inner, SharedOffset::alignment()));
  }
  return *negated;
}

base::Result<SharedOutput, base::FromValueError> SharedOutput::from_value(
    const base::JsonValue& value) {
  return base::from_value<SharedOutput>(value);
}

NPU_DEFINE_FORMS(SharedOutput)

}  // namespace npu::tu
