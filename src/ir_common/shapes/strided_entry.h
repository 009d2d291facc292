#pragma once
// Rearrangements of one strided axis entry (a loop of an access pattern: tag, number of
// positions, distance between neighbouring positions): splitting it into an outer and an inner
// loop, thinning it out, cutting sliding windows out of it, fusing it with the loop that
// directly encloses it, and cutting it around another loop over the same dimension.
//
// Refusals are absent results or false answers that leave the entries unchanged. Broken
// preconditions (zero divisors, factors beyond the signed range, oversized windows) stop the call.

#include <cstdint>
#include <optional>
#include <utility>

#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

// Splits `entry` into an outer entry of size / k positions (returned) and an inner entry of k
// positions (left in `entry`), tags from AxisTag::split_outer_inner. Absent, `entry` unchanged,
// when k does not divide the size or exceeds the signed range. A size of 0 or a k of 0 stops.
std::optional<TagSizeStride> split_off_outer(TagSizeStride& entry, std::uint64_t k);

// Keeps every n-th position: stride * n, size rounded up to size / n; the tag is kept. An n
// beyond the signed range or of 0 stops the call.
void step_by(TagSizeStride& entry, std::uint64_t n);

// Cuts windows of `window` positions: `entry` keeps the size + 1 - window window starts under
// `rest_tag`; the returned window entry has `window` positions, `window_tag` and the same stride.
// A window above size + 1 stops the call.
TagSizeStride split_window(TagSizeStride& entry, std::uint64_t window, AxisTag rest_tag,
                           AxisTag window_tag);

// Fuses `inner` with the `outer` entry that directly encloses it (outer.stride == inner.size *
// inner.stride) when their tags merge and the fused size is at most `limit`; `inner` then holds
// the fused entry (merged tag, product size, its own stride).
bool try_merge(TagSizeStride& inner, const TagSizeStride& outer, std::uint64_t limit);

// The parts of `entry` outside `other`, when `other` walks the same labelled dimension inside it:
// (outer remainder, inner remainder), both with entry's tag; inner remainder, other and outer
// remainder together cover entry. Absent when the labels differ or the strides do not nest
// exactly. A zero entry stride or zero other extent stops the call.
std::optional<std::pair<TagSizeStride, TagSizeStride>> split_around(const TagSizeStride& entry,
                                                                    const TagSizeStride& other);

}  // namespace npu::ir_common
