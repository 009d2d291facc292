#pragma once
// The importers of the aten dispatch, in groups; each group's file holds its rows and the code
// of its special cases. A new group is one more function here and one more line in dispatch.cc.

#include <vector>

#include "torch_import/importers/frame.h"

namespace npu::torch_import {

// Dropout, abs, acos, the 1-d pools, the additions, any.dim, the ranges, argmax and argmin.
std::vector<AtenImporter> first_importers();

// acosh to _embedding_bag: unary and binary elementwise operators, cat, the clamps, padding,
// convolution, the copies, cumsum, the divisions and the embeddings.
std::vector<AtenImporter> second_importers();

// empty.memory_format to mul.Scalar: elementwise and two-operand operators, the creations and
// expand, the reductions, group and layer normalisation, indexing and grid sampling.
std::vector<AtenImporter> third_importers();

}  // namespace npu::torch_import
