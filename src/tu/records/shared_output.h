#pragma once
// A tensor that a command writes into at an offset, sharing its storage with the command's own
// output: the tensor, the offset in units of num_slices x num_clusters x 8 bytes, and the memory
// the tensor lives in.

#include <cstdint>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/tensor_index.h"
#include "tu/records/aligned_num.h"

namespace npu::tu {

// A shared output's offset: signed, so that a tensor may start before the command's output.
using SharedOffset = AlignedNum<std::int64_t, SliceClusterAlignment>;

struct SharedOutput {
  ir_common::TensorIndex inner;
  SharedOffset offset;
  ir_common::MemoryKind buffer_type = ir_common::MemoryKind::Dram;

  // offset x alignment / (num_slices x num_clusters), truncating toward zero: 8 x offset. An
  // offset whose bytes do not fit 64 bits is an error report; a configuration without slices or
  // clusters stops the call.
  base::Result<std::int64_t> offset_per_slice() const;
  // Where the tensor starts relative to the command's first output: minus offset x alignment
  // bytes, or an error report past the signed 64-bit range.
  base::Result<std::int64_t> aliased_offset() const;

  static base::Result<SharedOutput, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const SharedOutput&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SharedOutput>("SharedOutput", field("inner", &SharedOutput::inner),
                                field("offset", &SharedOutput::offset),
                                field("buffer_type", &SharedOutput::buffer_type));
  }
};

NPU_DECLARE_FORMS(SharedOutput)

}  // namespace npu::tu
