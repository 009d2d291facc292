#pragma once
// The axis walks the low-level cut, mask, pad, transpose and contraction rules phrase their checks
// with: which slice values belong to a set of tags, whether tags lie in a set, whether pad ranges
// fit the axes they name, and whether a shape holds an axis. Each answers a question and reports nothing; the caller chooses the message.

#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir {

// Ordered, so that a set prints its members in one reproducible order.
using TagSet = std::set<ir_common::AxisTag>;
// A tag with two numbers: a slice's (offset, size) or a pad's (before, after).
using TaggedPair = std::pair<ir_common::AxisTag, std::pair<std::uint64_t, std::uint64_t>>;

// The values of the pairs whose tag is in the set, in list order.
std::vector<std::pair<std::uint64_t, std::uint64_t>> values_of_tags_in_set(
    std::span<const TaggedPair> pairs, const TagSet& set);
// Whether every tag is in the set; true for an empty list.
bool all_tags_in_set(std::span<const ir_common::AxisTag> tags, const TagSet& set);
// Whether no tag is in the set.
bool no_tag_in_set(std::span<const ir_common::AxisTag> tags, const TagSet& set);
// Whether each (tag, (offset, size)) range fits the first axis of that tag, in the order cluster,
// partitioning, in-slice, tail: the axis exists and its size is at least offset + size. A sum
// beyond 64 bits does not fit.
bool ranges_fit_axes(std::span<const TaggedPair> ranges, const ir_common::BufferShape& shape);
// Whether some axis of the shape, in any of its four parts, has the tag and the size.
bool contains_tagged_axis(const ir_common::BufferShape& shape, const ir_common::AxisTag& tag,
                          std::uint64_t size);

}  // namespace npu::ir
