#pragma once
// Growing axes of a tensor in place: elements added before and after each
// listed axis receive a pad value, every existing element keeps its value (at
// an index shifted by the leading pad). The fetch sequencer pads the index
// bytes of an indirect fetch to the SRAM access width with it.

#include <cstdint>
#include <vector>

#include "base/describe.h"
#include "base/result.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/pad_value.h"

namespace npu::tu {

// The padding of one axis: `lpad` elements before its first element, `rpad`
// after its last.
struct AxisPadding {
  std::uint64_t lpad = 0;
  std::uint8_t axis = 0;
  std::uint64_t rpad = 0;
  bool operator==(const AxisPadding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AxisPadding>("AxisPadding", field("lpad", &AxisPadding::lpad),
                               field("axis", &AxisPadding::axis), field("rpad", &AxisPadding::rpad));
  }
};

// The padding that grows the axis to the next multiple of `alignment`: empty
// when its size already is one, else one trailing entry. Fails for an
// alignment of 0, for shape kinds without axis sizes (dynamic shapes, a wrapped
// scalar), for an axis position past the shape and when the multiple
// overflows.
base::Result<std::vector<AxisPadding>> alignment_padding(const ir_common::TensorShape &shape,
                                                         std::uint8_t axis,
                                                         std::uint64_t alignment);

// Pads the tensor's axes as listed. An empty list, or one of zero pads only,
// leaves the tensor untouched without any check. Otherwise refused: strided
// shapes, buffer-strided shapes and any shape with a zero stride (copying into
// a grown strided layout may touch bytes outside the tensor); shape kinds
// without a strided form; an axis past the shape or named twice; a size that
// overflows. The tensor keeps its element type, name, source and buffer type
// and gets a fresh buffer; on any failure it is left unchanged.
base::Status pad(ir_common::TensorLike &tensor, const std::vector<AxisPadding> &paddings,
                 const ir_common::PadValue &value);

// pad with the alignment padding of one axis.
base::Status pad_to_alignment(ir_common::TensorLike &tensor, std::uint8_t axis,
                              std::uint64_t alignment, const ir_common::PadValue &value);

}  // namespace npu::tu
