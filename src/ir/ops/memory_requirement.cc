// How many bytes an operator needs in one memory: the operands sharing storage with its first
// output (views, in-place reshapes, concatenations laid out inside their output, DMAs writing
// into an existing output) with their offsets, and the sum the planner compares against each
// memory's size. Offsets and sums come from data: every step is checked, and a figure beyond 64
// bits is an error report rather than a wrapped number that understates the need.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir/ops/command/command.h"
#include "ir/ops/kind_in.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
#include "ir_common/shapes/dynamic_strided_shape.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/checked_sizes.h"
#include "tu/dma/dma_command.h"
#include "tu/records/command_context.h"

namespace npu::ir {

namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorLookup;
using AliasMap = OperatorKind::AliasMap;

template <class... Args>
base::ErrorReport requirement_error(std::string_view format, Args&&... args) {
  return base::make_error(fmt::format(fmt::runtime(format), std::forward<Args>(args)...));
}

base::Result<const TensorLike*> operand_tensor(const TensorLookup& tensors,
                                               std::string_view kind_name, TensorIndex index) {
  auto tensor = tensors.try_get(index);
  if (tensor.is_error()) {
    return std::move(tensor).error().context(
        fmt::format(fmt::runtime(messages::kOperandMissing), kind_name, index.value));
  }
  return tensor.value();
}

base::Result<std::uint64_t> operand_bytes(const TensorLookup& tensors, std::string_view kind_name,
                                          TensorIndex index) {
  const TensorLike* tensor = NPU_TRY(operand_tensor(tensors, kind_name, index));
  return ir_common::checked_memory_size_in_bytes(tensor->shape, tensor->element_type);
}

base::Result<std::int64_t> signed_offset(std::string_view kind_name, TensorIndex index,
                                         std::uint64_t bytes) {
  const auto offset = base::try_narrow<std::int64_t>(bytes);
  if (!offset) return requirement_error(messages::kOffsetOverflow, kind_name, index.value);
  return *offset;
}

// Bytes of `length` elements, nothing on overflow; the 4-bit kinds pack two to a byte, and the
// kinds without a byte size are refused.
base::Result<std::optional<std::uint64_t>> element_bytes(const ir_common::ElementType& type,
                                                         std::uint64_t length) {
  using ir_common::ElementKind;
  if (type.kind() == ElementKind::RawInt4 || type.kind() == ElementKind::Int4) {
    return std::optional<std::uint64_t>(type.size_in_bytes_with_length(length));
  }
  const std::size_t size = NPU_TRY(type.try_size_in_bytes());
  return base::try_mul<std::uint64_t>(length, size);
}

// Coalesce writes input i at element offset i of its DRAM output.
base::Result<AliasMap> coalesce_offsets(const kind::Coalesce& k, const TensorLookup& tensors) {
  const TensorLike* output = NPU_TRY(operand_tensor(tensors, "Coalesce", k.output));
  if (k.inputs.size() != k.offset.size()) {
    return requirement_error(messages::kCoalesceOffsets, k.inputs.size(), k.offset.size());
  }
  AliasMap offsets;
  for (std::size_t i = 0; i < k.inputs.size(); ++i) {
    const auto bytes = NPU_TRY(element_bytes(output->element_type, k.offset[i]));
    if (!bytes) return requirement_error(messages::kOffsetOverflow, "Coalesce", k.inputs[i].value);
    offsets.insert_or_assign(k.inputs[i], NPU_TRY(signed_offset("Coalesce", k.inputs[i], *bytes)));
  }
  return offsets;
}

// A concatenation lays its inputs out one after the other inside the output.
base::Result<AliasMap> concatenation_offsets(const kind::LowLevelConcatenation& k,
                                             const TensorLookup& tensors) {
  constexpr std::string_view kName = "LowLevelConcatenation";
  AliasMap offsets;
  std::int64_t start = 0;
  for (const TensorIndex& input : k.inputs) {
    offsets.insert_or_assign(input, start);
    const std::uint64_t bytes = NPU_TRY(operand_bytes(tensors, kName, input));
    const auto size = base::try_narrow<std::int64_t>(bytes);
    const auto next = size ? base::try_add<std::int64_t>(start, *size) : std::nullopt;
    if (!next) return requirement_error(messages::kOffsetOverflow, kName, input.value);
    start = *next;
  }
  return offsets;
}

AliasMap at_start(TensorIndex tensor) {
  AliasMap offsets;
  offsets.insert_or_assign(tensor, 0);
  return offsets;
}

// A Concat command lays its SRAM inputs out inside its output at the command's byte offsets;
// every other command, and a Concat in other memories, places its shared output before its
// first output by the shared output's offset.
base::Result<AliasMap> command_aliases(const kind::CorvaneCommand& k, MemoryKind memory) {
  constexpr std::string_view kName = "CorvaneCommand";
  const tu::CommandContext& context = *k.context;
  const auto* concat = std::get_if<command::Concat>(&k.inner->value);
  if (concat != nullptr && memory == MemoryKind::Sram) {
    if (context.shared_output && context.shared_output->buffer_type == MemoryKind::Sram) {
      return requirement_error(messages::kConcatSharedOutputInSram, kName);
    }
    const std::vector<std::uint64_t>& offsets = concat->inner.offsets;
    if (context.sram_inputs.size() != offsets.size()) {
      return requirement_error(messages::kConcatOffsets, kName, context.sram_inputs.size(),
                               offsets.size());
    }
    AliasMap aliases;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
      const TensorIndex input = context.sram_inputs[i];
      aliases.insert_or_assign(input, NPU_TRY(signed_offset(kName, input, offsets[i])));
    }
    return aliases;
  }
  if (!context.shared_output || context.shared_output->buffer_type != memory) return AliasMap{};
  const TensorIndex shared = context.shared_output->inner;
  auto offset = context.shared_output->aliased_offset();
  if (offset.is_error()) {
    return std::move(offset).error().context(
        fmt::format(fmt::runtime(messages::kOffsetOverflow), kName, shared.value));
  }
  AliasMap aliases;
  aliases.insert_or_assign(shared, offset.value());
  return aliases;
}

