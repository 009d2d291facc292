#pragma once
// Taking an LIR program's tensor data out for the container and putting it back: the program's
// tensors are the scope's buffers, and each graph-holding operator of its external operators a
// child keyed by operator index. Operators inside executions keep their graphs' data in the JSON
// text.

#include "base/result.h"
#include "container/lir/lir_program.h"
#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::container {

// Moves every tensor's data out of the program, leaving each tensor an empty buffer.
ir_common::NestedBufferMap take_from_program(Lir& program);
ir_common::NestedBufferMap take_from_program(ResourceLir& program);

// Gives `buffers` to the program's tensors ("no tensor exists for N" for an index it lacks),
// then the children to its external operators; the first failure is returned.
base::Status put_into_program(Lir& program, ir_common::NestedBufferMap map);
base::Status put_into_program(ResourceLir& program, ir_common::NestedBufferMap map);

}  // namespace npu::container
