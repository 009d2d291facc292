#pragma once
// The FX reader's symbolic size: a signed constant, a size symbol, or a sum or product of two
// owned sub-expressions. Plain data; reading it from Python lives with the FX reader.

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "base/box.h"
#include "base/describe.h"

namespace npu::fx {

enum class SymExprOp { Add, Mul };
constexpr auto enum_names(SymExprOp) { return std::array{"Add", "Mul"}; }

struct SymExpr;

struct SymConst {
  std::int64_t value = 0;
  bool operator==(const SymConst&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<SymConst>("Const", field("0", &SymConst::value));
  }
};

struct SymVar {
  std::string name;
  bool operator==(const SymVar&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<SymVar>("Var", field("0", &SymVar::name));
  }
};

struct SymBinOp {
  SymExprOp op = SymExprOp::Add;
  std::pair<base::Box<SymExpr>, base::Box<SymExpr>> args;
  bool operator==(const SymBinOp&) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SymBinOp>("BinOp", field("op", &SymBinOp::op), field("args", &SymBinOp::args));
  }
};

// Variants in declaration order: Const, Var, BinOp.
struct SymExpr {
  std::variant<SymConst, SymVar, SymBinOp> value;
  bool operator==(const SymExpr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SymExpr>(field("value", &SymExpr::value));
  }
};

inline bool SymBinOp::operator==(const SymBinOp& other) const {
  return op == other.op && args == other.args;
}

}  // namespace npu::fx
