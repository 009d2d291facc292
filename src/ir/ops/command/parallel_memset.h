#pragma once
// A fill of blocks of an SRAM tensor with one value. Each block is a range of partitions times a
// range along one axis inside the slice: an in-slice (head) axis or the single tail axis.

#include <cstdint>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/pad_value.h"

namespace npu::ir {

namespace slice_end {
// An in-slice axis.
struct Head {
  ir_common::AxisIndex inner;
  bool operator==(const Head&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Head>("Head", field("0", &Head::inner));
  }
};
// The tail axis.
struct Tail {
  ir_common::AxisIndex inner;
  bool operator==(const Tail&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Tail>("Tail", field("0", &Tail::inner));
  }
};
}  // namespace slice_end

// The axis a fill's in-slice range runs along; stored as {"Head": n} or {"Tail": n}.
struct SliceEnd {
  std::variant<slice_end::Head, slice_end::Tail> value;

  bool operator==(const SliceEnd&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SliceEnd>(field("value", &SliceEnd::value));
  }
};
NPU_DECLARE_FORMS(SliceEnd)

// Elements along one axis.
struct CommandParallelMemSetRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;

  bool operator==(const CommandParallelMemSetRange&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using R = CommandParallelMemSetRange;
    return record<R>("CommandParallelMemSetRange", field("offset", &R::offset),
                     field("size", &R::size));
  }
};

struct CommandParallelMemSetInner {
  CommandParallelMemSetRange partitioning_range;
  CommandParallelMemSetRange in_slice_range;
  ir_common::PadValue value;

  bool operator==(const CommandParallelMemSetInner&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using I = CommandParallelMemSetInner;
    return record<I>("CommandParallelMemSetInner",
                     field("partitioning_range", &I::partitioning_range),
                     field("in_slice_range", &I::in_slice_range), field("value", &I::value));
  }
};

struct CommandParallelMemSet {
  ir_common::BufferShape shape;
  ir_common::ElementType element_type;
  ir_common::AxisIndex partitioning_axis;
  SliceEnd in_slice_axis;
  std::vector<CommandParallelMemSetInner> ranges;

  // The axes must be a partitioning axis and an in-slice axis or the only tail axis; every range
  // must lie inside its axis (a tail range inside the aligned tail, on 8-byte boundaries). The
  // first failing rule is the result.
  base::Status verify() const;

  bool operator==(const CommandParallelMemSet&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandParallelMemSet;
    return record<C>("CommandParallelMemSet", field("shape", &C::shape),
                     field("element_type", &C::element_type),
                     field("partitioning_axis", &C::partitioning_axis),
                     field("in_slice_axis", &C::in_slice_axis), field("ranges", &C::ranges));
  }
};
NPU_DECLARE_FORMS(CommandParallelMemSet)

}  // namespace npu::ir
