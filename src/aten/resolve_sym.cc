// Resolution of the symbolic variants into their concrete twins once every symbolic size has a
// value. Values keep their sign and are not judged here: a -1 size stays -1 for the view rule.
#include <utility>

#include "aten/aten.h"

namespace npu::aten {

namespace {

using ir_common::SymExpr;
using ir_common::SymValues;

base::Result<std::int64_t> resolve(const SymExpr& expr, const SymValues& values) {
  return expr.substitute(values).as_const();
}

// Every entry in order; the first that does not resolve is the error.
base::Result<std::vector<std::int64_t>> resolve_all(const std::vector<SymExpr>& exprs,
                                                     const SymValues& values) {
  std::vector<std::int64_t> out;
  out.reserve(exprs.size());
  for (const SymExpr& expr : exprs) out.push_back(NPU_TRY(resolve(expr, values)));
  return out;
}

}  // namespace

base::Result<std::optional<Aten>> Aten::resolve_sym(const SymValues& values) const {
  switch (kind()) {
    case AtenKind::SymExpand: {
      const auto& p = *get_if<op::SymExpand>();
      return std::optional<Aten>(op::Expand{NPU_TRY(resolve_all(p.size, values)), p.implicit});
    }
    case AtenKind::SymExpandCopy: {
      const auto& p = *get_if<op::SymExpandCopy>();
      return std::optional<Aten>(
          op::ExpandCopy{NPU_TRY(resolve_all(p.size, values)), p.implicit});
    }
    case AtenKind::SymView: {
      const auto& p = *get_if<op::SymView>();
      return std::optional<Aten>(op::View{NPU_TRY(resolve_all(p.size, values))});
    }
    case AtenKind::SymViewCopy: {
      const auto& p = *get_if<op::SymViewCopy>();
      return std::optional<Aten>(op::ViewCopy{NPU_TRY(resolve_all(p.size, values))});
    }
    case AtenKind::SymArangeStartStep: {
      const auto& p = *get_if<op::SymArangeStartStep>();
      auto start = NPU_TRY(resolve(p.start, values));
      auto end = NPU_TRY(resolve(p.end, values));
      auto step = NPU_TRY(resolve(p.step, values));
      return std::optional<Aten>(op::ArangeStartStep{Scalar::of_int(start), Scalar::of_int(end),
                                                     Scalar::of_int(step), p.options});
    }
    case AtenKind::SymFull: {
      const auto& p = *get_if<op::SymFull>();
      return std::optional<Aten>(
          op::Full{NPU_TRY(resolve_all(p.size, values)), p.fill_value, p.options});
    }
    default:
      return std::optional<Aten>();
  }
}

}  // namespace npu::aten
