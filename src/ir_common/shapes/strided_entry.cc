/*
 * Rearranges single strided axes by arithmetic on tag, size and stride. split_off_outer and
 * split_window write the loop that stays into their argument and return the new one, so the caller
 * has to place it in its own list. On sizes and strides, try_merge undoes what split_off_outer
 * does. Stride products wrap, except in try_merge, where an overflow is a refusal.
 */
#include "ir_common/shapes/strided_entry.h"

#include <limits>
#include <string>

#include "base/assert.h"
#include "base/checked.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "ir_common/types/signed_conversion.h"

namespace npu::ir_common {

namespace {

constexpr std::uint64_t kSignedMax = std::numeric_limits<std::int64_t>::max();

}  // namespace

std::optional<TagSizeStride> split_off_outer(TagSizeStride& entry, std::uint64_t k) {
  NPU_ASSERT_NE(entry.size, std::uint64_t{0});
  if (base::rem(entry.size, k) != 0 || k > kSignedMax) return std::nullopt;
  auto [outer_tag, inner_tag] = entry.tag.split_outer_inner(k);
  // Built before `entry` is overwritten, since it reads the old size and stride. Size 12, stride 2
  // and k 4 give 3 outer positions at stride 8 around 4 inner ones at stride 2.
  TagSizeStride outer{std::move(outer_tag), entry.size / k,
                      base::wrapping_mul(entry.stride, static_cast<std::int64_t>(k))};
  entry = TagSizeStride{std::move(inner_tag), k, entry.stride};
  return outer;
}

void step_by(TagSizeStride& entry, std::uint64_t n) {
  std::int64_t step = to_signed_or_stop(n);
  if (step == 0) base::panic(std::string(base::panic_text::kDivideByZero));
  entry.stride = base::wrapping_mul(entry.stride, step);
  entry.size = base::div_ceil(entry.size, n);
}

TagSizeStride split_window(TagSizeStride& entry, std::uint64_t window, AxisTag rest_tag,
                           AxisTag window_tag) {
  // Comparing window - 1 keeps size + 1 from overflowing in the test; window 0 is let through
  // first because the subtraction would wrap.
  NPU_ASSERT_TEXT(window == 0 || window - 1 <= entry.size, "window <= self.size + 1");
  entry.size = entry.size + 1 - window;
  entry.tag = std::move(rest_tag);
  return TagSizeStride{std::move(window_tag), window, entry.stride};
}

bool try_merge(TagSizeStride& inner, const TagSizeStride& outer, std::uint64_t limit) {
  if (inner.size > kSignedMax) return false;
  if (!inner.tag.is_mergeable_with(outer.tag)) return false;
  auto product = base::try_mul(inner.size, outer.size);
  if (!product || *product > limit) return false;
  // An inner size of 4 at stride 2 spans 8, so only an outer stride of 8 fuses; an outer size of 3
  // then gives 12 positions at stride 2.
  auto extent = base::try_mul(static_cast<std::int64_t>(inner.size), inner.stride);
  if (!extent || *extent != outer.stride) return false;
  std::optional<AxisTag> merged = AxisTag::merge(outer.tag, inner.tag);
  if (!merged) base::panic(std::string(base::panic_text::kUnwrapNone));
  inner.size = *product;
  inner.tag = std::move(*merged);
  return true;
}

std::optional<std::pair<TagSizeStride, TagSizeStride>> split_around(const TagSizeStride& entry,
                                                                    const TagSizeStride& other) {
  if (!AxisTag::label_eq(entry.tag, other.tag)) return std::nullopt;
  if (entry.size > kSignedMax || other.size > kSignedMax) return std::nullopt;
  std::int64_t other_extent =
      base::wrapping_mul(static_cast<std::int64_t>(other.size), other.stride);
  if (entry.stride == 0 || other_extent == 0) {
    base::panic(std::string(base::panic_text::kRemainderByZero));
  }
  // With an entry of 24 at stride 1 and an other of 3 at stride 4, the inner count is 4, the other
  // extent 12 and the outer count 24 / 12 = 2.
  if (base::rem(other.stride, entry.stride) != 0) return std::nullopt;
  std::int64_t inner_count = base::div(other.stride, entry.stride);
  // Strides of opposite sign give a negative count, which the unsigned cast at the end would turn
  // into a huge size.
  if (inner_count < 0) return std::nullopt;
  std::int64_t entry_extent =
      base::wrapping_mul(static_cast<std::int64_t>(entry.size), entry.stride);
  if (base::rem(entry_extent, other_extent) != 0) return std::nullopt;
  std::int64_t outer_count = base::div(entry_extent, other_extent);
  if (outer_count < 0) return std::nullopt;
  return std::pair{
      TagSizeStride{entry.tag, static_cast<std::uint64_t>(outer_count), other_extent},
      TagSizeStride{entry.tag, static_cast<std::uint64_t>(inner_count), entry.stride}};
}

}  // namespace npu::ir_common
