#include "ir/ops/operator_group.h"

#include <fmt/format.h>

#include "base/checked.h"
#include "base/debug.h"
#include "base/panic.h"
#include "ir/graph/graph.h"
#include "ir/ops/messages.h"

namespace npu::ir {

namespace {
[[noreturn]] void no_operator(OperatorIndex index) {
  base::panic(fmt::format(fmt::runtime(messages::kNoOperator), index.value));
}
}  // namespace

OperatorIndex OperatorGroup::add_operator(Operator op) {
  const OperatorIndex index{next_operator_index};
  // The counter cannot pass 2^64 - 1 operators in memory; a group read with that index as its
  // counter stops here, before the insertion, rather than wrap around onto index 0 or replace
  // the operator stored there.
  next_operator_index = base::add(next_operator_index, std::uint64_t{1});
  insert(index, std::move(op));
  return index;
}

std::optional<Operator> OperatorGroup::insert(OperatorIndex index, Operator op) {
  auto it = operators.find(index);
  if (it == operators.end()) {
    operators.emplace(index, std::move(op));
    return std::nullopt;
  }
  Operator replaced = std::exchange(it.value(), std::move(op));
  return replaced;
}

const Operator& OperatorGroup::get(OperatorIndex index) const {
  const Operator* op = find(index);
  if (op == nullptr) no_operator(index);
  return *op;
}

Operator& OperatorGroup::get_mut(OperatorIndex index) {
  Operator* op = find_mut(index);
  if (op == nullptr) no_operator(index);
  return *op;
}

const Operator* OperatorGroup::find(OperatorIndex index) const {
  auto it = operators.find(index);
  return it == operators.end() ? nullptr : &it->second;
}

Operator* OperatorGroup::find_mut(OperatorIndex index) {
  auto it = operators.find(index);
  return it == operators.end() ? nullptr : &it.value();
}

void OperatorGroup::rollback_to(std::uint64_t saved) {
  retain([saved](OperatorIndex index, const Operator&) { return index.value < saved; });
  next_operator_index = saved;
}

void debug_fmt(base::DebugFormatter& f, const OperatorGroup& group) {
  base::debug_detail::write_described(f, group);
}

}  // namespace npu::ir
