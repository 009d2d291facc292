#pragma once
// ModelCompressionOp: the `inner` of the ModelCompression operator kind, one conversion step of a
// compressed model: entering or leaving an emulated element type, or converting floating point to
// fixed point or to 8-bit floating point. `scope` is carried unchanged; nothing here reads it.
//
// Forms:
//   debug    `TypeEmulationCastOut { scope: None }`, `FpToFxp`
//   JSON     {"TypeEmulationCastIn":{"cast_type":"Bfloat16","scope":"s"}} / "FpToFxp"; "scope" is
//            required, null standing for no scope. Read by the tagged-union rules.
//   display  "TypeEmulationCastIn\n cast_type: bf16\n scope: Some(\"s\")", the scope in its debug
//            form (escaped); the two variants without fields show their name.

#include <optional>
#include <string>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

namespace model_compression_op {

// Entry into an emulated number format; `cast_type` is the emulated type.
struct TypeEmulationCastIn {
  ir_common::ElementType cast_type;
  std::optional<std::string> scope;

  bool operator==(const TypeEmulationCastIn&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TypeEmulationCastIn>("TypeEmulationCastIn",
                                       field("cast_type", &TypeEmulationCastIn::cast_type),
                                       field("scope", &TypeEmulationCastIn::scope));
  }
};
// Exit from the emulated format.
struct TypeEmulationCastOut {
  std::optional<std::string> scope;

  bool operator==(const TypeEmulationCastOut&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TypeEmulationCastOut>("TypeEmulationCastOut",
                                        field("scope", &TypeEmulationCastOut::scope));
  }
};
struct FpToFxp {
  bool operator==(const FpToFxp&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<FpToFxp>("FpToFxp"); }
};
// To Float8e4m3.
struct Fp32ToFp8e4 {
  bool operator==(const Fp32ToFp8e4&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Fp32ToFp8e4>("Fp32ToFp8e4"); }
};

}  // namespace model_compression_op

struct ModelCompressionOp {
  std::variant<model_compression_op::TypeEmulationCastIn, model_compression_op::TypeEmulationCastOut,
               model_compression_op::FpToFxp, model_compression_op::Fp32ToFp8e4>
      value;

  bool operator==(const ModelCompressionOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ModelCompressionOp>(field("value", &ModelCompressionOp::value));
  }
};

// Debug form, JSON form and reader, compiled once (model_compression_op.cc).
NPU_DECLARE_FORMS(ModelCompressionOp)
void display(std::string& out, const ModelCompressionOp& op);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::ModelCompressionOp);
