// The forms and equality of compiled binaries and their debug records.
#include "container/lir/binary.h"

#include <algorithm>

#include "base/forms_impl.h"

namespace npu::container {

// The four-iterator form also compares lengths, so {1, 2} differs from {1, 2, 3} and neither range
// is read past its end. Two empty buffers are equal.
bool same_bytes(const ir_common::Buffer& a, const ir_common::Buffer& b) {
  const auto x = a.as_bytes();
  const auto y = b.as_bytes();
  return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// The stored size counts on its own: blocks with the same bytes but different sizes are unequal.
bool BinaryBlock::operator==(const BinaryBlock& other) const {
  return size == other.size && kind == other.kind && same_bytes(buffer, other.buffer);
}

// Written out by hand so that the image goes through same_bytes; a new field must be added here
// too, or differences in it go unnoticed. Optional blocks match when both are absent or both hold
// equal blocks.
bool LirBinary::operator==(const LirBinary& other) const {
  return same_bytes(binary, other.binary) &&
         binary_size_in_inst_mem == other.binary_size_in_inst_mem &&
         dynamic_loading_block == other.dynamic_loading_block &&
         weight_block == other.weight_block && io_blocks == other.io_blocks &&
         inputs == other.inputs && outputs == other.outputs &&
         dram_stack_block == other.dram_stack_block && sram_heap_block == other.sram_heap_block &&
         sram_stack_size == other.sram_stack_size &&
         instruction_stack_size == other.instruction_stack_size && backtraces == other.backtraces;
}

NPU_DEFINE_FORMS(BinaryBlock)
NPU_DEFINE_FORMS(BacktraceTarget)
NPU_DEFINE_FORMS(DebugTrace)
NPU_DEFINE_FORMS(LirBinary)

}  // namespace npu::container
