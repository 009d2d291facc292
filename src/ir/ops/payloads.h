#pragma once
// The operator kinds' payload types that other parts of the IR own, declared only. Kinds hold
// them in base::ErasedBox, whose operations are bound where a payload is made, so this header and
// the kinds need none of their definitions: the aten catalogue stays out of most files, and a
// payload's own part defines it (with its forms) without touching the kinds.
//
// A kind with a required member of a type not defined yet cannot be built until that type is;
// its optional and list members simply stay empty.

namespace npu::aten {
struct Aten;  // aten/aten.h
}  // namespace npu::aten

namespace npu::tu {
enum class AccMajorMode;   // tu/compute/dpe_modes.h
struct CommandContext;     // tu/records/command_context.h
struct CommandOutputs;     // tu/records/command_outputs.h
struct EinsumSegmentInfo;  // tu/records/segments.h
struct TensorUnit;         // tu/unit/tensor_unit.h
}  // namespace npu::tu

namespace npu::ir {

// Primitive operators and model-rewriting attributes.
struct PrimitiveOp;
struct ModelRewriterOp;
struct ModelCompressionOp;
// Tensor-kernel programs and vector-engine programs.
struct TensorKernel;
struct TacticKernel;
struct VectorOps;
struct Instruction;
struct VeMultiPass;
// Tensor-unit contractions.
enum class ReduceMode;
struct TuContraction;
using tu::AccMajorMode;
using tu::EinsumSegmentInfo;
// NPU commands and their operands.
struct Command;
using tu::CommandContext;
using tu::CommandOutputs;
using tu::TensorUnit;

}  // namespace npu::ir

// DMA commands and the parts of DMA request entries (tu/dma/dma_command.h, tu/dma/request.h).
namespace npu::tu {
struct DmaCommand;
struct PeIndex;
struct SparseAxisInfo;
}  // namespace npu::tu
