#pragma once
// LirBinary: one compiled NPU program as the external compiler returns it inside an EDF graph:
// the instruction image, the memory blocks it loads, where its inputs and outputs lie in those
// blocks, its stack sizes and the debug records that tie it back to instructions and tensors.
// The system carries binaries unchanged and never looks into their bytes.
//
// Byte buffers are shared by reference count, so a copy shares its bytes with the original;
// equality compares the bytes. Byte buffers are written as arrays of numbers 0..255, absent
// blocks and values as null; readers require every key.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "container/dfg_payloads.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/types/tensor_index.h"
#include "isa/params.h"

namespace npu::container {

enum class BlockKind { NpuDram, NpuSram, NpuInstruction };
constexpr auto enum_names(BlockKind) { return std::array{"NpuDram", "NpuSram", "NpuInstruction"}; }

// The compiler numbers the levels 1 (Error) to 5 (Trace); the system carries them by name only.
enum class ProfileLevel { Error, Warn, Info, Debug, Trace };
constexpr auto enum_names(ProfileLevel) {
  return std::array{"Error", "Warn", "Info", "Debug", "Trace"};
}

// The same bytes in use, whether or not the two share storage.
bool same_bytes(const ir_common::Buffer& a, const ir_common::Buffer& b);

struct BinaryBlock {
  std::uint64_t size = 0;
  BlockKind kind = BlockKind::NpuDram;
  ir_common::Buffer buffer;

  bool operator==(const BinaryBlock& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BinaryBlock>("BinaryBlock", field("size", &BinaryBlock::size),
                               field("kind", &BinaryBlock::kind),
                               field("buffer", &BinaryBlock::buffer));
  }
};

// What a debug record points back to: {"LirInstruction":N}, {"AsyncLoadStore":N} or "Task".
namespace backtrace_target {
struct LirInstruction {
  std::uint64_t index = 0;
  bool operator==(const LirInstruction&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<LirInstruction>("LirInstruction", field("0", &LirInstruction::index));
  }
};
struct AsyncLoadStore {
  std::uint64_t index = 0;
  bool operator==(const AsyncLoadStore&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<AsyncLoadStore>("AsyncLoadStore", field("0", &AsyncLoadStore::index));
  }
};
struct Task {
  bool operator==(const Task&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Task>("Task"); }
};
}  // namespace backtrace_target

struct BacktraceTarget {
  std::variant<backtrace_target::LirInstruction, backtrace_target::AsyncLoadStore,
               backtrace_target::Task>
      value;

  bool operator==(const BacktraceTarget&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<BacktraceTarget>(field("value", &BacktraceTarget::value));
  }
};

struct DebugTrace {
  std::vector<ir_common::TensorIndex> input_tensors;
  std::vector<ir_common::TensorIndex> output_tensors;
  BacktraceTarget backtrace_target;
  std::optional<isa::ContextKind> executed_context = std::nullopt;
  std::string notes;
  std::uint16_t profile_uid = 0;
  std::optional<std::uint64_t> cycle_estimation = std::nullopt;
  ProfileLevel profile_level = ProfileLevel::Error;

  bool operator==(const DebugTrace&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DebugTrace>(
        "DebugTrace", field("input_tensors", &DebugTrace::input_tensors),
        field("output_tensors", &DebugTrace::output_tensors),
        field("backtrace_target", &DebugTrace::backtrace_target),
        field("executed_context", &DebugTrace::executed_context),
        field("notes", &DebugTrace::notes), field("profile_uid", &DebugTrace::profile_uid),
        field("cycle_estimation", &DebugTrace::cycle_estimation),
        field("profile_level", &DebugTrace::profile_level));
  }
};

struct LirBinary {
  ir_common::Buffer binary;
  std::uint64_t binary_size_in_inst_mem = 0;
  std::optional<BinaryBlock> dynamic_loading_block = std::nullopt;
  std::optional<BinaryBlock> weight_block = std::nullopt;
  std::vector<BinaryBlock> io_blocks;
  std::vector<TensorBlockLocation> inputs;
  std::vector<TensorBlockLocation> outputs;
  std::optional<BinaryBlock> dram_stack_block = std::nullopt;
  std::optional<BinaryBlock> sram_heap_block = std::nullopt;
  std::uint64_t sram_stack_size = 0;
  std::uint64_t instruction_stack_size = 0;
  std::vector<DebugTrace> backtraces;

  bool operator==(const LirBinary& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LirBinary>(
        "LirBinary", field("binary", &LirBinary::binary),
        field("binary_size_in_inst_mem", &LirBinary::binary_size_in_inst_mem),
        field("dynamic_loading_block", &LirBinary::dynamic_loading_block),
        field("weight_block", &LirBinary::weight_block),
        field("io_blocks", &LirBinary::io_blocks), field("inputs", &LirBinary::inputs),
        field("outputs", &LirBinary::outputs),
        field("dram_stack_block", &LirBinary::dram_stack_block),
        field("sram_heap_block", &LirBinary::sram_heap_block),
        field("sram_stack_size", &LirBinary::sram_stack_size),
        field("instruction_stack_size", &LirBinary::instruction_stack_size),
        field("backtraces", &LirBinary::backtraces));
  }
};

// Debug, JSON and reader forms compiled once (binary.cc).
NPU_DECLARE_FORMS(BinaryBlock)
NPU_DECLARE_FORMS(BacktraceTarget)
NPU_DECLARE_FORMS(DebugTrace)
NPU_DECLARE_FORMS(LirBinary)

}  // namespace npu::container
