#pragma once
// Hand-built FX nodes and tensor tables for the converter and importer tests.

#include <string>
#include <utility>
#include <vector>

#include "fx/graph.h"
#include "ir_common/tensor/tensor.h"
#include "torch_import/tensors/tensor_table.h"

namespace npu::torch_import::testing {

inline fx::Argument arg_int(std::int64_t v) { return {fx::ArgInt{v}}; }
inline fx::Argument arg_float(double v) { return {fx::ArgFloat{v}}; }
inline fx::Argument arg_bool(bool v) { return {fx::ArgBool{v}}; }
inline fx::Argument arg_node(std::string name) { return {fx::ArgNode{std::move(name)}}; }
inline fx::Argument arg_none() { return {fx::ArgNone{}}; }
inline fx::Argument arg_empty_list() { return {fx::ArgEmptyList{}}; }
inline fx::Argument arg_ints(std::vector<std::int64_t> v) { return {fx::ArgVecInt{std::move(v)}}; }
inline fx::Argument arg_floats(std::vector<double> v) { return {fx::ArgVecFloat{std::move(v)}}; }
inline fx::Argument arg_dtype(fx::Dtype d) { return {fx::ArgDtype{d}}; }
inline fx::Argument arg_sym(fx::SymExpr e) { return {fx::ArgSymExpr{std::move(e)}}; }
inline fx::SymExpr fx_var(std::string name) { return {fx::SymVar{std::move(name)}}; }

using Kwargs = std::vector<std::pair<std::string, fx::Argument>>;

// A call of the torch operator `target` named `name`, with one float32 output's metadata.
inline fx::Node call_node(std::string target, std::vector<fx::Argument> args, Kwargs kwargs = {},
                          std::string name = "out") {
  fx::Node node;
  node.name = std::move(name);
  node.op = fx::NodeOp::CallFunction;
  node.target = fx::Target{fx::TargetTorchOp{std::move(target), {}}};
  node.args = std::move(args);
  for (auto& [key, value] : kwargs) node.kwargs.emplace(key, std::move(value));
  node.tensor_meta = std::vector<fx::TensorMeta>{fx::TensorMeta{}};
  return node;
}

// "x" -> 0, "y" -> 1, "out" -> 2, "out" output 1 -> 3: the tensors every importer case finds.
inline TensorTable operand_table() {
  TensorTable table;
  const std::pair<const char*, std::uint64_t> keys[] = {{"x", 0}, {"y", 0}, {"out", 0}, {"out", 1}};
  for (const auto& [node, output] : keys) {
    auto index = table.tensors.push(ir_common::TensorLike::from_sizes(
        {2, 3}, ir_common::ElementType(ir_common::ElementKind::Float32)));
    table.uids.emplace(pytorch_uid(node, output), index);
  }
  return table;
}

}  // namespace npu::torch_import::testing
