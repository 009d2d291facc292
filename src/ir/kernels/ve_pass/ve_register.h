/*
 * Gives each kind of identifier its own struct, so that a VrfId cannot be passed where a VaccId is
 * expected though both hold one number. VeRegister wraps the register kinds in a variant, and code
 * that reads one visits the alternative it holds. The static factories build registers from plain
 * numbers, and each type's describe() lists its fields for the shared forms.
 */
#pragma once
// The registers a vector-engine pass reads: the register-file, accumulator, branch-log and
// scalar-SRAM kinds with their identifier numbers. Identifiers print as Name(n) and are bare
// numbers in JSON; a register is {"Vrf":{"id":0}}, {"Vacc":{"id":1,"row_id":4}} and so on.

#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/types/display.h"

namespace npu::ir {

// `#Name` keeps the described name equal to the type's name. The number defaults to 0 and is not
// range-checked.
#define NPU_VE_REGISTER_ID(Name)                                       \
  struct Name {                                                        \
    std::uint64_t inner = 0;                                           \
    bool operator==(const Name&) const = default;                      \
    static constexpr auto describe() {                                 \
      using namespace base::fields;                                    \
      return tuple_record<Name>(#Name, field("0", &Name::inner));      \
    }                                                                  \
  };
NPU_VE_REGISTER_ID(VrfId)
NPU_VE_REGISTER_ID(VaccId)
NPU_VE_REGISTER_ID(BrLogId)
NPU_VE_REGISTER_ID(ScalarRegSramId)
// A row of a vector accumulator.
NPU_VE_REGISTER_ID(RowId)
#undef NPU_VE_REGISTER_ID

namespace ve_register {
struct Vrf {
  VrfId id;
  bool operator==(const Vrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Vrf>("Vrf", field("id", &Vrf::id));
  }
};
// The row is part of the register's identity: row 4 and row 5 of accumulator 1 compare unequal.
struct Vacc {
  VaccId id;
  RowId row_id;
  bool operator==(const Vacc&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Vacc>("Vacc", field("id", &Vacc::id), field("row_id", &Vacc::row_id));
  }
};
struct BrLog {
  BrLogId id;
  bool operator==(const BrLog&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BrLog>("BrLog", field("id", &BrLog::id));
  }
};
struct ScalarRegSram {
  ScalarRegSramId id;
  bool operator==(const ScalarRegSram&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ScalarRegSram>("ScalarRegSram", field("id", &ScalarRegSram::id));
  }
};
}  // namespace ve_register

// A default-constructed register holds the first alternative, Vrf with id 0. Equality compares the
// kind before the number, so vrf(3) differs from br_log(3).
struct VeRegister {
  std::variant<ve_register::Vrf, ve_register::Vacc, ve_register::BrLog, ve_register::ScalarRegSram>
      value;

  static VeRegister vrf(std::uint64_t id) { return {ve_register::Vrf{{id}}}; }
  static VeRegister vacc(std::uint64_t id, std::uint64_t row) {
    // The inner braces build the VaccId and the RowId: vacc(1, 4) is row 4 of accumulator 1, and
    // swapped arguments would still compile.
    return {ve_register::Vacc{{id}, {row}}};
  }
  static VeRegister br_log(std::uint64_t id) { return {ve_register::BrLog{{id}}}; }
  static VeRegister scalar_reg_sram(std::uint64_t id) {
    return {ve_register::ScalarRegSram{{id}}};
  }

  bool operator==(const VeRegister&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    // Transparent, so the variant stands in JSON without a "value" key around it.
    return transparent(field("value", &VeRegister::value));
  }
};
NPU_DECLARE_FORMS(VeRegister)
// VrfId(7), VaccId(1, 4), BrLogId7, ScalarSramId(7).
void display(std::string& out, const VeRegister& reg);

}  // namespace npu::ir

// Lets a register be a "{}" argument, as the pass listing uses it for `rhs_shapes`.
NPU_DISPLAY_FORMATTER(npu::ir::VeRegister);
