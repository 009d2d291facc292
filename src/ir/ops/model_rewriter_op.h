#pragma once
// ModelRewriterOp: the `inner` of the ModelRewriter operator kind, a call of one of the custom
// operators a rewritten model holds: a sparse selection (SparseSelect, whose `indices` are
// further input tensors of the operator) or a gather with 32-bit indices (GatherI32).
//
// Forms:
//   debug    `GatherI32 { dim: -1, sparse_grad: false }`
//   JSON     {"SparseSelect":{"indices":[5,6],"axis":0,...}} / {"GatherI32":{...}}; every field
//            written. Read by the tagged-union rules (SparseSelect is tried first), except that a
//            SparseSelect without "valid_count_tile_size" or "sparse_ratio" takes their defaults.
//   display  one line per field under the name, "SparseSelect\n indices: [5, 6]\n axis: 0..." and
//            "GatherI32\n - dim: -1\n - sparse_grad: false".

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir_common/types/sparsity.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

namespace model_rewriter_op {

struct SparseSelect {
  std::vector<ir_common::TensorIndex> indices;
  std::uint64_t axis = 0;
  std::int32_t dummy_index = 0;
  std::uint64_t index_group_size = 0;
  std::uint64_t valid_count_tile_size = 1;
  ir_common::SparseRatio sparse_ratio{0.5f, 0.15f, true};

  bool operator==(const SparseSelect&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseSelect>("SparseSelect", field("indices", &SparseSelect::indices),
                                field("axis", &SparseSelect::axis),
                                field("dummy_index", &SparseSelect::dummy_index),
                                field("index_group_size", &SparseSelect::index_group_size),
                                field("valid_count_tile_size", &SparseSelect::valid_count_tile_size),
                                field("sparse_ratio", &SparseSelect::sparse_ratio));
  }
};
// The record rule, with the defaults above for a missing "valid_count_tile_size" or
// "sparse_ratio" (a present null is no default: it fails as a wrong value).
base::Result<SparseSelect, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<SparseSelect>);

struct GatherI32 {
  std::int64_t dim = 0;
  bool sparse_grad = false;

  bool operator==(const GatherI32&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<GatherI32>("GatherI32", field("dim", &GatherI32::dim),
                             field("sparse_grad", &GatherI32::sparse_grad));
  }
};

}  // namespace model_rewriter_op

struct ModelRewriterOp {
  std::variant<model_rewriter_op::SparseSelect, model_rewriter_op::GatherI32> value;

  bool operator==(const ModelRewriterOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ModelRewriterOp>(field("value", &ModelRewriterOp::value));
  }
};

// Debug form, JSON form and reader, compiled once (model_rewriter_op.cc).
NPU_DECLARE_FORMS(ModelRewriterOp)
void display(std::string& out, const ModelRewriterOp& op);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::ModelRewriterOp);
