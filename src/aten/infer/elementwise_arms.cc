// The arms of the elementwise, broadcasting, copy and reduction variants.
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/debug.h"

namespace npu::aten::infer {

base::Result<SizeLists> same_as_input(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  return SizeLists{inputs[0]};
}

base::Result<SizeLists> broadcast_two(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  return SizeLists{NPU_TRY(broadcast_pair(inputs[0], inputs[1]))};
}

base::Result<SizeLists> broadcast_three(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 3));
  return SizeLists{NPU_TRY(broadcast_triple(inputs[0], inputs[1], inputs[2]))};
}

base::Result<SizeLists> copy_into_self(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& self = inputs[0];
  const SizeList& src = inputs[1];
  // The rank test comes first because it also guards the loop: with src no longer than self,
  // self.size() - 1 - i cannot wrap below zero. For self [4, 3], src [3] and src [4, 1] fit, src
  // [4] fails on 4 against 3, and src [2, 4, 3] fails on rank alone.
  bool fits = src.size() <= self.size();
  // Aligned on the last axis; positions only self has are not checked. Only src stretches.
  for (std::size_t i = 0; fits && i < src.size(); ++i) {
    const std::uint64_t s = src[src.size() - 1 - i];
    fits = s == 1 || s == self[self.size() - 1 - i];
  }
  if (!fits) NPU_BAIL(messages::kIncompatibleShape, base::dbg(self), base::dbg(src));
  return SizeLists{self};
}

base::Result<SizeLists> reduce_dims(Inputs inputs, const std::vector<std::int64_t>* dims,
                                    bool keepdim, std::size_t outputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const auto axes = NPU_TRY(normalize_dims(dims, inputs[0].size()));
  // The count constructor repeats one computed list, so outputs = 2 gives two equal entries.
  return SizeLists(outputs, NPU_TRY(apply_keepdim(inputs[0], axes, keepdim)));
}

// One empty list means a single output of rank 0; an empty outer list would mean no outputs.
base::Result<SizeLists> full_reduction() { return SizeLists{SizeList{}}; }

}  // namespace npu::aten::infer
