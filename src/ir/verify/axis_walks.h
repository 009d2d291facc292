#pragma once
// The axis walks the low-level cut, mask, pad, transpose, unlowering and contraction rules phrase
// their checks with: which slice values belong to a set of tags, whether tags lie in a set, whether
// pad ranges fit the axes they name, whether a shape or a list holds an axis or a tag, which axes
// repeat, and how far a group of strided axes reaches. Each answers a question and reports
// nothing; the caller chooses the message.

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <tuple>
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

// How many axes carry each tag; ordered, so that a map prints its entries in one order.
using AxisCounts = std::map<ir_common::AxisTag, std::uint64_t>;
// Drops every tag counted fewer than twice.
void keep_repeated_axis_counts(AxisCounts& counts);

// The largest stride x size of `start` (the first axis's, given by the caller) and of each axis,
// the stride being a label-stride tag's own and 1 for tags without one. A product past 64 bits
// counts as the largest extent there is, 2^64 - 1, so that it never looks smaller than it is.
std::uint64_t max_axis_extent(std::uint64_t start, std::span<const ir_common::TagSize* const> axes);

// Whether some record (a pair or tuple led by its tag, or a record with a `tag` member) carries
// the tag's base: its label cut before the first "/" (AxisTag::base).
template <class Record>
bool contains_tag(std::span<const Record> records, const ir_common::AxisTag& tag) {
  const ir_common::AxisTag base = tag.base();
  return std::any_of(records.begin(), records.end(), [&](const Record& record) {
    if constexpr (requires { record.tag; }) {
      return record.tag == base;
    } else {
      return std::get<0>(record) == base;
    }
  });
}

}  // namespace npu::ir
