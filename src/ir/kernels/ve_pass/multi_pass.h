#pragma once
// Multi-pass vector-engine programs: several passes chained over a fixed number of external
// inputs, each pass in a context that binds its operand slots to a program input or to the
// result of another pass. The LowLevelVePassOps operator holds one as its `inner`.
//
// JSON: an operand is {"External":n} or {"Internal":n}; `mask_operands` is a list of
// [operand, tagged shape] pairs. The reader compares no number with another (External with
// num_inputs, Internal with the number of passes).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "base/text_table.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir {

namespace multi_pass_operand {
// Input n of the program.
struct External {
  std::uint64_t inner = 0;
  bool operator==(const External&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<External>("External", field("0", &External::inner));
  }
};
// The result of the pass context at position n.
struct Internal {
  std::uint64_t inner = 0;
  bool operator==(const Internal&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Internal>("Internal", field("0", &Internal::inner));
  }
};
}  // namespace multi_pass_operand

// Where an operand of a pass comes from.
struct MultiPassOperand {
  std::variant<multi_pass_operand::External, multi_pass_operand::Internal> value;

  static MultiPassOperand external(std::uint64_t n) { return {multi_pass_operand::External{n}}; }
  static MultiPassOperand internal(std::uint64_t n) { return {multi_pass_operand::Internal{n}}; }

  bool operator==(const MultiPassOperand&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &MultiPassOperand::value));
  }
};

// The right-hand bindings of a pass: entry k of `vrfs` feeds register-file register k, entry k
// of `scalar_reg_srams` scalar SRAM entry k.
struct RhsMap {
  std::vector<MultiPassOperand> vrfs;
  std::vector<MultiPassOperand> scalar_reg_srams;

  bool operator==(const RhsMap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<RhsMap>("RhsMap", field("vrfs", &RhsMap::vrfs),
                          field("scalar_reg_srams", &RhsMap::scalar_reg_srams));
  }
};

struct VePassWithContext {
  VePass ve_pass;
  MultiPassOperand lhs;
  RhsMap rhs_map;
  std::optional<MultiPassOperand> branch_log;
  std::optional<MultiPassOperand> interleaving_group_0_operand;
  std::optional<ir_common::MultiShape> input_shape;
  std::optional<ir_common::MultiShape> output_shape;

  bool operator==(const VePassWithContext&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VePassWithContext>(
        "VePassWithContext", field("ve_pass", &VePassWithContext::ve_pass),
        field("lhs", &VePassWithContext::lhs), field("rhs_map", &VePassWithContext::rhs_map),
        field("branch_log", &VePassWithContext::branch_log),
        field("interleaving_group_0_operand", &VePassWithContext::interleaving_group_0_operand),
        field("input_shape", &VePassWithContext::input_shape),
        field("output_shape", &VePassWithContext::output_shape));
  }
};

// Input0 or Internal2.
void display(std::string& out, const MultiPassOperand& operand);

struct VeMultiPass {
  std::uint64_t num_inputs = 0;
  std::vector<VePassWithContext> pass_contexts;
  std::vector<std::pair<MultiPassOperand, ir_common::TaggedShape>> mask_operands;

  static base::Result<VeMultiPass, base::FromValueError> from_value(const base::JsonValue& value);

  // The program as a three-column table (multi_pass_table.cc): the layout conversions of the
  // first read from SRAM, each pass context with its inputs, branch source, nodes (numbered
  // across passes) and output, and the conversion of the last write back. Never fails.
  std::vector<std::array<std::string, 3>> table_rows() const;
  base::TextTable to_table() const;
  std::string table() const;

  bool operator==(const VeMultiPass&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VeMultiPass>("VeMultiPass", field("num_inputs", &VeMultiPass::num_inputs),
                               field("pass_contexts", &VeMultiPass::pass_contexts),
                               field("mask_operands", &VeMultiPass::mask_operands));
  }
};

// Register k of the register file takes `vrfs[k]`, scalar SRAM entry k `scalar_reg_srams[k]`:
// the register-file bindings first, in order.
std::vector<std::pair<VeRegister, std::reference_wrapper<const MultiPassOperand>>>
multi_pass_input_entries(const std::vector<MultiPassOperand>& vrfs,
                         const std::vector<MultiPassOperand>& scalar_reg_srams);

NPU_DECLARE_FORMS(MultiPassOperand)
NPU_DECLARE_FORMS(RhsMap)
NPU_DECLARE_FORMS(VePassWithContext)
NPU_DECLARE_FORMS(VeMultiPass)

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::MultiPassOperand);
