#pragma once
// The importers of the aten dispatch, in groups; each group's file holds its rows and the code
// of its special cases. A new group is one more function here and one more line in dispatch.cc.

#include <vector>

#include "torch_import/importers/frame.h"

namespace npu::torch_import {

// Dropout, abs, acos, the 1-d pools, the additions, any.dim, the ranges, argmax and argmin.
std::vector<AtenImporter> first_importers();
// The thirteen elementwise functions of one tensor, gelu among them.
std::vector<AtenImporter> unary_importers();
// The Scalar and Tensor forms of the comparisons, bitwise operations and remainders, maximum,
// minimum and the tensor power.
std::vector<AtenImporter> binary_importers();
// lift_fresh_copy, _to_copy, nonzero, sign and the whole-tensor min, max and any.
std::vector<AtenImporter> single_operand_importers();
// pow.Tensor_Scalar, alias, hardtanh, leaky_relu and isinf.
std::vector<AtenImporter> activation_importers();
// scalar_tensor, rand, randn and randperm.
std::vector<AtenImporter> constant_importers();
// The three batch normalisations and the pairwise distance.
std::vector<AtenImporter> normalisation_importers();
// Softmax, the sums, products and variances along dimensions, sort and topk.
std::vector<AtenImporter> reduction_importers();
// The four scatters, index_select and gather.
std::vector<AtenImporter> gather_scatter_importers();
// The adaptive, average and max pools and their gradients.
std::vector<AtenImporter> pooling_importers();
// Reflection and replication padding, the list forms of upsampling, and col2im.
std::vector<AtenImporter> resampling_importers();

// Permute, select, slice, the splits and squeezes, flip, roll and the other reshaping views.
std::vector<AtenImporter> shape_view_importers();

// The slice and select scatters, where.self and the two subtractions.
std::vector<AtenImporter> scatter_where_sub_importers();

// addmm, and the view whose sizes may be symbolic.
std::vector<AtenImporter> addmm_view_importers();

// The copying forms of the views, from expand_copy to view_copy.
std::vector<AtenImporter> view_copy_importers();

// acosh to _embedding_bag: unary and binary elementwise operators, cat, the clamps, padding,
// convolution, the copies, cumsum, the divisions and the embeddings.
std::vector<AtenImporter> second_importers();

// empty.memory_format to mul.Scalar: elementwise and two-operand operators, the creations and
// expand, the reductions, group and layer normalisation, indexing and grid sampling.
std::vector<AtenImporter> third_importers();

}  // namespace npu::torch_import