base::Result<const OperatorKind*> aliasing_spec_command(const kind::CorvaneCommandSpec& spec) {
  const OperatorKind& inner = spec.inner.get();
  if (!inner.is<kind::CorvaneCommand>()) {
    return base::make_error(std::string(messages::kSpecInnerNotCommand));
  }
  return &inner;
}

template <class K>
base::Result<AliasMap> kind_aliases(const K& k, const TensorLookup& tensors, MemoryKind memory) {
  if constexpr (std::is_same_v<K, kind::Coalesce>) {
    if (memory == MemoryKind::Dram) return coalesce_offsets(k, tensors);
  } else if constexpr (std::is_same_v<K, kind::LowLevelReshape>) {
    if (memory == MemoryKind::Sram) return at_start(k.input);
  } else if constexpr (std::is_same_v<K, kind::LowLevelConcatenation>) {
    return concatenation_offsets(k, tensors);
  } else if constexpr (std::is_same_v<K, kind::View>) {
    if (memory == MemoryKind::Dram) {
      // The output is a window into the input, `offset_in_bytes` past its start.
      const std::int64_t offset = NPU_TRY(signed_offset("View", k.input, k.offset_in_bytes));
      AliasMap offsets;
      offsets.insert_or_assign(k.input, -offset);
      return offsets;
    }
  } else if constexpr (std::is_same_v<K, kind::DmaCommandGather>) {
    if (memory == MemoryKind::Sram && k.shared_output) return at_start(*k.shared_output);
  } else if constexpr (std::is_same_v<K, kind::DmaCommandScatter>) {
    if (memory == MemoryKind::Dram) return at_start(k.table);
  } else if constexpr (std::is_same_v<K, kind::SyncSpmTensor>) {
    if (memory == MemoryKind::Spm) return at_start(k.input);
  } else if constexpr (kind_in<K, kind::ClusterSync, kind::SyncCommand>) {
    if (memory == k.buffer_type) return at_start(k.input);
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommand>) {
    return command_aliases(k, memory);
  } else if constexpr (std::is_same_v<K, kind::DmaCommand>) {
    if (memory == k.inner->output_type && k.shared_output) return at_start(*k.shared_output);
  } else if constexpr (std::is_same_v<K, kind::CorvaneCommandSpec>) {
    const OperatorKind* command = NPU_TRY(aliasing_spec_command(k));
    return command->aliased_tensor_offsets(tensors, memory);
  }
  return AliasMap{};
}

// The kinds whose need is that of their nested graph's most demanding operator.
template <class T>
inline constexpr bool kRequirementOfNested =
    kind_in<T, kind::SubGraph, kind::Repeat, kind::RepeatedContraction, kind::RepeatOverSplit>;

base::Result<std::uint64_t> nested_requirement(const Graph& inner, MemoryKind memory) {
  std::uint64_t most = 0;
  for (const auto& [index, op] : inner.operators) {
    most = std::max(most, NPU_TRY(op.option.memory_requirement(inner, memory)));
  }
  return most;
}

bool is_dynamic(const TensorLike& tensor) {
  return tensor.shape.get_if<ir_common::DynamicShape>() != nullptr ||
         tensor.shape.get_if<ir_common::DynamicStridedShape>() != nullptr;
}

