// Hand-written debug forms of the FX model: Python references, native callables, and a graph
// module (shown as its graph).

#include <fmt/format.h>

#include "base/debug.h"
#include "fx/custom_fn.h"
#include "fx/graph_module.h"
#include "fx/py_ref.h"

namespace npu::fx {

void debug_fmt(base::DebugFormatter& f, const PyRef& ref) {
  f.write(fmt::format("Py({:#x})", ref.address()));
}

void debug_fmt(base::DebugFormatter& f, const CustomFn& fn) { f.write(fn.display()); }

void debug_fmt(base::DebugFormatter& f, const GraphModule& module) {
  base::debug_write(f, module.graph);
}

}  // namespace npu::fx
