#pragma once
// The arms of the symbolic output-shape inference, by family. Each takes the input symbolic size
// lists in the operator's input order (and the attributes it reads) and gives one symbolic size
// list per output, or an error report. Every size an arm builds is made with
// SymExpr::new_binop (or a fold of it), since results are compared structurally. The frame
// (infer_sym.cc) looks the inputs up and picks the arm.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "aten/aten.h"
#include "aten/infer/rules.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/map.h"

namespace npu::aten::infer {

using ir_common::SymExpr;
using SymSizeList = std::vector<SymExpr>;
using SymSizeLists = std::vector<SymSizeList>;
using SymInputs = std::span<const SymSizeList>;

// ---- Shared rules ----
// "could not convert slice to array" unless there are exactly `count` inputs.
base::Status require_sym_inputs(SymInputs inputs, std::size_t count);
// Concrete sizes as constants; a size beyond the signed range is a narrowing error.
base::Result<SymSizeList> to_const_sizes(const SizeList& sizes);
base::Result<SymSizeLists> to_const_size_lists(const SizeLists& lists);

// ---- Elementwise, reductions and matrix products ----
base::Result<SymSizeLists> sym_same_as_input(SymInputs inputs);
base::Result<SymSizeLists> sym_broadcast_two(SymInputs inputs);
base::Result<SymSizeLists> sym_broadcast_three(SymInputs inputs);
base::Result<SymSizeLists> sym_copy_into_self(SymInputs inputs);
base::Result<SymSizeLists> sym_reduce_dims(SymInputs inputs, const std::vector<std::int64_t>* dims,
                                           bool keepdim, std::size_t outputs = 1);
base::Result<SymSizeLists> sym_matrix_product(SymInputs inputs);
base::Result<SymSizeLists> sym_batched_matrix_product(SymInputs inputs);

// ---- Creation ----
// No inputs; each entry of `size` as a constant, negative ones included.
base::Result<SymSizeLists> sym_sizes_from_attribute(const Aten& aten,
                                                    std::span<const std::int64_t> size,
                                                    SymInputs inputs);
base::Result<SymSizeLists> sym_rank_zero(SymInputs inputs);
base::Result<SymSizeLists> sym_arange_length(const Scalar& start, const Scalar& end,
                                             const Scalar& step);

// ---- Views and layout, integer attributes ----
base::Result<SymSizeLists> sym_expand(std::span<const std::int64_t> size, SymInputs inputs);
base::Result<SymSizeLists> sym_view(std::span<const std::int64_t> size, SymInputs inputs);
base::Result<SymSizeLists> sym_permute(std::span<const std::int64_t> dims, SymInputs inputs);
base::Result<SymSizeLists> sym_squeeze_dim(std::int64_t dim, SymInputs inputs);
base::Result<SymSizeLists> sym_unsqueeze(std::int64_t dim, SymInputs inputs);
base::Result<SymSizeLists> sym_matrix_transpose(SymInputs inputs);
base::Result<SymSizeLists> sym_swap_axes(std::int64_t dim0, std::int64_t dim1, SymInputs inputs);
// `aten` is printed when the sliced axis is symbolic; `op` names it for a zero step.
base::Result<SymSizeLists> sym_slice(const Aten& aten, std::string_view op, std::int64_t dim,
                                     std::optional<std::int64_t> start,
                                     std::optional<std::int64_t> end, std::int64_t step,
                                     SymInputs inputs);
base::Result<SymSizeLists> sym_drop_axis(std::int64_t dim, SymInputs inputs);

// ---- Joining and indexing ----
base::Result<SymSizeLists> sym_concatenate(std::span<const ir_common::TensorIndex> tensors,
                                           std::int64_t dim, SymInputs inputs,
                                           const ir_common::TensorLookup& lookup);
base::Result<SymSizeLists> sym_advanced_index(
    const std::optional<std::vector<std::optional<ir_common::TensorIndex>>>& indices,
    SymInputs inputs, const ir_common::TensorLookup& lookup);
base::Result<SymSizeLists> sym_sizes_of_input(std::size_t which, SymInputs inputs);

// ---- The symbolic variants ----
base::Result<SymSizeLists> sym_expand_exprs(std::span<const SymExpr> size, SymInputs inputs);
base::Result<SymSizeLists> sym_view_exprs(std::span<const SymExpr> size, SymInputs inputs);
base::Result<SymSizeLists> sym_full(const Aten& aten, std::span<const SymExpr> size,
                                    SymInputs inputs);
base::Result<SymSizeLists> sym_arange(const SymExpr& start, const SymExpr& end,
                                      const SymExpr& step);

// ---- Variants without a symbolic rule ----
// The concrete rule's sizes, as constants, when every input and attribute tensor has constant
// sizes; "not yet implemented: {operator}" otherwise.
base::Result<SymSizeLists> concrete_rule_on_constants(const Aten& aten,
                                                      std::span<const ir_common::TensorIndex> inputs,
                                                      const ir_common::TensorLookup& lookup);

}  // namespace npu::aten::infer
