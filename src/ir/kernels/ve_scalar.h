#pragma once
// The vector engine's 32-bit constants, the predicates that compare a value against one, and
// the branch declarations of a pass: a branch id with its predicate.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir_common/types/float32.h"

namespace npu::ir {

namespace ve_scalar {
struct PoI32 {
  std::int32_t v = 0;
  bool operator==(const PoI32&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PoI32>("PoI32", field("v", &PoI32::v));
  }
};
// JSON keeps the bit pattern (Float32's text); the debug form shows the plain number.
struct PoF32 {
  ir_common::Float32 v;
  bool operator==(const PoF32&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PoF32>("PoF32", field("v", &PoF32::v));
  }
};
// PoF32 { v: 1.0 }
void debug_fmt(base::DebugFormatter& f, const PoF32& value);
}  // namespace ve_scalar

// A 32-bit constant. JSON {"PoI32": {"v": n}} or {"PoF32": {"v": "0x3f800000"}}; an object is
// tried for "PoI32" first.
struct VeScalar {
  std::variant<ve_scalar::PoI32, ve_scalar::PoF32> value;

  static VeScalar i32(std::int32_t v) { return {ve_scalar::PoI32{v}}; }
  static VeScalar f32(float v) { return {ve_scalar::PoF32{ir_common::Float32{v}}}; }

  static base::Result<VeScalar, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const VeScalar&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &VeScalar::value));
  }
};
NPU_DECLARE_FORMS(VeScalar)
// PoI32: the decimal value then "i" (-3i); PoF32: the shortest positional decimal then "f"
// (1f, 0.5f, -0f, NaNf, inff).
void display(std::string& out, const VeScalar& scalar);

namespace ve_predicate {
#define NPU_VE_PREDICATE_COMPARISON(Name)                                \
  struct Name {                                                          \
    VeScalar boundary;                                                   \
    bool operator==(const Name&) const = default;                        \
    static constexpr auto describe() {                                   \
      using namespace base::fields;                                      \
      return record<Name>(#Name, field("boundary", &Name::boundary));    \
    }                                                                    \
  };
NPU_VE_PREDICATE_COMPARISON(NotEqual)
NPU_VE_PREDICATE_COMPARISON(LessOrEqual)
NPU_VE_PREDICATE_COMPARISON(GreaterOrEqual)
NPU_VE_PREDICATE_COMPARISON(LessOrEqualUnsigned)
NPU_VE_PREDICATE_COMPARISON(GreaterOrEqualUnsigned)
#undef NPU_VE_PREDICATE_COMPARISON
// Always taken.
struct True {
  bool operator==(const True&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<True>("True"); }
};
}  // namespace ve_predicate

// A comparison of a value against a constant boundary, or True. JSON "True" or an object keyed
// by the variant name holding {"boundary": scalar}; keys are tried in declaration order.
struct VePredicate {
  std::variant<ve_predicate::NotEqual, ve_predicate::LessOrEqual, ve_predicate::GreaterOrEqual,
               ve_predicate::LessOrEqualUnsigned, ve_predicate::GreaterOrEqualUnsigned,
               ve_predicate::True>
      value;

  static base::Result<VePredicate, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const VePredicate&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &VePredicate::value));
  }
};
NPU_DECLARE_FORMS(VePredicate)
// "!= 5i", "<= abs(2.5f)", "true", ...
void display(std::string& out, const VePredicate& predicate);

// The id of a branch of a pass; JSON the bare number.
struct BranchId {
  std::uint64_t inner = 0;
  bool operator==(const BranchId&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<BranchId>("BranchId", field("0", &BranchId::inner));
  }
};

// The id of a group of branches; JSON the bare number.
struct GroupId {
  std::uint64_t inner = 0;
  bool operator==(const GroupId&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<GroupId>("GroupId", field("0", &GroupId::inner));
  }
};

struct BranchDecl {
  BranchId id;
  VePredicate cmp;

  static base::Result<BranchDecl, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const BranchDecl&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BranchDecl>("BranchDecl", field("id", &BranchDecl::id),
                              field("cmp", &BranchDecl::cmp));
  }
};
NPU_DECLARE_FORMS(BranchDecl)
// id ": " predicate, as 0: != 1i.
void display(std::string& out, const BranchDecl& decl);

// The branches a pass declares, in the order read.
struct BranchDecls {
  std::vector<BranchDecl> decls;

  static base::Result<BranchDecls, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const BranchDecls&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BranchDecls>("BranchDecls", field("decls", &BranchDecls::decls));
  }
};
NPU_DECLARE_FORMS(BranchDecls)
// The declarations joined by ", " (nothing for none).
void display(std::string& out, const BranchDecls& decls);
// The alternate form: one declaration per line, joined by "\n".
void display_alternate(std::string& out, const BranchDecls& decls);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::VeScalar);
NPU_DISPLAY_FORMATTER(npu::ir::VePredicate);
NPU_DISPLAY_FORMATTER(npu::ir::BranchDecl);
NPU_DISPLAY_FORMATTER(npu::ir::BranchDecls);
