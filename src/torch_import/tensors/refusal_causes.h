#pragma once
// What the population's fixed refusals add beneath their text, so the user sees which node to
// change and how: a node without tensor metadata, a tensor of a type the DFG has no element type
// for.

#include <string>

#include "fx/graph.h"

namespace npu::torch_import {

// For a node a static import finds without metadata: "the tensor metadata of node n cannot be
// read: <the reader's reason>" when its meta holds metadata the reader could not take (a dtype
// it does not know), else "node n has no tensor metadata: ..." (a graph the tracer did not
// make). Needs the interpreter lock.
std::string missing_metadata_cause(const fx::Node& node);

// "node n (<what it is>) holds a Float16 tensor of sizes [2, 3]: the DFG takes ...", where what
// it is reads "input 0 of the model", "a parameter, buffer or constant of the model" or the
// operator the node calls.
std::string refused_dtype_cause(const fx::Graph& graph, const fx::Node& node,
                                const fx::TensorMeta& meta);

}  // namespace npu::torch_import
