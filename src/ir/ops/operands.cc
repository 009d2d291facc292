// The operand accessors of every operator kind: which fields an operator reads and writes, in
// one fixed order per kind. The order is written once, in for_each_input / for_each_output, and
// every accessor (lists, field references, single reads and writes) walks it, so a position
// always names the same field for reading and for replacing.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "aten/aten.h"
#include "base/checked.h"
#include "base/panic.h"
#include "ir/graph/graph.h"
#include "ir/ops/kind_in.h"
#include "ir/ops/messages.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/operator.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;

template <class T>
[[maybe_unused]] inline constexpr bool kUnhandledKind = false;

// Kinds that read one `input` and write one `output`.
template <class T>
inline constexpr bool kOneToOne =
    kind_in<T, kind::Noop, kind::Lower, kind::Unlower, kind::Reshape, kind::Bridge, kind::Slice,
            kind::HaloExchange, kind::LowLevelLower, kind::LowLevelUnlower,
            kind::LowLevelIntraPad, kind::LowLevelMask, kind::LowLevelSlice,
            kind::LowLevelReshape, kind::AlignedRepartition, kind::LowLevelTranspose2, kind::View,
            kind::LowLevelSplit, kind::LowLevelTypecast, kind::LowLevelCustomBroadcast,
            kind::TacticRestride, kind::LowLevelRestride, kind::Cast, kind::DmaCommandSramToSpm,
            kind::DmaCommandDramToSpm, kind::SyncSpmTensor, kind::ClusterSync, kind::SyncCommand,
            kind::TensorDmaIdentityUsingSramAndScratchPad, kind::SingleDimRepartition,
            kind::LowLevelTailCrop, kind::Unpack, kind::LowLevelTrim, kind::LowLevelLastMask>;

// Kinds that read their `inputs` list and write one `output`. Einsum's `bias_opt` is not an
// operand of the list.
template <class T>
inline constexpr bool kListToOne =
    kind_in<T, kind::Primitive, kind::TacticKernel, kind::Concatenation, kind::Coalesce,
            kind::LowLevelConcatenation, kind::LowLevelVectorOps, kind::LowLevelVePassOps,
            kind::RepeatedContraction, kind::LowLevelJoin, kind::ModelCompression,
            kind::LowLevelTuOps, kind::TensorKernel, kind::Einsum>;

// Kinds that read their `inputs` list and write their `outputs` list.
template <class T>
inline constexpr bool kListToList =
    kind_in<T, kind::SubGraph, kind::Repeat, kind::ScheduledSubGraph, kind::RepeatOverSplit>;

// The kinds whose inputs are exactly their `inputs` list, and whose outputs exactly their
// `outputs` list: single reads and writes index the list without building one.
template <class T>
inline constexpr bool kDirectInputs =
    kind_in<T, kind::SubGraph, kind::Concatenation, kind::Coalesce, kind::LowLevelConcatenation,
            kind::Repeat, kind::RepeatedContraction, kind::LowLevelJoin>;
template <class T>
inline constexpr bool kDirectOutputs = kind_in<T, kind::SubGraph, kind::Repeat>;

template <class List, class F>
void each(List& list, F& f) {
  for (auto& index : list) f(index);
}

template <class Opt, class F>
void if_present(Opt& operand, F& f) {
  if (operand) f(*operand);
}

template <class ZeroPoint, class F>
void zero_point_tensor(ZeroPoint& zero_point, F& f) {
  if (auto* tensor = std::get_if<ir_common::zero_point_source::Tensor>(&zero_point.value)) {
    f(tensor->index);
  }
}

// The inner kind of a CorvaneCommandSpec, which must be a CorvaneCommand.
template <class Spec>
auto& spec_inner(Spec& spec) {
  auto& inner = spec.inner.get();
  if (!inner.template is<kind::CorvaneCommand>()) base::panic(std::string(messages::kSpecInnerNotCommand));
  return inner;
}

