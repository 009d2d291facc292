#pragma once
// The vector engine's ALUs: the id a pass node carries, the named ALUs it may denote, and the
// rule by which a pass tells floating from integer values.

#include <array>
#include <cstdint>

#include "base/describe.h"
#include "base/result.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// The id of one ALU; any number can be held, only 0 to 30 name one. JSON the bare number.
struct AluId {
  std::uint64_t inner = 0;
  bool operator==(const AluId&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<AluId>("AluId", field("0", &AluId::inner));
  }
};

// The 31 ALUs; the numbers are their AluId values.
enum class VeAlu {
  Branch, LogicAnd, LogicOr, LogicXor, LogicLshift, LogicRshift, FxpAdd, FxpLshift,
  FxpMul, FxpRshift, FpFma, FpFpu, FpExp, FpMul0, FpMul1, ReduceFpDiv,
  ClipAdd, ClipMax, ClipMin, SplitLayer, GReduceMul, GReduceAdd, GReduceMax, GReduceMin,
  ReduceAccTree, WriteCache, FxpToFp, FpToFxp, Filter, WriteVrf, ConcatLayer,
};
constexpr auto enum_names(VeAlu) {
  return std::array{"Branch",      "LogicAnd",    "LogicOr",     "LogicXor",     "LogicLshift",
                    "LogicRshift", "FxpAdd",      "FxpLshift",   "FxpMul",       "FxpRshift",
                    "FpFma",       "FpFpu",       "FpExp",       "FpMul0",       "FpMul1",
                    "ReduceFpDiv", "ClipAdd",     "ClipMax",     "ClipMin",      "SplitLayer",
                    "GReduceMul",  "GReduceAdd",  "GReduceMax",  "GReduceMin",   "ReduceAccTree",
                    "WriteCache",  "FxpToFp",     "FpToFxp",     "Filter",       "WriteVrf",
                    "ConcatLayer"};
}

// VeAlu::from_alu_id: the ALU of an id; "AluId(31) is not alu id" past the last one.
base::Result<VeAlu> from_alu_id(AluId id);

// True for Float32, false for RawInt32 and Int32; "not supported" for every other type.
base::Result<bool> is_float_element_type(const ir_common::ElementType& element_type);

}  // namespace npu::ir
