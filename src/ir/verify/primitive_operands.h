#pragma once
// The operands of one primitive operator once the common beginning has looked them up, shared by
// the entry (verify_primitive.cc) and the rules of each operation (primitive_operation_rules.cc).

#include <fmt/format.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "ir/ops/primitive_op.h"
#include "ir/verify/messages.h"
#include "ir/verify/primitive_predicates.h"
#include "ir/verify/shared_checks.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir::verify_primitive_detail {

namespace msg = verify_messages;
using ir_common::ElementKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;

inline base::ErrorReport primitive_error(std::string_view text) {
  return base::make_error(std::string(text));
}

template <class... Args>
base::ErrorReport primitive_error_of(std::string_view text, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(text), std::forward<Args>(args)...));
}

// The operands of one primitive operator after the common beginning: every tensor looked up
// and found unlabeled and unquantised, with its sizes.
struct PrimitiveOperands {
  const ir_common::TensorLookup& tensors;
  std::span<const TensorIndex> inputs;
  TensorIndex output;
  std::vector<const TensorLike*> input_tensors;
  const TensorLike* output_tensor = nullptr;
  std::vector<SizeList> input_shapes;
  SizeList output_sizes;

  ElementKind input_kind(std::size_t position) const {
    return input_tensors[position]->element_type.kind();
  }
  ElementKind output_kind() const { return output_tensor->element_type.kind(); }
  std::size_t ndim(std::size_t position) const { return input_shapes[position].size(); }

  base::Status need(std::size_t count) const {
    if (inputs.size() != count) return primitive_error(msg::kSliceToArray);
    return {};
  }
  base::Status same_type(std::size_t position) const {
    return verify_same_element_type(tensors, inputs[position], output);
  }
  base::Status same_type(std::size_t a, std::size_t b) const {
    return verify_same_element_type(tensors, inputs[a], inputs[b]);
  }
  base::Status same_ndim_as_output(std::size_t position) const {
    return verify_same_ndim(tensors, inputs[position], output);
  }
  base::Status same_ndim(std::size_t a, std::size_t b) const {
    return verify_same_ndim(tensors, inputs[a], inputs[b]);
  }
  // `axis` below the input's ndim (or, where a new last axis may be named, at most it).
  base::Status axis_below(std::uint64_t axis, std::size_t rank) const {
    if (axis >= rank) return primitive_error(msg::kPrimitiveAxisOutOfRange);
    return {};
  }
};

// The rules of the operation, in the order they run; the operands are already looked up.
base::Status verify_operation_rules(const PrimitiveOperands& operands, const PrimitiveOp& op);

}  // namespace npu::ir::verify_primitive_detail
