#pragma once
// The report of a failed operator verification: the failing check's report beneath a context
// naming the operator and listing its input and output tensors (shape, bytes, element type,
// source), so a user sees which operator failed, what it was connected to and which rule broke.
// The listing stays a few kB whatever the operator holds: it shows the first 16 tensors of each
// list and the first 1000 characters of each line.

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

// An operator with the lookup it was verified against, for the context text only.
struct OperatorWithTensors {
  const Operator& op;
  const ir_common::TensorLookup& tensors;
};

// The tensors of one operand list, labelled "input" or "output": a header with the count, a line
// and a source line per found tensor, "not found" for a missing one (the first 16 tensors, then
// "... (N more input tensors)"), and the total bytes of them all.
struct TensorList {
  std::span<const ir_common::TensorIndex> indices;
  const ir_common::TensorLookup& tensors;
  std::string_view label;
};

void display(std::string& out, const OperatorWithTensors& value);
void display(std::string& out, const TensorList& list);

// Success passes through with nothing formatted; a failure gets the context
// "verification of operator failed:\n", the operator and its tensor listings.
base::Status wrap_verification_error(base::Status result, const ir_common::TensorLookup& tensors,
                                     const Operator& op);

}  // namespace npu::ir
