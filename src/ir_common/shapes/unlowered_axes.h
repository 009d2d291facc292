#pragma once
// The logical axes that a projection shape lays out: what index-driven DMA compares its lowered
// values against.

#include <vector>

#include "base/result.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

// The axes of the four parts grouped by base tag (label cut before the first "/", strided tags
// at stride 1), groups in tag order. A group whose axes are all untagged or the "/i" and "/o"
// parts of a split axis is one entry of the base tag with the product of their sizes; any other
// group gives one entry per distinct tag (tag order), sizes of equal tags multiplied. Entries of
// size 0 or 1 are left out. A product beyond 64 bits is an error report.
base::Result<std::vector<TagSize>> unlowered_axes(const ProjectionShape& shape);

}  // namespace npu::ir_common