// Calls f(operand) for each input operand field of the kind, in operand order. K is a kind struct,
// const or not; f receives TensorIndex references of the same constness.
template <class K, class F>
void for_each_input(K& k, F& f) {
  using T = std::remove_const_t<K>;
  if constexpr (kOneToOne<T>) {
    f(k.input);
  } else if constexpr (kListToOne<T> || kListToList<T>) {
    each(k.inputs, f);
  } else if constexpr (std::is_same_v<T, kind::Aten>) {
    // The operator's own list, then the tensors its aten operator holds among its attributes.
    each(k.inputs, f);
    if constexpr (std::is_const_v<K>) {
      for (const TensorIndex& index : k.inner->attr()) f(index);
    } else {
      for (TensorIndex& index : k.inner->attr_mut()) f(index);
    }
  } else if constexpr (std::is_same_v<T, kind::ModelRewriter>) {
    // The indices of a SparseSelect are tensors too, read after the list.
    each(k.inputs, f);
    using Select = model_rewriter_op::SparseSelect;
    if (auto* select = std::get_if<Select>(&k.inner->value)) each(select->indices, f);
  } else if constexpr (std::is_same_v<T, kind::Gather>) {
    f(k.input), f(k.indices);
  } else if constexpr (kind_in<T, kind::Scatter, kind::ScatterKernel, kind::DmaCommandScatter,
                               kind::TensorDmaScatter>) {
    f(k.table), f(k.updates), f(k.indices);
  } else if constexpr (kind_in<T, kind::GatherKernel, kind::TensorDmaGather>) {
    f(k.input), f(k.indices), if_present(k.sparsity, f);
  } else if constexpr (std::is_same_v<T, kind::DmaCommandGather>) {
    // A shared output is read and written in place: it counts as an input only.
    f(k.input), f(k.indices), if_present(k.sparsity, f), if_present(k.shared_output, f);
  } else if constexpr (std::is_same_v<T, kind::DmaCommand>) {
    f(k.input), if_present(k.shared_output, f);
  } else if constexpr (kind_in<T, kind::BcqConv, kind::BcqLinear>) {
    f(k.input), f(k.binary_weight), f(k.weight), f(k.bias);
  } else if constexpr (kind_in<T, kind::Conv, kind::Conv2d>) {
    f(k.input), f(k.filter), f(k.bias);
  } else if constexpr (std::is_same_v<T, kind::LowLevelBinaryOp>) {
    f(k.lhs), f(k.rhs), each(k.vrfs, f);
  } else if constexpr (std::is_same_v<T, kind::LowLevelTuContraction>) {
    f(k.input), zero_point_tensor(k.input_zero_point, f);
    f(k.filter), zero_point_tensor(k.filter_zero_point, f);
    each(k.vrfs, f);
  } else if constexpr (std::is_same_v<T, kind::CorvaneCommand>) {
    // The context's own role order, which is not its field order.
    tu::CommandContext::for_each_input(*k.context, f);
  } else if constexpr (std::is_same_v<T, kind::CorvaneCommandSpec>) {
    std::visit([&](auto& inner) { for_each_input(inner, f); }, spec_inner(k).value);
  } else {
    static_assert(kUnhandledKind<T>, "every kind lists its inputs");
  }
}

template <class K, class F>
void for_each_output(K& k, F& f) {
  using T = std::remove_const_t<K>;
  if constexpr (kListToList<T> || std::is_same_v<T, kind::Aten>) {
    each(k.outputs, f);
  } else if constexpr (std::is_same_v<T, kind::CorvaneCommand>) {
    tu::CommandOutputs::for_each_output(*k.outputs, f);
  } else if constexpr (std::is_same_v<T, kind::CorvaneCommandSpec>) {
    std::visit([&](auto& inner) { for_each_output(inner, f); }, spec_inner(k).value);
  } else {
    static_assert(requires { k.output; }, "every kind lists its outputs");
    f(k.output);
  }
}

template <class Value, class Walk>
void collect_into(const Value& value, Walk walk, std::vector<TensorIndex>& out) {
  auto add = [&](const TensorIndex& index) { out.push_back(index); };
  std::visit([&](const auto& k) { walk(k, add); }, value);
}

template <class Value, class Walk>
OperatorKind::OperandRefs collect_refs(Value& value, Walk walk) {
  OperatorKind::OperandRefs out;
  auto add = [&](TensorIndex& index) { out.emplace_back(index); };
  std::visit([&](auto& k) { walk(k, add); }, value);
  return out;
}

inline constexpr auto kInputs = [](auto& k, auto& f) { for_each_input(k, f); };
inline constexpr auto kOutputs = [](auto& k, auto& f) { for_each_output(k, f); };

