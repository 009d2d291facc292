/*
 * Runs Python source text in the embedded interpreter and hands the resulting graph to
 * populate_tensors. Suite set-up defines the helper functions once, and the snippets that tests
 * pass in build on them. A node list is wrapped in a Module expression and takes the same path as
 * a whole module. Tests then look up tensors in the returned table by node name and output number.
 */
#pragma once
// Graphs for the population tests: stand-in FX nodes (tests/fx/fx_python.h) with a few helpers,
// and the population run on a module-like object of the embedded interpreter.

#include <string>

#include "base/result.h"
#include "fx/graph.h"
#include "tests/fx/fx_python.h"
#include "torch_import/tensors/populate.h"

namespace npu::torch_import::testing {

namespace py = pybind11;

// value stores a single meta bare, but none or several as a list. contiguous works from the last
// dimension: (2, 3) gives strides (3, 1).
inline constexpr const char* kHelpers = R"PY(
import operator
int64 = torch_value("dtype", "torch.int64")
float16 = torch_value("dtype", "torch.float16")

def contiguous(shape):
    strides, step = [], 1
    for size in reversed(shape):
        strides.insert(0, step)
        step *= size
    return tuple(strides)

def tm(shape=(2, 3), stride=None, dtype=None):
    return TensorMetadata(shape, dtype, contiguous(shape) if stride is None else stride)

def value(name, *metas, op="call_function", target="f", args=()):
    return Node(name, op, target, args, meta={"tensor_meta": list(metas) if len(metas) != 1 else metas[0]})

def getitem(name, *args):
    return Node(name, "call_function", operator.getitem, args, meta={"tensor_meta": tm()})

def output(*args):
    return Node("output", "output", "output", args, meta={})

def attr(name, target, meta):
    return Node(name, "get_attr", target, meta={"tensor_meta": meta})
)PY";

class PopulationTest : public fx::testing::PythonTest {
 protected:
  // Hides the base's static function of the same name, so the base set-up has to be called
  // explicitly.
  static void SetUpTestSuite() {
    PythonTest::SetUpTestSuite();
    exec(std::string("REPO_PYTHON = '") + NPU_REPO_PYTHON_DIR + "'\n" + kHelpers);
  }

  // Populates the graph of the module that `module` evaluates to (its attribute `graph`).
  static base::Result<TensorTable> populate(const std::string& module, bool dynamic = false,
                                            ParameterCache* cache = nullptr) {
    exec("module = " + module);
    py::object object = eval("module");
    // Serves only calls that pass no cache; a caller's cache can carry over between calls.
    ParameterCache own;
    fx::Graph graph = fx::Graph::extract(object.attr("graph"));
    return populate_tensors(graph, fx::PyRef::borrow(object.ptr()), cache ? *cache : own,
                            dynamic);
  }
  // The same for a list of stand-in nodes.
  static base::Result<TensorTable> populate_nodes(const std::string& nodes, bool dynamic = false) {
    return populate("Module([" + nodes + "])", dynamic);
  }

  static ir_common::TensorIndex index_of(const TensorTable& table, const std::string& node,
                                         std::uint64_t output) {
    auto found = table.uids.find(pytorch_uid(node, output));
    if (found == table.uids.end()) {
      // Records a failure without stopping the test, which continues with a default index.
      ADD_FAILURE() << "no tensor for " << node << "#" << output;
      return {};
    }
    return found->second;
  }
};

}  // namespace npu::torch_import::testing
