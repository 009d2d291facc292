#pragma once
// The importers of the aten dispatch, in groups; each group's file holds its rows and the code
// of its special cases. A new group is one more function here and one more line in dispatch.cc.

#include <vector>

#include "torch_import/importers/frame.h"

namespace npu::torch_import {

// Dropout, abs, acos, the 1-d pools, the additions, any.dim, the ranges, argmax and argmin.
std::vector<AtenImporter> first_importers();

// Permute, select, slice, the splits and squeezes, flip, roll and the other reshaping views.
std::vector<AtenImporter> shape_view_importers();

// The slice and select scatters, where.self and the two subtractions.
std::vector<AtenImporter> scatter_where_sub_importers();

// addmm, and the view whose sizes may be symbolic.
std::vector<AtenImporter> addmm_view_importers();

// The copying forms of the views, from expand_copy to view_copy.
std::vector<AtenImporter> view_copy_importers();

}  // namespace npu::torch_import