base::ErrorReport invalid_input(std::uint64_t position) {
  return base::make_error(fmt::format(fmt::runtime(messages::kInvalidInputIndex), position));
}
base::ErrorReport invalid_output(std::uint64_t position) {
  return base::make_error(fmt::format(fmt::runtime(messages::kInvalidOutputIndex), position));
}

// The element at `position`, or null.
template <class List>
auto* element(List& list, std::uint64_t position) {
  return position < list.size() ? &list[static_cast<std::size_t>(position)] : nullptr;
}

// The `inputs` list of a kind whose inputs are exactly that list, else null; likewise `outputs`.
template <class Value>
auto* direct_inputs(Value& value) {
  using List = std::conditional_t<std::is_const_v<Value>, const kind::IndexList, kind::IndexList>;
  return std::visit(
      [](auto& k) -> List* {
        if constexpr (kDirectInputs<std::remove_cvref_t<decltype(k)>>) {
          return &k.inputs;
        } else {
          return nullptr;
        }
      },
      value);
}
template <class Value>
auto* direct_outputs(Value& value) {
  using List = std::conditional_t<std::is_const_v<Value>, const kind::IndexList, kind::IndexList>;
  return std::visit(
      [](auto& k) -> List* {
        if constexpr (kDirectOutputs<std::remove_cvref_t<decltype(k)>>) {
          return &k.outputs;
        } else {
          return nullptr;
        }
      },
      value);
}

}  // namespace

void OperatorKind::append_inputs(std::vector<TensorIndex>& out) const {
  collect_into(value, kInputs, out);
}
void OperatorKind::append_outputs(std::vector<TensorIndex>& out) const {
  collect_into(value, kOutputs, out);
}
std::vector<TensorIndex> OperatorKind::inputs() const {
  std::vector<TensorIndex> out;
  append_inputs(out);
  return out;
}
std::vector<TensorIndex> OperatorKind::outputs() const {
  std::vector<TensorIndex> out;
  append_outputs(out);
  return out;
}
OperatorKind::OperandRefs OperatorKind::inputs_mut() { return collect_refs(value, kInputs); }
OperatorKind::OperandRefs OperatorKind::outputs_mut() { return collect_refs(value, kOutputs); }

base::Result<TensorIndex> OperatorKind::input(std::uint64_t position) const {
  if (const auto* list = direct_inputs(value)) {
    if (const TensorIndex* at = element(*list, position)) return *at;
    return invalid_input(position);
  }
  std::vector<TensorIndex> all = inputs();
  if (const TensorIndex* at = element(all, position)) return *at;
  return invalid_input(position);
}

base::Result<TensorIndex> OperatorKind::output(std::uint64_t position) const {
  if (const auto* list = direct_outputs(value)) {
    if (const TensorIndex* at = element(*list, position)) return *at;
    return invalid_output(position);
  }
  std::vector<TensorIndex> all = outputs();
  if (const TensorIndex* at = element(all, position)) return *at;
  return invalid_output(position);
}

TensorIndex OperatorKind::first_input() const {
  std::vector<TensorIndex> all = inputs();
  return base::at(all, 0);
}
TensorIndex OperatorKind::first_output() const {
  std::vector<TensorIndex> all = outputs();
  return base::at(all, 0);
}

base::Status OperatorKind::set_input(std::uint64_t position, TensorIndex tensor) {
  TensorIndex* target = nullptr;
  OperandRefs refs;
  if (auto* list = direct_inputs(value)) {
    target = element(*list, position);
  } else {
    refs = inputs_mut();
    if (auto* ref = element(refs, position)) target = &ref->get();
  }
  if (target == nullptr) return invalid_input(position);
  *target = tensor;
  return {};
}

base::Status OperatorKind::set_output(std::uint64_t position, TensorIndex tensor) {
  TensorIndex* target = nullptr;
  OperandRefs refs;
  if (auto* list = direct_outputs(value)) {
    target = element(*list, position);
  } else {
    refs = outputs_mut();
    if (auto* ref = element(refs, position)) target = &ref->get();
  }
  if (target == nullptr) return invalid_output(position);
  *target = tensor;
  return {};
}

}  // namespace npu::ir
