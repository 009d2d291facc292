#pragma once
// Hand-built FX nodes and tensor tables for the converter and importer tests, and the outcome of
// importing one node (an operator, an error report or a stop) as comparable text.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/panic.h"
#include "fx/graph.h"
#include "ir_common/tensor/tensor.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/tensors/tensor_table.h"

#ifdef NPU_REPO_PYTHON_DIR
#include "ir_common/tensor/shape_queries.h"
#include "tests/fx/fx_python.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"
#endif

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

// One float32 tensor of sizes {2, 3} for each (node, output) key, numbered from 0 in the order
// given; the next constant gets the index after the last key.
inline TensorTable tensor_table(
    std::initializer_list<std::pair<const char*, std::uint64_t>> keys) {
  TensorTable table;
  for (const auto& [node, output] : keys) {
    auto index = table.tensors.push(ir_common::TensorLike::from_sizes(
        {2, 3}, ir_common::ElementType(ir_common::ElementKind::Float32)));
    table.uids.emplace(pytorch_uid(node, output), index);
  }
  return table;
}

// "x" -> 0, "y" -> 1, "out" -> 2, "out" output 1 -> 3: the tensors every importer case finds.
inline TensorTable operand_table() {
  return tensor_table({{"x", 0}, {"y", 0}, {"out", 0}, {"out", 1}});
}

// An import that reported an error, and one that stopped with a panic.
struct Failed {
  std::string message;
};
struct Stopped {
  std::string message;
};
using Outcome = std::variant<ImportedOp, Failed, Stopped>;

// The refusals of a required tensor operand and of a required attribute that the node "out" of
// the operator `op` does not give; `argument` as the message names it ("'self' (position 0)").
inline Failed missing_operand(const std::string& op, const std::string& argument) {
  return Failed{"cannot import node 'out' (" + op + "): its tensor operand " + argument +
                " is missing, None or not a tensor"};
}
inline Failed missing_argument(const std::string& op, const std::string& argument) {
  return Failed{"cannot import node 'out' (" + op + "): its required argument " + argument +
                " is missing or None"};
}

// The operator over the tensors numbered `inputs` and `outputs`.
inline ImportedOp imported(std::vector<std::uint64_t> inputs, std::vector<std::uint64_t> outputs,
                           aten::Aten op) {
  ImportedOp out;
  for (auto i : inputs) out.inputs.push_back(ir_common::TensorIndex{i});
  for (auto o : outputs) out.outputs.push_back(ir_common::TensorIndex{o});
  out.op = std::move(op);
  return out;
}

inline Outcome import_outcome(const fx::Node& node, TensorTable& table) {
  try {
    auto result = import_aten(node, node.name, table);
    if (result.is_error()) return Failed{result.error().message()};
    return std::move(*result);
  } catch (const base::Panic& panic) {
    return Stopped{panic.message()};
  }
}

inline std::string outcome_text(const Outcome& outcome) {
  if (const auto* op = std::get_if<ImportedOp>(&outcome)) return base::debug_string(*op);
  if (const auto* failed = std::get_if<Failed>(&outcome)) return "error: " + failed->message;
  return "stop: " + std::get<Stopped>(outcome).message;
}

// One hand-built node, what the case is about, and what importing it gives.
struct ImportCase {
  const char* what;
  fx::Node node;
  Outcome expected;
};

// Imports the node of each case into a fresh table from `make_table` and compares the outcome.
inline void expect_import_cases(TensorTable (*make_table)(),
                                const std::vector<ImportCase>& cases) {
  for (const auto& c : cases) {
    TensorTable table = make_table();
    EXPECT_EQ(outcome_text(import_outcome(c.node, table)), outcome_text(c.expected)) << c.what;
  }
}

#ifdef NPU_REPO_PYTHON_DIR
// The programs that load torch: an interpreter that imports the stand-in tracer from python/,
// with torch and torch.nn.functional as F, and the graph and tensors of the module it traced.
// One call of a traced graph: its node name, the operator it imports to, its output count.
struct TracedExpectation {
  const char* node;
  aten::Aten op;
  std::size_t outputs = 1;
};

