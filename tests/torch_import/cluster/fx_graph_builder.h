#pragma once
// Small FX graphs built in C++ for the clustering tests: each node is added with its op, target
// and input nodes; users are derived from the inputs, as torch.fx keeps them (each user once,
// in graph order; names that are no node get no users).

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fx/graph.h"
#include "torch_import/cluster/cluster_kind.h"

namespace npu::torch_import::testing {

// The two cluster kinds, short for test tables.
constexpr ClusterKind kAcc = ClusterKind::Acceleratable;
constexpr ClusterKind kHost = ClusterKind::UnAcceleratable;

class FxGraphBuilder {
 public:
  FxGraphBuilder& placeholder(const std::string& name) {
    return add(name, fx::NodeOp::Placeholder, {fx::TargetStr{name}}, {});
  }
  FxGraphBuilder& get_attr(const std::string& name) {
    return add(name, fx::NodeOp::GetAttr, {fx::TargetStr{name}}, {});
  }
  // A call_function of a torch operator such as "aten::relu".
  FxGraphBuilder& op(const std::string& name, const std::string& op_name,
                     std::vector<std::string> inputs) {
    return add(name, fx::NodeOp::CallFunction, {fx::TargetTorchOp{op_name, {}}},
               std::move(inputs));
  }
  // A call_function of a Python built-in such as operator.getitem ("getitem").
  FxGraphBuilder& builtin(const std::string& name, const std::string& fn_name,
                          std::vector<std::string> inputs) {
    return add(name, fx::NodeOp::CallFunction, {fx::TargetBuiltinFn{fn_name, {}}},
               std::move(inputs));
  }
  FxGraphBuilder& output(std::vector<std::string> inputs, const std::string& name = "output") {
    return add(name, fx::NodeOp::Output, {fx::TargetStr{"output"}}, std::move(inputs));
  }
  // Any node; each input becomes one positional Node argument.
  FxGraphBuilder& add(const std::string& name, fx::NodeOp op, fx::Target target,
                      std::vector<std::string> inputs) {
    fx::Node node;
    node.name = name;
    node.op = op;
    node.target = std::move(target);
    for (auto& input : inputs) node.args.push_back({fx::ArgNode{std::move(input)}});
    graph_.named_nodes.insert_or_assign(name, std::move(node));
    return *this;
  }
  // Adds a keyword argument naming `input` to the node `name` (added before).
  FxGraphBuilder& kwarg(const std::string& name, const std::string& key,
                        const std::string& input) {
    graph_.named_nodes[name].kwargs.insert({key, {fx::ArgNode{input}}});
    return *this;
  }

  fx::Graph build() const {
    fx::Graph graph = graph_;
    for (auto it = graph.named_nodes.begin(); it != graph.named_nodes.end(); ++it) {
      for (const std::string& input : it->second.input_nodes()) {
        auto producer = graph.named_nodes.find(input);
        if (producer == graph.named_nodes.end()) continue;
        auto& users = producer.value().users;
        if (std::find(users.begin(), users.end(), it->first) == users.end()) {
          users.push_back(it->first);
        }
      }
    }
    return graph;
  }

 private:
  fx::Graph graph_;
};

}  // namespace npu::torch_import::testing
