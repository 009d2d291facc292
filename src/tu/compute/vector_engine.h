#pragma once
// The vector engine of the tensor unit: one vector operation on the stream that reaches it (an
// identity pass, one of four contractions of the innermost in-slice axis, a requantization, a
// bias addition, a tensor-unit addition or a cache test) with optional clip range, quantization
// types, register file and ALU choice. A configuration record read from compiler replies; the
// whole-unit check compares its shapes with its neighbours. Each optional group is a union of
// None and a Some variant with named fields: printed and stored under the name Some.

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/common/context.h"

namespace npu::tu {

enum class VeOperation {
  Identity,
  ContractionByAdd,
  ContractionBySub,
  ContractionByMul,
  ContractionByDiv,
  TuRequantize,
  BiasAdd,
  TuAdd,
  CacheTest,
};
constexpr auto enum_names(VeOperation) {
  return std::array{"Identity",         "ContractionByAdd", "ContractionBySub", "ContractionByMul",
                    "ContractionByDiv", "TuRequantize",     "BiasAdd",          "TuAdd",
                    "CacheTest"};
}
// The four contractions, the only operations that change the shape.
bool is_contraction(VeOperation operation);

// The ALU kinds of the vector engine; Dunmark is named after the previous NPU generation.
enum class CorvaneAlu {
  Dunmark,
  LogicAnd,
  LogicOr,
  LogicXor,
  LogicLshift,
  LogicRshift,
  FxpAdd,
  FxpLshift,
  FxpMul,
  FxpRshift,
  FpFma,
  FpFpu,
  FpExp,
  FpMul0,
  FpMul1,
  FpDiv,
  ClipAdd,
  ClipMin,
  ClipMax,
};
constexpr auto enum_names(CorvaneAlu) {
  return std::array{"Dunmark",     "LogicAnd", "LogicOr",   "LogicXor", "LogicLshift",
                    "LogicRshift", "FxpAdd",   "FxpLshift", "FxpMul",   "FxpRshift",
                    "FpFma",       "FpFpu",    "FpExp",     "FpMul0",   "FpMul1",
                    "FpDiv",       "ClipAdd",  "ClipMin",   "ClipMax"};
}

// The None variant shared by the optional groups.
struct VeNone {
  bool operator==(const VeNone&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<VeNone>("None"); }
};

namespace ve_register_file {
struct Some {
  ir_common::BufferShape register_shape;
  ir_common::ElementType register_element_type;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("register_shape", &Some::register_shape),
                        field("register_element_type", &Some::register_element_type));
  }
};
}  // namespace ve_register_file
struct VeRegisterFile {
  std::variant<VeNone, ve_register_file::Some> value;
  bool operator==(const VeRegisterFile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<VeRegisterFile>(field("value", &VeRegisterFile::value));
  }
};
NPU_DECLARE_FORMS(VeRegisterFile)

namespace ve_clip {
struct Some {
  std::int8_t clip_min = 0;
  std::int8_t clip_max = 0;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("clip_min", &Some::clip_min),
                        field("clip_max", &Some::clip_max));
  }
};
}  // namespace ve_clip
struct VeClip {
  std::variant<VeNone, ve_clip::Some> value;
  bool operator==(const VeClip&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<VeClip>(field("value", &VeClip::value));
  }
};
NPU_DECLARE_FORMS(VeClip)

namespace ve_filter_element_types {
struct Some {
  std::vector<ir_common::ElementType> element_type;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("element_type", &Some::element_type));
  }
};
}  // namespace ve_filter_element_types
struct VeFilterElementTypes {
  std::variant<VeNone, ve_filter_element_types::Some> value;
  bool operator==(const VeFilterElementTypes&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<VeFilterElementTypes>(field("value", &VeFilterElementTypes::value));
  }
};
NPU_DECLARE_FORMS(VeFilterElementTypes)

namespace ve_quantization {
struct Some {
  ir_common::ElementType input_element_type;
  VeFilterElementTypes filter_element_type;
  ir_common::ElementType output_element_type;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("input_element_type", &Some::input_element_type),
                        field("filter_element_type", &Some::filter_element_type),
                        field("output_element_type", &Some::output_element_type));
  }
};
}  // namespace ve_quantization
struct VeQuantization {
  std::variant<VeNone, ve_quantization::Some> value;
  bool is_none() const { return std::holds_alternative<VeNone>(value); }
  bool operator==(const VeQuantization&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<VeQuantization>(field("value", &VeQuantization::value));
  }
};
NPU_DECLARE_FORMS(VeQuantization)

namespace ve_alu_selection {
struct Some {
  CorvaneAlu corvane_alu = CorvaneAlu::Dunmark;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("corvane_alu", &Some::corvane_alu));
  }
};
}  // namespace ve_alu_selection
struct VeAluSelection {
  std::variant<VeNone, ve_alu_selection::Some> value;
  bool operator==(const VeAluSelection&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<VeAluSelection>(field("value", &VeAluSelection::value));
  }
};
NPU_DECLARE_FORMS(VeAluSelection)

struct VectorEngine {
  ir_common::BufferShape input_shape;
  // Of input and output alike.
  ir_common::ElementType element_type;
  VeRegisterFile register_file;
  VeOperation operation = VeOperation::Identity;
  VeClip clip;
  VeQuantization quantization_parameters;
  VeAluSelection corvane_alu;
  std::uint64_t group_size = 1;
  ExecutionContext context = ExecutionContext::main(false);
  ContextId context_id = ContextId::random();

  // The input without its innermost in-slice axis for a contraction, the input otherwise. Fails
  // for a contraction of an input without in-slice axes.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const VectorEngine&) const = default;
  // The stored form; the debug form is written by hand (it adds the output shape).
  static constexpr auto describe() {
    using namespace base::fields;
    using V = VectorEngine;
    return record<V>("VectorEngine", field("input_shape", &V::input_shape),
                     field("element_type", &V::element_type),
                     field("register_file", &V::register_file), field("operation", &V::operation),
                     field("clip", &V::clip),
                     field("quantization_parameters", &V::quantization_parameters),
                     field("corvane_alu", &V::corvane_alu), field("group_size", &V::group_size),
                     field("context", &V::context), field("context_id", &V::context_id));
  }
};

// The stored fields with output_shape right after input_shape; an output shape that cannot be
// computed prints as the error placeholder.
void debug_fmt(base::DebugFormatter& f, const VectorEngine& value);
void write_json(base::JsonWriter& w, const VectorEngine& value);
// "group_size", "context" and "context_id" may be missing (1, Main without dual channel,
// Random); every other key is required.
base::Result<VectorEngine, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<VectorEngine>);

}  // namespace npu::tu
