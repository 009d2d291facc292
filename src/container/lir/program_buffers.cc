/*
 * Moves tensor data between an LIR program and a NestedBufferMap through one pair of templates,
 * instantiated for Lir and ResourceLir, so both program kinds share one map layout.
 */
#include "container/lir/program_buffers.h"

#include <utility>

namespace npu::container {

namespace {

template <class I>
ir_common::NestedBufferMap take_program_buffers(LirProgram<I>& program) {
  // The operators contribute children alone, because the buffer table at this level is keyed by
  // the program's own tensor indices.
  return ir_common::NestedBufferMap{program.tensors.take_buffers(),
                                    program.external_operators.take_buffers().children};
}

template <class I>
base::Status put_program_buffers(LirProgram<I>& program, ir_common::NestedBufferMap map) {
  // Tensors go first; a failure here returns before the children are handed over.
  NPU_TRY(program.tensors.restore_buffers(std::move(map.buffers)));
  return program.external_operators.put_buffers(
      ir_common::NestedBufferMap{{}, std::move(map.children)});
}

}  // namespace

ir_common::NestedBufferMap take_from_program(Lir& program) { return take_program_buffers(program); }
ir_common::NestedBufferMap take_from_program(ResourceLir& program) {
  return take_program_buffers(program);
}

base::Status put_into_program(Lir& program, ir_common::NestedBufferMap map) {
  return put_program_buffers(program, std::move(map));
}
base::Status put_into_program(ResourceLir& program, ir_common::NestedBufferMap map) {
  return put_program_buffers(program, std::move(map));
}

}  // namespace npu::container
