#pragma once
// The aten import dispatch: the node's torch-operator name, compared byte for byte with the
// supported aten names, selects the one importer registered for it.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "fx/graph.h"
#include "torch_import/importers/imported_op.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import {

// The importer's result, or "Not importable, " and the node ("view (aten::view)") for a name
// without one. A target that is not a torch operator stops the call.
base::Result<ImportedOp> import_aten(const fx::Node& node, std::string_view name,
                                     TensorTable& table);

// The supported aten names that have an importer, and those that have none yet, in the order
// of the supported-name list.
std::vector<std::string_view> served_aten_names();
std::vector<std::string_view> unserved_aten_names();

}  // namespace npu::torch_import
