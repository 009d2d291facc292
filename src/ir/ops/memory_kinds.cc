// Where each operand of an operator lives: DRAM, the scratchpad, SRAM, the register files or the
// accumulators. High-level kinds work in DRAM and low-level kinds in SRAM, except the kinds that
// move data between memories, the commands that name each operand's memory, and the kinds
// holding a nested graph, whose operands take the kinds of the matching nested operands.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/ops/command/command.h"
#include "ir/ops/kind_in.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
#include "tu/dma/dma_command.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"

namespace npu::ir {

namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using BufferTypeMap = OperatorKind::BufferTypeMap;
using IndexList = std::vector<TensorIndex>;

template <class... Args>
base::ErrorReport memory_kind_error(std::string_view format, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(format), std::forward<Args>(args)...));
}

void set_kind(BufferTypeMap& map, TensorIndex tensor, MemoryKind memory) {
  map.insert_or_assign(tensor, memory);
}

BufferTypeMap all_in(const IndexList& tensors, MemoryKind memory) {
  BufferTypeMap map;
  for (const TensorIndex& tensor : tensors) set_kind(map, tensor, memory);
  return map;
}

// The i-th operand takes the i-th kind, up to the shorter list.
BufferTypeMap zip_shorter(const IndexList& tensors, const std::vector<MemoryKind>& kinds) {
  BufferTypeMap map;
  for (std::size_t i = 0; i < tensors.size() && i < kinds.size(); ++i) set_kind(map, tensors[i], kinds[i]);
  return map;
}

// The memory kinds of the inputs of a nested graph's operators, merged in operator order: a later
// operator's kind replaces an earlier one for the same tensor.
base::Result<BufferTypeMap> nested_input_kinds(const Graph& graph) {
  BufferTypeMap merged;
  for (const auto& [index, op] : graph.operators) {
    BufferTypeMap kinds = NPU_TRY(op.option.input_buffer_types());
    for (const auto& [tensor, memory] : kinds) set_kind(merged, tensor, memory);
  }
  return merged;
}

// An outer list must hold the nested list `copies` times over, one copy after the other. The
// count comes from data: the expected length is computed, never the repeated list built.
base::Status check_repeated_length(std::string_view kind_name, std::string_view field,
                                   std::size_t outer, std::size_t nested, std::uint64_t copies) {
  const auto expected = base::try_mul<std::uint64_t>(nested, copies);
  if (!expected) {
    return memory_kind_error(messages::kRepeatedListTooLong, kind_name, field, copies);
  }
  if (*expected != outer) {
    return memory_kind_error(messages::kOperandListsDiffer, kind_name, field, outer, *expected);
  }
  return {};
}

// Outer operand i takes the kind of nested operand i modulo the nested count, from the nested
// operators' inputs; a nested operand none of them reads is an error, or Sram when allowed.
base::Result<BufferTypeMap> inherit_inputs(std::string_view kind_name, const IndexList& outer,
                                           const IndexList& nested, const BufferTypeMap& inner,
                                           bool sram_when_unmapped) {
  BufferTypeMap map;
  if (nested.empty()) return map;  // the outer list was checked to be empty as well
  for (std::size_t i = 0; i < outer.size(); ++i) {
    const TensorIndex matching = nested[i % nested.size()];
    const auto found = inner.find(matching);
    if (found != inner.end()) {
      set_kind(map, outer[i], found->second);
    } else if (sram_when_unmapped) {
      set_kind(map, outer[i], MemoryKind::Sram);
    } else {
      return memory_kind_error(messages::kNestedInputUnmapped, kind_name, matching.value);
    }
  }
  return map;
}

// The memory kinds recorded on the nested graph's output tensors, in output order.
base::Result<std::vector<MemoryKind>> nested_output_kinds(std::string_view kind_name,
                                                          const Graph& graph) {
  std::vector<MemoryKind> kinds;
  kinds.reserve(graph.outputs.size());
  for (const TensorIndex& output : graph.outputs) {
    auto tensor = graph.try_get(output);
    if (tensor.is_error()) {
      return std::move(tensor).error().context(
          fmt::format(fmt::runtime(messages::kNestedOutputMissing), kind_name, output.value));
    }
    kinds.push_back(tensor.value()->buffer_type);
  }
  return kinds;
}

// Outer output i takes nested output kind i modulo the nested count; none without nested outputs.
BufferTypeMap cycle_kinds(const IndexList& outer, const std::vector<MemoryKind>& kinds) {
  BufferTypeMap map;
  if (kinds.empty()) return map;
  for (std::size_t i = 0; i < outer.size(); ++i) set_kind(map, outer[i], kinds[i % kinds.size()]);
  return map;
}

// The kind a CorvaneCommandSpec wraps, which must be a CorvaneCommand.
base::Result<const OperatorKind*> spec_command(const kind::CorvaneCommandSpec& spec) {
  const OperatorKind& inner = spec.inner.get();
  if (!inner.is<kind::CorvaneCommand>()) {
    return base::make_error(std::string(messages::kSpecInnerNotCommand));
  }
  return &inner;
}

