#include "tu/commit/element_counts.h"

#include <fmt/format.h>

#include <optional>

#include "base/check.h"
#include "base/checked.h"
#include "tu/commit/messages.h"

namespace npu::tu {

using ir_common::ElementKind;

base::Result<std::uint64_t> element_bit_width(const ir_common::ElementType& type) {
  switch (type.kind()) {
    case ElementKind::RawInt5:
    case ElementKind::RawInt9: NPU_BAIL(commit_message::kNoBitWidth, type.to_string());
    default: return static_cast<std::uint64_t>(type.size_in_bits());
  }
}

base::Result<std::uint64_t> elements_in_bytes(const ir_common::ElementType& type,
                                              std::uint64_t bytes) {
  const std::uint64_t bits = NPU_TRY(element_bit_width(type));
  // bytes x 8 / bits without overflow: bits is 4 or a multiple of 8.
  if (bits == 4) {
    auto count = base::try_mul(bytes, std::uint64_t{2});
    if (!count) NPU_BAIL(commit_message::kCountOverflow, bytes, bits);
    return *count;
  }
  // bits / 8 is never 0 for a kind with a bit width; the checked division keeps it a report.
  const std::optional<std::uint64_t> count = base::try_div(bytes, bits / 8);
  if (!count) NPU_BAIL(commit_message::kNoBitWidth, type.to_string());
  return *count;
}

base::Result<std::uint64_t> bytes_of_elements(const ir_common::ElementType& type,
                                              std::uint64_t count) {
  const std::uint64_t bits = NPU_TRY(element_bit_width(type));
  if (bits == 4) return count / 2 + count % 2;
  auto bytes = base::try_mul(count, bits / 8);
  if (!bytes) NPU_BAIL(commit_message::kCountOverflow, count, bits);
  return *bytes;
}

}  // namespace npu::tu
