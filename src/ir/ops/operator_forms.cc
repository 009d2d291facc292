// The debug forms of operators and their kinds, compiled once: every kind prints as its name and
// its fields in declaration order, nested kinds and graphs in full.
#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"

namespace npu::ir {

void debug_fmt(base::DebugFormatter& f, const OperatorKind& kind) {
  base::debug_detail::write_described(f, kind);
}

void debug_fmt(base::DebugFormatter& f, const Operator& op) {
  base::debug_detail::write_described(f, op);
}

}  // namespace npu::ir
