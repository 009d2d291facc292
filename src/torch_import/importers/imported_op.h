#pragma once
// What an aten importer makes of one FX node: the operator's operand tensors, its output
// tensors and the aten value with its attributes. The import driver wraps it into one operator.

#include <string_view>
#include <vector>

#include "aten/aten.h"
#include "base/describe.h"
#include "base/result.h"
#include "fx/graph.h"
#include "ir_common/types/tensor_index.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

struct ImportedOp {
  std::vector<ir_common::TensorIndex> inputs;   // operands, in the importer's order
  std::vector<ir_common::TensorIndex> outputs;  // the node's outputs, output 0 first
  aten::Aten op;

  bool operator==(const ImportedOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ImportedOp>("ImportedOp", field("inputs", &ImportedOp::inputs),
                              field("outputs", &ImportedOp::outputs), field("op", &ImportedOp::op));
  }
};

// An importer: the node, its name (the key of its outputs) and the import's tensor table, to
// which it may add scalar constants.
using AtenImporterFn = base::Result<ImportedOp> (*)(const fx::Node& node, std::string_view name,
                                                     TensorTable& table);

}  // namespace npu::torch_import
