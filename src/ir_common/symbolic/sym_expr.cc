#include "ir_common/symbolic/sym_expr.h"

#include <fmt/format.h>

#include <algorithm>

#include "alu/shape_rules.h"
#include "base/checked.h"
#include "fx/sym_expr.h"

namespace npu::ir_common {

namespace {

std::int64_t identity_of(SymExprBinOp op) { return op == SymExprBinOp::Add ? 0 : 1; }

bool is_const_value(const SymExpr& e, std::int64_t value) {
  const SymConst* c = e.get_const();
  return c != nullptr && c->value == value;
}

void flatten_into(const SymExpr& e, SymExprBinOp op, std::vector<SymExpr>& out) {
  const SymBinOp* b = e.get_binop();
  if (b != nullptr && b->op == op) {
    flatten_into(*b->args.first, op, out);
    flatten_into(*b->args.second, op, out);
  } else {
    out.push_back(e);
  }
}

// Whether the chain of `op` under e holds a constant, without copying it.
bool chain_has_const(const SymExpr& e, SymExprBinOp op) {
  if (e.is_const()) return true;
  const SymBinOp* b = e.get_binop();
  return b != nullptr && b->op == op &&
         (chain_has_const(*b->args.first, op) || chain_has_const(*b->args.second, op));
}

base::Result<SymExpr> from_fx_at(fx::SymExpr&& expr, std::size_t depth) {
  if (depth > kMaxSymExprDepth)
    return base::make_error(
        fmt::format("symbolic size nests deeper than {} levels", kMaxSymExprDepth));
  if (auto* c = std::get_if<fx::SymConst>(&expr.value)) return SymExpr::constant(c->value);
  if (auto* v = std::get_if<fx::SymVar>(&expr.value)) return SymExpr::var(std::move(v->name));
  auto& b = std::get<fx::SymBinOp>(expr.value);
  SymExpr left = NPU_TRY(from_fx_at(std::move(*b.args.first), depth + 1));
  SymExpr right = NPU_TRY(from_fx_at(std::move(*b.args.second), depth + 1));
  const auto op = b.op == fx::SymExprOp::Add ? SymExprBinOp::Add : SymExprBinOp::Mul;
  return SymExpr::raw_binop(op, std::move(left), std::move(right));
}

void substitute_simplify(SymExpr& e) {
  e.fold_constants();
  e.apply_identities();
}

void to_string_into(const SymExpr& e, std::string& out) {
  if (const SymConst* c = e.get_const()) {
    out += std::to_string(c->value);
  } else if (const SymVar* v = e.get_var()) {
    out += v->name;
  } else {
    const SymBinOp& b = *e.get_binop();
    out += '(';
    to_string_into(*b.args.first, out);
    out += b.op == SymExprBinOp::Add ? " Add " : " Mul ";
    to_string_into(*b.args.second, out);
    out += ')';
  }
}

void variables_into(const SymExpr& e, std::set<std::string>& out) {
  if (const SymVar* v = e.get_var()) {
    out.insert(v->name);
  } else if (const SymBinOp* b = e.get_binop()) {
    variables_into(*b->args.first, out);
    variables_into(*b->args.second, out);
  }
}

}  // namespace

SymExpr SymExpr::raw_binop(SymExprBinOp op, SymExpr left, SymExpr right) {
  SymBinOp b;
  b.op = op;
  b.args.first = std::move(left);
  b.args.second = std::move(right);
  return b;
}

base::Result<SymExpr> SymExpr::from_fx(fx::SymExpr&& expr) { return from_fx_at(std::move(expr), 0); }

base::Result<std::int64_t> SymExpr::as_const() const {
  if (const SymConst* c = get_const()) return c->value;
  return base::make_error("SymExpr is not a constant");
}

std::strong_ordering SymExpr::cmp(const SymExpr& a, const SymExpr& b) {
  const SymExpr* x = &a;
  const SymExpr* y = &b;
  while (true) {
    if (x->value.index() != y->value.index()) return x->value.index() <=> y->value.index();
    if (const SymConst* c = x->get_const()) return c->value <=> y->get_const()->value;
    if (const SymVar* v = x->get_var()) {
      const int r = v->name.compare(y->get_var()->name);  // bytewise, prefix first
      return r <=> 0;
    }
    const SymBinOp& l = *x->get_binop();
    const SymBinOp& r = *y->get_binop();
    if (l.op != r.op) return l.op <=> r.op;
    if (auto order = cmp(*l.args.first, *r.args.first); order != 0) return order;
    x = &*l.args.second;
    y = &*r.args.second;
  }
}

SymExpr SymExpr::binop(SymExprBinOp op, SymExpr a, SymExpr b, bool normalize) {
  SymExpr result = cmp(b, a) < 0 ? raw_binop(op, std::move(b), std::move(a))
                                 : raw_binop(op, std::move(a), std::move(b));
  if (normalize) result.normalize();
  return result;
}

SymExpr SymExpr::sub(SymExpr a, SymExpr b) {
  return new_binop(SymExprBinOp::Add, std::move(a),
                   new_binop(SymExprBinOp::Mul, constant(-1), std::move(b)));
}

SymExpr SymExpr::fold_sorted(SymExprBinOp op, std::vector<SymExpr> operands, bool normalize) {
  if (operands.empty()) return constant(identity_of(op));
  if (operands.size() == 1) return std::move(operands.front());
  std::stable_sort(operands.begin(), operands.end(),
                   [](const SymExpr& x, const SymExpr& y) { return cmp(x, y) < 0; });
  SymExpr accumulator = std::move(operands.front());
  for (std::size_t i = 1; i < operands.size(); ++i)
    accumulator = binop(op, std::move(accumulator), std::move(operands[i]), normalize);
  return accumulator;
}

std::vector<SymExpr> SymExpr::flatten(SymExprBinOp op) const {
  std::vector<SymExpr> out;
  flatten_into(*this, op, out);
  return out;
}

// Normalisation visits each node bottom-up: operands first, then the node's constant folding and
// identities. Done literally, every node of a long chain would flatten and rebuild the chain
// below it. Instead a chain is carried upward as a state: a node whose chain holds no constant
// stays as built; once a constant is present the chain is only a multiset (the folded constant
// and the other operands), because each rebuild sorts its operands and ancestors only flatten it.
// The tree is built once at the top of the chain. The results are those of the literal walk.
namespace {

// The tree lives in the expression's own slot unless `folded`, in which case the slot's operands
// have been taken and the state stands for fold_sorted(op, [constant] + others).
struct ChainState {
  bool has_const = false;  // a constant, or a chain of the state's operator holding one
  bool folded = false;
  std::int64_t constant = 0;
  std::vector<SymExpr> others;
};

ChainState plain(bool has_const) {
  ChainState s;
  s.has_const = has_const;
  return s;
}

void normalize_in_place(SymExpr& e);

// The chain of `op` over the folded constant and the other operands. The constant's identities
// apply to the whole chain, not only to its innermost node: left there, a 0 + s0 or 0 * s0 would
// only go on the next normalisation, and normalising twice must give what normalising once does.
SymExpr fold_chain(SymExprBinOp op, std::int64_t constant, std::vector<SymExpr> others) {
  if (op == SymExprBinOp::Mul && constant == 0) return SymExpr::constant(0);
  if (constant != identity_of(op) || others.empty())
    others.insert(others.begin(), SymExpr::constant(constant));
  return SymExpr::fold_sorted(op, std::move(others), false);
}

void flatten_moving(SymExpr& e, SymExprBinOp op, std::vector<SymExpr>& out) {
  if (SymBinOp* b = e.get_binop(); b != nullptr && b->op == op) {
    flatten_moving(*b->args.first, op, out);
    flatten_moving(*b->args.second, op, out);
  } else {
    out.push_back(std::move(e));
  }
}

std::int64_t combine(SymExprBinOp op, std::int64_t a, std::int64_t b) {
  return op == SymExprBinOp::Add ? base::wrapping_add(a, b) : base::wrapping_mul(a, b);
}

void absorb(ChainState& s, SymExpr& slot, SymExprBinOp op, ChainState& into) {
  if (s.folded) {
    into.constant = combine(op, into.constant, s.constant);
    for (SymExpr& x : s.others) into.others.push_back(std::move(x));
    return;
  }
  std::vector<SymExpr> operands;
  flatten_moving(slot, op, operands);
  for (SymExpr& x : operands) {
    if (const SymConst* c = x.get_const()) {
      into.constant = combine(op, into.constant, c->value);
    } else {
      into.others.push_back(std::move(x));
    }
  }
}

ChainState normalize_in_chain(SymExpr& e, SymExprBinOp op) {
  SymBinOp* b = e.get_binop();
  if (b == nullptr || b->op != op) {
    normalize_in_place(e);
    return plain(chain_has_const(e, op));
  }
  ChainState left = normalize_in_chain(*b->args.first, op);
  ChainState right = normalize_in_chain(*b->args.second, op);
  if (!left.has_const && !right.has_const) return {};  // nothing to fold: the node stays
  ChainState result = plain(true);
  result.constant = identity_of(op);
  absorb(left, *b->args.first, op, result);
  absorb(right, *b->args.second, op, result);
  if (result.others.empty()) {
    e = SymExpr::constant(result.constant);
    return plain(true);
  }
  if (result.others.size() == 1) {
    // The rebuilt node is (constant op operand): its identities apply.
    if (op == SymExprBinOp::Mul && result.constant == 0) {
      e = SymExpr::constant(0);
      return plain(true);
    }
    if (result.constant == identity_of(op)) {
      SymExpr operand = std::move(result.others.front());
      e = std::move(operand);
      return plain(false);  // not a constant, and not a chain of this operator
    }
  }
  result.folded = true;
  return result;
}

void normalize_in_place(SymExpr& e) {
  const SymBinOp* b = e.get_binop();
  if (b == nullptr) return;
  const SymExprBinOp op = b->op;
  ChainState s = normalize_in_chain(e, op);
  if (!s.folded) return;
  e = fold_chain(op, s.constant, std::move(s.others));
}

}  // namespace

void SymExpr::normalize() { normalize_in_place(*this); }

void SymExpr::fold_constants() {
  const SymBinOp* b = get_binop();
  if (b == nullptr || !chain_has_const(*this, b->op)) return;
  const SymExprBinOp op = b->op;
  std::int64_t folded = identity_of(op);
  std::vector<SymExpr> others;
  for (SymExpr& operand : flatten(op)) {
    if (const SymConst* c = operand.get_const()) {
      folded = op == SymExprBinOp::Add ? base::wrapping_add(folded, c->value)
                                       : base::wrapping_mul(folded, c->value);
    } else {
      others.push_back(std::move(operand));
    }
  }
  *this = fold_chain(op, folded, std::move(others));
}

void SymExpr::apply_identities() {
  SymBinOp* b = get_binop();
  if (b == nullptr) return;
  SymExpr& l = *b->args.first;
  SymExpr& r = *b->args.second;
  if (b->op == SymExprBinOp::Mul) {
    if (is_const_value(r, 0) || is_const_value(l, 0)) {
      *this = constant(0);
    } else if (is_const_value(r, 1)) {
      SymExpr kept = std::move(l);
      *this = std::move(kept);
    } else if (is_const_value(l, 1)) {
      SymExpr kept = std::move(r);
      *this = std::move(kept);
    }
  } else {
    if (is_const_value(r, 0)) {
      SymExpr kept = std::move(l);
      *this = std::move(kept);
    } else if (is_const_value(l, 0)) {
      SymExpr kept = std::move(r);
      *this = std::move(kept);
    }
  }
}

SymExpr SymExpr::substitute(const SymValues& values) const {
  if (is_const()) return *this;
  if (const SymVar* v = get_var()) {
    auto it = values.find(v->name);
    return it == values.end() ? *this : constant(it->second);
  }
  const SymBinOp& b = *get_binop();
  SymExpr left = b.args.first->substitute(values);
  substitute_simplify(left);
  SymExpr right = b.args.second->substitute(values);
  substitute_simplify(right);
  SymExpr result = raw_binop(b.op, std::move(left), std::move(right));
  substitute_simplify(result);
  return result;
}

std::set<std::string> SymExpr::variables() const {
  std::set<std::string> out;
  variables_into(*this, out);
  return out;
}

std::string SymExpr::to_string() const {
  std::string out;
  to_string_into(*this, out);
  return out;
}

SymExpr fold_sym_exprs(SymOp op, std::span<const SymExpr> items) {
  SymExpr result = SymExpr::constant(identity_of(op));
  for (const SymExpr& item : items) result = SymExpr::new_binop(op, std::move(result), item);
  return result;
}

std::optional<alu::BroadcastShape<SymExpr>> broadcast_all_sym(
    std::span<const std::vector<SymExpr>> shapes) {
  return alu::broadcast_shapes(shapes, SymExpr::constant(1));
}

bool can_broadcast_sym(std::span<const SymExpr> target, std::span<const SymExpr> source) {
  if (source.size() > target.size()) return false;
  const std::size_t lead = target.size() - source.size();
  for (std::size_t i = source.size(); i-- > 0;) {
    if (!is_const_value(source[i], 1) && source[i] != target[lead + i]) return false;
  }
  return true;
}

std::size_t count_minus_one(std::span<const SymExpr> sizes) {
  return static_cast<std::size_t>(std::count_if(
      sizes.begin(), sizes.end(), [](const SymExpr& e) { return is_const_value(e, -1); }));
}

SymExpr known_size_product(std::span<const SymExpr> sizes) {
  SymExpr product = SymExpr::constant(1);
  for (const SymExpr& size : sizes) {
    if (!is_const_value(size, -1)) product = SymExpr::new_binop(SymOp::Mul, std::move(product), size);
  }
  return product;
}

}  // namespace npu::ir_common
