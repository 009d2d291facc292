#pragma once
// The graphviz node of one tensor in a graph dump, and the tensor's role in the drawn graph that
// the node shows. Which tensors get a node, their names and the edges are the cluster writers'
// (graphviz_cluster.cc).

#include <string>
#include <string_view>

#include "ir_common/tensor/tensor.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

struct Graph;

// The tensor's positions among the graph's inputs and outputs; when it is neither, among its
// hidden outputs (HiddenOut); None when it is in no list.
ir_common::TensorIoPositions graph_tensor_role(const Graph& graph, ir_common::TensorIndex tensor);

// Appends the box-shaped node `node_name` of the tensor: a label of "T<index>] ", the role, the
// tensor's printed form and, for a tensor in the register file, its share of the register file;
// the byte size as outer label; filled Snow3 when it carries data (Snow1 otherwise) and bold when
// it has a role. A dynamic shape has no byte size and shows 0.
void write_tensor_node(std::string& out, std::string_view node_name, ir_common::TensorIndex index,
                       const ir_common::TensorLike& tensor,
                       const ir_common::TensorIoPositions& role);

}  // namespace npu::ir
