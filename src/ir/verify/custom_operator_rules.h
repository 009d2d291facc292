#pragma once
// The rules of the two kinds that carry a model's custom operators: ModelRewriter (a gather with
// 32-bit indices, a sparse selection) and ModelCompression (the emulation casts and the fixed-point
// and 8-bit float conversions). Each payload binds a fixed number of inputs, checked before any
// tensor is looked up; then its rules run in order and the first broken one is the report.

#include <span>

#include "base/result.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir_common/tensor/map.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

base::Status verify_model_rewriter(const ir_common::TensorLookup& tensors,
                                   std::span<const ir_common::TensorIndex> inputs,
                                   ir_common::TensorIndex output, const ModelRewriterOp& inner);

base::Status verify_model_compression(const ir_common::TensorLookup& tensors,
                                      std::span<const ir_common::TensorIndex> inputs,
                                      ir_common::TensorIndex output,
                                      const ModelCompressionOp& inner);

}  // namespace npu::ir