// Where a command leaves its main result: the register file it fills, or SRAM.
MemoryKind command_result_kind(const Command& command) {
  return std::visit(
      [](const auto& c) {
        using C = std::remove_cvref_t<decltype(c)>;
        if constexpr (std::is_same_v<C, command::TuExec>) {
          return std::visit(
              [](const auto& target) {
                using T = std::remove_cvref_t<decltype(target)>;
                if constexpr (std::is_same_v<T, commit_to::Trf>) {
                  return MemoryKind::Trf;
                } else if constexpr (std::is_same_v<T, commit_to::Vrf>) {
                  return MemoryKind::Vrf;
                } else {
                  return MemoryKind::Sram;
                }
              },
              c.inner.commit_to.value);
        } else if constexpr (std::is_same_v<C, command::StoTrf>) {
          return MemoryKind::Trf;
        } else if constexpr (std::is_same_v<C, command::StoVrf>) {
          return MemoryKind::Vrf;
        } else if constexpr (std::is_same_v<C, command::Void>) {
          return c.inner.output_buffer_type;
        } else {
          return MemoryKind::Sram;
        }
      },
      command.value);
}

template <class T>
inline constexpr bool kInputsInDram = kind_in<T, kind::Coalesce, kind::LowLevelLower, kind::View,
                                              kind::TacticRestride, kind::LowLevelRestride>;
template <class T>
inline constexpr bool kOutputsInDram =
    kind_in<T, kind::Coalesce, kind::LowLevelUnlower, kind::View, kind::TacticRestride,
            kind::LowLevelRestride, kind::DmaCommandScatter>;
template <class T>
inline constexpr bool kOutputInSpm =
    kind_in<T, kind::SyncSpmTensor, kind::DmaCommandSramToSpm, kind::DmaCommandDramToSpm>;
template <class T>
inline constexpr bool kOwnBufferType = kind_in<T, kind::ClusterSync, kind::SyncCommand>;

MemoryKind by_level(const OperatorKind& self) {
  return self.is_low_level() ? MemoryKind::Sram : MemoryKind::Dram;
}

template <class K>
base::Result<BufferTypeMap> kind_input_types(const OperatorKind& self, const K& k) {
  const std::string_view name = self.name();
  if constexpr (kInputsInDram<K>) {
    return all_in(self.inputs(), MemoryKind::Dram);
  } else if constexpr (std::is_same_v<K, kind::SyncSpmTensor>) {
    return all_in({k.input}, MemoryKind::Spm);
  } else if constexpr (std::is_same_v<K, kind::DmaCommandDramToSpm>) {
    return all_in({k.input}, MemoryKind::Dram);
  } else if constexpr (kOwnBufferType<K>) {
    return all_in({k.input}, k.buffer_type);
  } else if constexpr (std::is_same_v<K, kind::DmaCommand>) {
    // The source in the command's input memory, a shared output in its output memory.
    BufferTypeMap map;
    set_kind(map, k.input, k.inner->input_type);
    if (k.shared_output) set_kind(map, *k.shared_output, k.inner->output_type);
    return map;
  } else if constexpr (std::is_same_v<K, kind::DmaCommandGather>) {
    BufferTypeMap map;
    set_kind(map, k.input, MemoryKind::Dram);
    set_kind(map, k.indices, MemoryKind::Dram);
    if (k.sparsity) set_kind(map, *k.sparsity, MemoryKind::Spm);
    if (k.shared_output) set_kind(map, *k.shared_output, MemoryKind::Sram);
    return map;
  } else if constexpr (std::is_same_v<K, kind::DmaCommandScatter>) {
    BufferTypeMap map;
    set_kind(map, k.table, MemoryKind::Dram);
    set_kind(map, k.updates, MemoryKind::Sram);
    set_kind(map, k.indices, MemoryKind::Dram);
    return map;
  } else if constexpr (std::is_same_v<K, kind::ScheduledSubGraph>) {
    return zip_shorter(k.inputs, k.input_buffer_types);
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    return k.context->buffer_types();
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    const OperatorKind* command = NPU_TRY(spec_command(k));
    return command->input_buffer_types();
  } else if constexpr (std::is_same_v<K, kind::SubGraph>) {
    const Graph& inner = k.inner.get();
    NPU_TRY(check_repeated_length(name, "inputs", k.inputs.size(), inner.inputs.size(), 1));
    const BufferTypeMap nested = NPU_TRY(nested_input_kinds(inner));
    return inherit_inputs(name, k.inputs, inner.inputs, nested, false);
  } else if constexpr (std::is_same_v<K, kind::Repeat>) {
    const Graph& inner = k.inner.get();
    NPU_TRY(check_repeated_length(name, "inputs", k.inputs.size(), inner.inputs.size(),
                                  k.repeat_count));
    const BufferTypeMap nested = NPU_TRY(nested_input_kinds(inner));
    return inherit_inputs(name, k.inputs, inner.inputs, nested, true);
  } else if constexpr (std::is_same_v<K, kind::RepeatOverSplit>) {
    const Graph& inner = k.inner.get();
    NPU_TRY(check_repeated_length(name, "inputs", k.inputs.size(), inner.inputs.size(), 1));
    const BufferTypeMap nested = NPU_TRY(nested_input_kinds(inner));
    return inherit_inputs(name, k.inputs, inner.inputs, nested, true);
  } else if constexpr (std::is_same_v<K, kind::RepeatedContraction>) {
    // Every input is placed like the nested graph's first input.
    const Graph& inner = k.inner.get();
    if (inner.inputs.empty()) return memory_kind_error(messages::kNestedGraphNo, name, "input");
    const BufferTypeMap nested = NPU_TRY(nested_input_kinds(inner));
    const IndexList first{inner.inputs.front()};
    return inherit_inputs(name, k.inputs, first, nested, false);
  } else {
    return all_in(self.inputs(), by_level(self));
  }
}

