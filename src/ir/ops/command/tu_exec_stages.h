#pragma once
// The points of a tensor-unit execution's block chain that its check compares by byte size.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// A stream leaving or entering a block, named by the expression users read in the message.
struct TuExecStage {
  std::string_view expression;
  ir_common::MultiShape shape;
  ir_common::ElementType element_type;
};

// The product of the valid sizes of all axes of all classes, times the element size: 4- and
// 5-bit types take (product + 1) / 2 bytes, RawInt9 the product. A count beyond 64 bits is an
// error naming the stage's expression.
base::Result<std::uint64_t> tu_exec_stage_bytes(const TuExecStage& stage);

// Passes when both stages hold the same number of bytes, else the four-line size message with
// the shapes in their printed form.
base::Status check_tu_exec_stages(const TuExecStage& producer, const TuExecStage& consumer);

// Stages in chain order, compared in consecutive pairs: each block's output with the input of
// the next present block. A last stage without a partner is left alone.
class TuExecStageList {
 public:
  void push(TuExecStage stage) { stages_.push_back(std::move(stage)); }
  base::Status compare_pairs() const;

 private:
  std::vector<TuExecStage> stages_;
};

}  // namespace npu::ir
