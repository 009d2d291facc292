#pragma once
// The instructions of a ResourceLir execution: operators with their three further values, and
// the waits, commits, page-table updates, register loads, inline code, cache invalidations and
// synchronisation steps the external compiler places between them. The system carries them
// unchanged; it attaches no behaviour to them.
//
// JSON form: a kind's name as the key of a one-key object holding its payload (one value bare,
// several as an array in order, Wait as {"index":..,"target":..}); a kind without payload as its
// bare name. Readers probe an object's keys in declaration order, the first present deciding.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "container/lir/indexed_map.h"
#include "ir/graph/graph.h"  // an operator may hold a graph
#include "ir/ops/operator.h"
#include "ir/ops/sync.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/tensor_index.h"

namespace npu::container {

// A one-value union alternative: debug form Name(value), JSON {"Name":value}.
#define NPU_LIR_SINGLE(Name, Type)                                  \
  struct Name {                                                     \
    Type value{};                                                   \
    bool operator==(const Name&) const = default;                   \
    static constexpr auto describe() {                              \
      using namespace base::fields;                                 \
      return tuple_record<Name>(#Name, field("0", &Name::value));   \
    }                                                               \
  };
// A two-value union alternative: debug form Name(a, b), JSON {"Name":[a,b]}.
#define NPU_LIR_PAIR(Name, First, Second)                                            \
  struct Name {                                                                      \
    First first{};                                                                   \
    Second second{};                                                                 \
    bool operator==(const Name&) const = default;                                    \
    static constexpr auto describe() {                                               \
      using namespace base::fields;                                                  \
      return tuple_record<Name>(#Name, field("0", &Name::first),                     \
                                field("1", &Name::second));                          \
    }                                                                                \
  };

// What a Wait waits for: "MainContext", "SubContext" or {"Dma":N}.
namespace wait_target {
struct MainContext {
  bool operator==(const MainContext&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<MainContext>("MainContext"); }
};
struct SubContext {
  bool operator==(const SubContext&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<SubContext>("SubContext"); }
};
NPU_LIR_SINGLE(Dma, std::uint8_t)
}  // namespace wait_target

struct WaitTarget {
  std::variant<wait_target::MainContext, wait_target::SubContext, wait_target::Dma> value;

  bool operator==(const WaitTarget&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<WaitTarget>(field("value", &WaitTarget::value));
  }
};

// A tensor or an instruction by number: {"Tensor":N} or {"Instruction":N}.
namespace sync_target {
NPU_LIR_SINGLE(Tensor, std::uint64_t)
NPU_LIR_SINGLE(Instruction, std::uint64_t)
}  // namespace sync_target

struct SyncTarget {
  std::variant<sync_target::Tensor, sync_target::Instruction> value;

  bool operator==(const SyncTarget&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SyncTarget>(field("value", &SyncTarget::value));
  }
};

namespace resource {

// An operator, a number, an optional small number and a list of small numbers:
// {"Instruction":[<operator>,12,3,[1,2]]}.
struct Instruction {
  ir::Operator op;
  std::uint64_t number = 0;
  std::optional<std::uint8_t> small = std::nullopt;
  std::vector<std::uint8_t> smalls;

  bool operator==(const Instruction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Instruction>("Instruction", field("0", &Instruction::op),
                                     field("1", &Instruction::number),
                                     field("2", &Instruction::small),
                                     field("3", &Instruction::smalls));
  }
};

// {"Wait":{"index":null,"target":"MainContext"}}; both keys are required.
struct Wait {
  std::optional<std::uint64_t> index = std::nullopt;
  WaitTarget target;

  bool operator==(const Wait&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Wait>("Wait", field("index", &Wait::index), field("target", &Wait::target));
  }
};

using MemoryPlace = std::pair<ir_common::TensorIndex, ir_common::MemoryKind>;

NPU_LIR_SINGLE(Commit, std::uint64_t)
NPU_LIR_SINGLE(PageTableUpdate, IndexedMap)
NPU_LIR_PAIR(LoadSfr, ir::Operator, std::optional<std::uint8_t>)
// {"InlineCode":[[[5,"Sram"]],"text"]}.
NPU_LIR_PAIR(InlineCode, std::vector<MemoryPlace>, std::string)
NPU_LIR_SINGLE(InvalidateCache, std::uint64_t)
NPU_LIR_PAIR(SyncRelease, ir::SyncKind, std::uint64_t)
NPU_LIR_PAIR(SyncAcquire, ir::SyncKind, std::uint64_t)
NPU_LIR_SINGLE(ClusterWait, SyncTarget)
NPU_LIR_PAIR(SyncSend, ir::SyncKind, SyncTarget)
NPU_LIR_PAIR(SyncRecv, ir::SyncKind, SyncTarget)
NPU_LIR_SINGLE(SyncBarrier, ir::SyncKind)

}  // namespace resource

#undef NPU_LIR_SINGLE
#undef NPU_LIR_PAIR

// The thirteen kinds in declaration order, which is also the reader's probing order.
struct ResourceInstruction {
  using Value = std::variant<resource::Instruction, resource::Wait, resource::Commit,
                             resource::PageTableUpdate, resource::LoadSfr, resource::InlineCode,
                             resource::InvalidateCache, resource::SyncRelease,
                             resource::SyncAcquire, resource::ClusterWait, resource::SyncSend,
                             resource::SyncRecv, resource::SyncBarrier>;
  Value value;

  bool operator==(const ResourceInstruction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ResourceInstruction>(field("value", &ResourceInstruction::value));
  }
};

// Debug, JSON and reader forms compiled once (resource_instruction.cc).
NPU_DECLARE_FORMS(WaitTarget)
NPU_DECLARE_FORMS(SyncTarget)
NPU_DECLARE_FORMS(ResourceInstruction)

}  // namespace npu::container