template <class K>
base::Result<BufferTypeMap> kind_output_types(const OperatorKind& self, const K& k) {
  const std::string_view name = self.name();
  if constexpr (kOutputsInDram<K>) {
    return all_in(self.outputs(), MemoryKind::Dram);
  } else if constexpr (kOutputInSpm<K>) {
    return all_in({k.output}, MemoryKind::Spm);
  } else if constexpr (kOwnBufferType<K>) {
    return all_in({k.output}, k.buffer_type);
  } else if constexpr (std::is_same_v<K, kind::DmaCommand>) {
    return all_in({k.output}, k.inner->output_type);
  } else if constexpr (std::is_same_v<K, kind::ScheduledSubGraph>) {
    return zip_shorter(k.outputs, k.output_buffer_types);
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    return k.outputs->buffer_types(command_result_kind(*k.inner));
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    const OperatorKind* command = NPU_TRY(spec_command(k));
    return command->output_buffer_types();
  } else if constexpr (kind_in<K, kind::SubGraph, kind::Repeat>) {
    const Graph& inner = k.inner.get();
    std::uint64_t copies = 1;
    if constexpr (std::is_same_v<K, kind::Repeat>) copies = k.repeat_count;
    NPU_TRY(check_repeated_length(name, "outputs", k.outputs.size(), inner.outputs.size(), copies));
    return cycle_kinds(k.outputs, NPU_TRY(nested_output_kinds(name, inner)));
  } else if constexpr (std::is_same_v<K, kind::RepeatOverSplit>) {
    return cycle_kinds(k.outputs, NPU_TRY(nested_output_kinds(name, k.inner.get())));
  } else if constexpr (std::is_same_v<K, kind::RepeatedContraction>) {
    // Where the operator producing the nested graph's first output writes.
    const Graph& inner = k.inner.get();
    if (inner.outputs.empty()) return memory_kind_error(messages::kNestedGraphNo, name, "output");
    const TensorIndex first = inner.outputs.front();
    const std::optional<OperatorIndex> producer = inner.producer(first);
    if (!producer) return memory_kind_error(messages::kNestedOutputNoProducer, name, first.value);
    const Operator* op = inner.operators.find(*producer);
    if (op == nullptr) {
      return memory_kind_error(messages::kNestedProducerMissing, name, producer->value);
    }
    return all_in({k.output}, by_level(op->option));
  } else {
    return all_in(self.outputs(), by_level(self));
  }
}

base::Result<IndexList> keys_with(base::Result<BufferTypeMap> map, MemoryKind wanted) {
  const BufferTypeMap kinds = NPU_TRY(std::move(map));
  IndexList out;
  for (const auto& [tensor, memory] : kinds) {
    if (memory == wanted) out.push_back(tensor);
  }
  return out;
}

}  // namespace

base::Result<OperatorKind::BufferTypeMap> OperatorKind::input_buffer_types() const {
  return std::visit([&](const auto& k) { return kind_input_types(*this, k); }, value);
}

base::Result<OperatorKind::BufferTypeMap> OperatorKind::output_buffer_types() const {
  return std::visit([&](const auto& k) { return kind_output_types(*this, k); }, value);
}

base::Result<IndexList> OperatorKind::dram_inputs() const {
  return keys_with(input_buffer_types(), MemoryKind::Dram);
}
base::Result<IndexList> OperatorKind::spm_inputs() const {
  return keys_with(input_buffer_types(), MemoryKind::Spm);
}
base::Result<IndexList> OperatorKind::dram_outputs() const {
  return keys_with(output_buffer_types(), MemoryKind::Dram);
}
base::Result<IndexList> OperatorKind::spm_outputs() const {
  return keys_with(output_buffer_types(), MemoryKind::Spm);
}

}  // namespace npu::ir