class TracedImportTest : public fx::testing::PythonTest {
 protected:
  // Traces `model_source` (a module class M) on `inputs` (a Python list expression), then
  // imports every aten call of the graph in order (getitem nodes are aliases, not calls) and
  // compares it with `expected`, node for node: operator, operands in argument order, every
  // registered output, and the aten inference against the sizes PyTorch recorded.
  static void expect_traced_imports(const std::string& model_source, const std::string& inputs,
                                    const std::vector<TracedExpectation>& expected);

  static void SetUpTestSuite() {
    PythonTest::SetUpTestSuite();
    exec(std::string("import sys\nsys.path.insert(0, '") + NPU_REPO_PYTHON_DIR + "')\n" +
         "import torch, torch.nn.functional as F, velmora_torch_ext\n");
  }

  // Traces the module class M defined by `model_source` on `inputs` (a Python list expression)
  // into the Python variable gm, with the random generator seeded first.
  static void trace_model(const std::string& model_source, const std::string& inputs) {
    exec(model_source + "\ntorch.manual_seed(0)\n" +
         "gm = velmora_torch_ext.trace_module(M().eval(), " + inputs + ", {})\n");
  }

  // The graph of the module traced into gm.
  static fx::Graph traced_graph() { return fx::Graph::extract(eval("gm").attr("graph")); }

  // The tensors of `graph`, populated from the module traced into gm.
  static base::Result<TensorTable> traced_tensors(const fx::Graph& graph) {
    ParameterCache cache;
    return populate_tensors(graph, fx::PyRef::borrow(eval("gm").ptr()), cache, false);
  }
};

// The tensors of the node arguments of `node`, in argument order.
inline std::vector<ir_common::TensorIndex> argument_tensors(const TensorTable& table,
                                                            const fx::Node& node) {
  std::vector<ir_common::TensorIndex> operands;
  for (const fx::Argument& argument : node.args) {
    if (const auto* operand = std::get_if<fx::ArgNode>(&argument.value)) {
      operands.push_back(*get_tensor(table, operand->name, 0));
    }
  }
  return operands;
}

// The recorded sizes of each of `tensors`.
inline std::vector<std::vector<std::uint64_t>> recorded_sizes(
    const TensorTable& table, const std::vector<ir_common::TensorIndex>& tensors) {
  std::vector<std::vector<std::uint64_t>> sizes;
  for (ir_common::TensorIndex index : tensors) {
    sizes.push_back(ir_common::sizes(table.tensors.get(index).shape));
  }
  return sizes;
}

inline void TracedImportTest::expect_traced_imports(
    const std::string& model_source, const std::string& inputs,
    const std::vector<TracedExpectation>& expected) {
  trace_model(model_source, inputs);
  const fx::Graph graph = traced_graph();
  auto table = traced_tensors(graph);
  ASSERT_TRUE(table.has_value()) << table.error().to_string();

  std::size_t next = 0;
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.op != fx::NodeOp::CallFunction) continue;
    if (!std::holds_alternative<fx::TargetTorchOp>(node.target.value)) continue;
    ASSERT_LT(next, expected.size()) << "unexpected node " << base::debug_string(node);
    const TracedExpectation& want = expected[next++];
    ASSERT_EQ(name, want.node) << base::debug_string(node);
    SCOPED_TRACE(base::debug_string(node));
    auto imported = import_aten(node, name, *table);
    ASSERT_TRUE(imported.has_value()) << imported.error().to_string();
    EXPECT_EQ(base::debug_string(imported->op), base::debug_string(want.op));
    EXPECT_EQ(imported->inputs, argument_tensors(*table, node));
    const std::vector<ir_common::TensorIndex> outputs = collect_all_outputs(*table, name);
    EXPECT_EQ(outputs.size(), want.outputs);
    EXPECT_EQ(imported->outputs, outputs);
    auto inferred = imported->op.infer_output_shapes(imported->inputs, table->tensors);
    ASSERT_TRUE(inferred.has_value()) << inferred.error().to_string();
    EXPECT_EQ(*inferred, recorded_sizes(*table, outputs));
  }
  EXPECT_EQ(next, expected.size()) << "nodes missing from the graph";
}
#endif

}  // namespace npu::torch_import::testing
