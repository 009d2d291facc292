#pragma once
// The operation of one node of a vector-engine pass: twelve kinds, from the arithmetic ALUs to
// the cache, conversion, filter, split/concat and reduction stages. JSON {"Name":{fields}}, or
// the bare string "WriteVrf"; an object is decided by the first kind name (in declaration order)
// among its keys. Two fields read with a default when their key is missing: Filter's
// `is_reduce` (false) and WriteCache's `cache_alloc_type` (Auto).

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir/kernels/ve_modes.h"
#include "ir/kernels/ve_ops.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::ir {

namespace pass_op {
struct Ternary {
  VeFmaOp op{};
  std::vector<std::uint64_t> position;
  bool operator==(const Ternary&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Ternary>("Ternary", field("op", &Ternary::op),
                           field("position", &Ternary::position));
  }
};
struct Binary {
  VeBinaryOp op{};
  std::vector<std::uint64_t> position;
  bool operator==(const Binary&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Binary>("Binary", field("op", &Binary::op), field("position", &Binary::position));
  }
};
struct Unary {
  VeUnaryOp op{};
  bool operator==(const Unary&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Unary>("Unary", field("op", &Unary::op));
  }
};
struct WriteCache {
  VeCacheAllocType cache_alloc_type = VeCacheAllocType::automatic();
  bool operator==(const WriteCache&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<WriteCache>("WriteCache",
                              field("cache_alloc_type", &WriteCache::cache_alloc_type));
  }
};
// The integer width of the fixed-point side.
struct FxpToFp {
  std::uint32_t int_width = 0;
  bool operator==(const FxpToFp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FxpToFp>("FxpToFp", field("int_width", &FxpToFp::int_width));
  }
};
struct FpToFxp {
  std::uint32_t int_width = 0;
  bool operator==(const FpToFxp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FpToFxp>("FpToFxp", field("int_width", &FpToFxp::int_width));
  }
};
struct Filter {
  bool is_reduce = false;
  bool is_reduce_last = false;
  bool operator==(const Filter&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Filter>("Filter", field("is_reduce", &Filter::is_reduce),
                          field("is_reduce_last", &Filter::is_reduce_last));
  }
};
struct WriteVrf {
  bool operator==(const WriteVrf&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<WriteVrf>("WriteVrf"); }
};
struct Split {
  VeBufferingMode mode{};
  bool operator==(const Split&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Split>("Split", field("mode", &Split::mode));
  }
};
struct Concat {
  VeBufferingMode mode{};
  bool operator==(const Concat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Concat>("Concat", field("mode", &Concat::mode));
  }
};
struct LocalReduce {
  std::vector<VeLocalReduceOp> ops;
  std::vector<ir_common::AxisTagLabel> reduce_axes;
  bool store = false;
  VeStoreMode store_mode{};
  bool operator==(const LocalReduce&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LocalReduce>("LocalReduce", field("ops", &LocalReduce::ops),
                               field("reduce_axes", &LocalReduce::reduce_axes),
                               field("store", &LocalReduce::store),
                               field("store_mode", &LocalReduce::store_mode));
  }
};
struct GlobalReduce {
  VeGlobalReduceOp op{};
  std::uint64_t reduction_ratio = 0;
  bool broadcast = false;
  bool operator==(const GlobalReduce&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<GlobalReduce>("GlobalReduce", field("op", &GlobalReduce::op),
                                field("reduction_ratio", &GlobalReduce::reduction_ratio),
                                field("broadcast", &GlobalReduce::broadcast));
  }
};

// The two payloads whose missing keys have defaults.
base::Result<Filter, base::FromValueError> read_json(const base::JsonValue& value,
                                                     base::Tag<Filter>);
base::Result<WriteCache, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<WriteCache>);
}  // namespace pass_op

struct PassOp {
  std::variant<pass_op::Ternary, pass_op::Binary, pass_op::Unary, pass_op::WriteCache,
               pass_op::FxpToFp, pass_op::FpToFxp, pass_op::Filter, pass_op::WriteVrf,
               pass_op::Split, pass_op::Concat, pass_op::LocalReduce, pass_op::GlobalReduce>
      value;

  // The stream shape after this operation: a new shape, the given one is left as it is.
  // `has_original_shape`: the pass carries the tensor's original shape.
  base::Result<ir_common::MultiShape> layout(const ir_common::MultiShape& shape,
                                             bool has_original_shape) const;

  bool operator==(const PassOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &PassOp::value));
  }
};
NPU_DECLARE_FORMS(PassOp)
// The operation as a pass listing shows it: mnemonics with positions, modes, axes or ratios
// (fma, pos:[0, 1]; %l *_fxp %r; SplitByPass; LReduce(+,max_i) [axes=C W]; GReduceAddF [ratio=4]).
void display(std::string& out, const PassOp& pass_op);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::PassOp);
