#pragma once
// The step that turns the bytes of a graph's graphviz cluster into its text. The cluster writers
// themselves are members (Graph::write_cluster, Graph::write_graphviz, OperatorGroup::
// write_cluster) and live in graphviz_cluster.cc.

#include <string>

namespace npu::ir {

// The bytes as text. They are built from texts only, so they are UTF-8; bytes that are not stop
// the call as a broken invariant.
std::string cluster_text_from_bytes(std::string bytes);

}  // namespace npu::ir