// Adds terms to a requirement, each rounded up to whole SRAM pages when the memory is SRAM.
class RequirementSum {
 public:
  RequirementSum(std::string_view kind_name, MemoryKind memory) : kind_name_(kind_name), memory_(memory) {
    if (memory == MemoryKind::Sram) page_ = config::global_config().sram_page_size();
  }

  base::Status add(std::uint64_t bytes) {
    std::optional<std::uint64_t> term = bytes;
    if (page_) term = base::try_mul(base::div_ceil(bytes, *page_), *page_);
    const auto sum = term ? base::try_add(total_, *term) : std::nullopt;
    if (!sum) return overflow();
    total_ = *sum;
    return {};
  }
  base::ErrorReport overflow() const {
    return requirement_error(messages::kRequirementOverflow, kind_name_, base::dbg(memory_));
  }
  std::uint64_t total() const { return total_; }

 private:
  std::string_view kind_name_;
  MemoryKind memory_;
  std::optional<std::uint64_t> page_;
  std::uint64_t total_ = 0;
};

// The bytes from the lowest aliased operand to the end of the furthest one, the first output
// (at offset 0) included.
base::Result<std::uint64_t> aliased_span(std::string_view kind_name, const TensorLookup& tensors,
                                         TensorIndex first_output, const AliasMap& aliases,
                                         const RequirementSum& sum) {
  const std::uint64_t output_bytes = NPU_TRY(operand_bytes(tensors, kind_name, first_output));
  std::optional<std::int64_t> low = 0;
  std::optional<std::int64_t> high = base::try_narrow<std::int64_t>(output_bytes);
  if (!high) return sum.overflow();
  for (const auto& [tensor, offset] : aliases) {
    const std::uint64_t bytes = NPU_TRY(operand_bytes(tensors, kind_name, tensor));
    const auto size = base::try_narrow<std::int64_t>(bytes);
    const auto end = size ? base::try_add(offset, *size) : std::nullopt;
    if (!end) return sum.overflow();
    low = std::min(*low, offset);
    high = std::max(*high, *end);
  }
  const auto span = base::try_sub(*high, *low);
  if (!span) return sum.overflow();
  return static_cast<std::uint64_t>(*span);
}

base::Result<std::uint64_t> low_level_requirement(const OperatorKind& self,
                                                  const TensorLookup& tensors, MemoryKind memory) {
  const std::string_view name = self.name();
  const OperatorKind::BufferTypeMap input_kinds = NPU_TRY(self.input_buffer_types());
  const OperatorKind::BufferTypeMap output_kinds = NPU_TRY(self.output_buffer_types());
  std::vector<TensorIndex> ins;
  std::vector<TensorIndex> outs;
  for (const auto& [tensor, kind] : input_kinds) {
    if (kind == memory) ins.push_back(tensor);
  }
  for (const auto& [tensor, kind] : output_kinds) {
    if (kind == memory) outs.push_back(tensor);
  }
  if (ins.empty() && outs.empty()) return std::uint64_t{0};
  for (const auto* list : {&ins, &outs}) {
    for (const TensorIndex& tensor : *list) {
      if (is_dynamic(*NPU_TRY(operand_tensor(tensors, name, tensor)))) {
        return requirement_error(messages::kDynamicShape, base::dbg(self));
      }
    }
  }

  const AliasMap aliases = NPU_TRY(self.aliased_tensor_offsets(tensors, memory));
  RequirementSum sum(name, memory);
  if (!outs.empty()) NPU_TRY(sum.add(NPU_TRY(aliased_span(name, tensors, outs.front(), aliases, sum))));
  for (const TensorIndex& tensor : ins) {
    if (!aliases.contains(tensor)) NPU_TRY(sum.add(NPU_TRY(operand_bytes(tensors, name, tensor))));
  }
  for (std::size_t i = 1; i < outs.size(); ++i) {
    NPU_TRY(sum.add(NPU_TRY(operand_bytes(tensors, name, outs[i]))));
  }
  return sum.total();
}

}  // namespace

base::Result<OperatorKind::AliasMap> OperatorKind::aliased_tensor_offsets(
    const TensorLookup& tensors, MemoryKind memory) const {
  return std::visit([&](const auto& k) { return kind_aliases(k, tensors, memory); }, value);
}

base::Result<std::uint64_t> OperatorKind::memory_requirement(const TensorLookup& tensors,
                                                             MemoryKind memory) const {
  return std::visit(
      [&](const auto& k) -> base::Result<std::uint64_t> {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (kRequirementOfNested<K>) {
          return nested_requirement(k.inner.get(), memory);
        } else {
          if (!is_low_level()) return std::uint64_t{0};
          return low_level_requirement(*this, tensors, memory);
        }
      },
      value);
}

}  // namespace npu::ir
