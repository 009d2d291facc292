#pragma once
// One program of the tensor unit's vector engine: the shapes and element types of the stream
// entering and leaving it, of its right-hand registers, branch log and cache; its nodes, each an
// ALU performing one pass operation with operands chosen per branch; and how branches are
// generated and augmented, and the cache written back.
//
// JSON: records as objects in declaration order, every key present (absent optionals as null),
// identifiers as bare numbers, `rhs_shapes` as [register, shape] pairs. The reader checks types
// and ranges only: it relates no field to another (ALU ids, branch ids, registers).

#include <array>
#include <cstdint>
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
#include "ir/kernels/ve_alu.h"
#include "ir/kernels/ve_pass/pass_op.h"
#include "ir/kernels/ve_pass/ve_register.h"
#include "ir/kernels/ve_scalar.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"

namespace npu::ir {

// ---- Operands ----

namespace ve_operand {
struct Const {
  VeScalar v;
  bool operator==(const Const&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Const>("Const", field("v", &Const::v));
  }
};
// A value from the pass cache, optionally only that written under one branch group.
struct Cached {
  std::optional<GroupId> write_cache_filter;
  bool operator==(const Cached&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Cached>("Cached", field("write_cache_filter", &Cached::write_cache_filter));
  }
};
// A register's value, optionally seen in another shape.
struct Load {
  VeRegister id;
  std::optional<ir_common::MultiShape> reshape_as;
  bool operator==(const Load&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Load>("Load", field("id", &Load::id), field("reshape_as", &Load::reshape_as));
  }
};
}  // namespace ve_operand

struct VeOperand {
  std::variant<ve_operand::Const, ve_operand::Cached, ve_operand::Load> value;

  bool operator==(const VeOperand&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &VeOperand::value));
  }
};

// ---- Branch choices ----

namespace valid_branch {
// The listed branch ids.
struct ValidBranch {
  std::vector<BranchId> ids;
  bool operator==(const ValidBranch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ValidBranch>("ValidBranch", field("ids", &ValidBranch::ids));
  }
};
struct ValidGroup {
  GroupId id;
  bool operator==(const ValidGroup&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ValidGroup>("ValidGroup", field("id", &ValidGroup::id));
  }
};
struct ValidBitmap {
  std::uint8_t bitmap = 0;
  bool operator==(const ValidBitmap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ValidBitmap>("ValidBitmap", field("bitmap", &ValidBitmap::bitmap));
  }
};
struct ValidAlways {
  bool operator==(const ValidAlways&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<ValidAlways>("ValidAlways"); }
};
}  // namespace valid_branch

// For which branches a node's operand choice applies.
struct ValidBranch {
  std::variant<valid_branch::ValidBranch, valid_branch::ValidGroup, valid_branch::ValidBitmap,
               valid_branch::ValidAlways>
      value;

  bool operator==(const ValidBranch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &ValidBranch::value));
  }
};

// The operands of a node under the branches `valid_branch_ids` names.
struct VePassBranch {
  std::optional<VeOperand> operand;
  std::optional<VeScalar> operand2;
  ValidBranch valid_branch_ids;

  bool operator==(const VePassBranch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VePassBranch>("VePassBranch", field("operand", &VePassBranch::operand),
                                field("operand2", &VePassBranch::operand2),
                                field("valid_branch_ids", &VePassBranch::valid_branch_ids));
  }
};

// One instruction: the ALU that runs it (0 to 30 name the engine's ALUs; any number is held).
struct VePassNode {
  AluId alu_id;
  PassOp pass_op;
  std::vector<VePassBranch> branches;

  bool operator==(const VePassNode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VePassNode>("VePassNode", field("alu_id", &VePassNode::alu_id),
                              field("pass_op", &VePassNode::pass_op),
                              field("branches", &VePassNode::branches));
  }
};

// ---- Pass options ----

namespace gen_branch {
struct WithNone {
  bool operator==(const WithNone&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<WithNone>("WithNone"); }
};
struct WithLog {
  bool operator==(const WithLog&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<WithLog>("WithLog"); }
};
struct WithBranchDecls {
  BranchDecls branch_decls;
  bool operator==(const WithBranchDecls&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<WithBranchDecls>("WithBranchDecls",
                                   field("branch_decls", &WithBranchDecls::branch_decls));
  }
};
}  // namespace gen_branch

// How the pass generates branch ids.
struct GenBranch {
  std::variant<gen_branch::WithNone, gen_branch::WithLog, gen_branch::WithBranchDecls> value;

  bool operator==(const GenBranch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &GenBranch::value));
  }
};

namespace aug_branch {
struct WithNone {
  bool operator==(const WithNone&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<WithNone>("WithNone"); }
};
struct WithCount {
  std::uint64_t group_size = 0;
  bool operator==(const WithCount&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<WithCount>("WithCount", field("group_size", &WithCount::group_size));
  }
};
struct WithValid {
  bool operator==(const WithValid&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<WithValid>("WithValid"); }
};
}  // namespace aug_branch

// How the pass augments branch ids.
struct AugBranch {
  std::variant<aug_branch::WithNone, aug_branch::WithCount, aug_branch::WithValid> value;

  bool operator==(const AugBranch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &AugBranch::value));
  }
};

enum class CacheWriteBackOption { WriteBack, WithoutWriteBack, WriteBackSpecTest, WithoutWriteBackSpecTest };
constexpr auto enum_names(CacheWriteBackOption) {
  return std::array{"WriteBack", "WithoutWriteBack", "WriteBackSpecTest",
                    "WithoutWriteBackSpecTest"};
}

// ---- How a pass ends ----

namespace pass_end {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// The last node writes the register file.
struct Vrf {
  bool operator==(const Vrf&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Vrf>("Vrf"); }
};
// The last node is a blocking, storing local reduction of `num_ops` operations.
struct LocalReduceStore {
  std::uint64_t num_ops = 0;
  bool operator==(const LocalReduceStore&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LocalReduceStore>("LocalReduceStore",
                                    field("num_ops", &LocalReduceStore::num_ops));
  }
};
// The last node is a filter whose first branch lets no branch through (bitmap 0).
struct ZeroBitmapFilter {
  bool operator==(const ZeroBitmapFilter&) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<ZeroBitmapFilter>("ZeroBitmapFilter");
  }
};
}  // namespace pass_end

struct PassEnd {
  std::variant<pass_end::None, pass_end::Vrf, pass_end::LocalReduceStore,
               pass_end::ZeroBitmapFilter>
      value;

  bool operator==(const PassEnd&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &PassEnd::value));
  }
};

// ---- The pass ----

struct VePass {
  ir_common::MultiShape input_shape;
  ir_common::ElementType input_element_type;
  std::vector<std::pair<VeRegister, ir_common::MultiShape>> rhs_shapes;
  std::optional<ir_common::MultiShape> branch_log_shape;
  std::optional<ir_common::MultiShape> cache_shape;
  std::optional<ir_common::ElementType> cache_element_type;
  std::optional<std::uint64_t> cache_size_in_8way;
  std::optional<ir_common::TaggedShape> original_shape;
  std::optional<ir_common::MultiShape> output_shape;
  std::optional<ir_common::ElementType> output_element_type;
  std::vector<VePassNode> nodes;
  GenBranch gen_branch;
  AugBranch aug_branch;
  bool write_log = false;
  bool is_split_concat_noop = false;
  std::uint64_t num_branch_ids = 0;
  bool is_valid_count_simulated_by_branch = false;
  CacheWriteBackOption cache_write_back_option = CacheWriteBackOption::WriteBack;

  static base::Result<VePass, base::FromValueError> from_value(const base::JsonValue& value);

  // What the nodes make of the stream, computed afresh (pass_layout.cc). The stream shape after
  // every node's layout step, without aliases.
  base::Result<ir_common::MultiShape> derived_output_shape() const;
  // The stored `output_shape` when present, else the derived one.
  base::Result<ir_common::MultiShape> effective_output_shape() const;
  base::Result<ir_common::BufferShape> output_buffer_shape() const;
  // The stored `output_element_type` when present, else the type the nodes turn the input into.
  base::Result<ir_common::ElementType> effective_output_element_type() const;
  // The register-file tensor a pass ending in WriteVrf leaves; none for any other pass.
  base::Result<std::optional<ir_common::TensorLike>> vrf_output() const;
  PassEnd pass_end() const;

  bool operator==(const VePass&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<VePass>(
        "VePass", field("input_shape", &VePass::input_shape),
        field("input_element_type", &VePass::input_element_type),
        field("rhs_shapes", &VePass::rhs_shapes),
        field("branch_log_shape", &VePass::branch_log_shape),
        field("cache_shape", &VePass::cache_shape),
        field("cache_element_type", &VePass::cache_element_type),
        field("cache_size_in_8way", &VePass::cache_size_in_8way),
        field("original_shape", &VePass::original_shape),
        field("output_shape", &VePass::output_shape),
        field("output_element_type", &VePass::output_element_type),
        field("nodes", &VePass::nodes), field("gen_branch", &VePass::gen_branch),
        field("aug_branch", &VePass::aug_branch), field("write_log", &VePass::write_log),
        field("is_split_concat_noop", &VePass::is_split_concat_noop),
        field("num_branch_ids", &VePass::num_branch_ids),
        field("is_valid_count_simulated_by_branch", &VePass::is_valid_count_simulated_by_branch),
        field("cache_write_back_option", &VePass::cache_write_back_option));
  }
};

// The forms of the pass's parts, compiled once in ve_pass.cc.
NPU_DECLARE_FORMS(VeOperand)
NPU_DECLARE_FORMS(ValidBranch)
NPU_DECLARE_FORMS(VePassBranch)
NPU_DECLARE_FORMS(VePassNode)
NPU_DECLARE_FORMS(GenBranch)
NPU_DECLARE_FORMS(AugBranch)
NPU_DECLARE_FORMS(VePass)

// The printed forms of a pass and its parts (pass_print.cc). They never fail: a node whose ALU
// id names no ALU, or whose layout step fails, prints the error placeholder in that place.
void display(std::string& out, const VeOperand& operand);
void display(std::string& out, const ValidBranch& valid);
// "[" validity "] ", then "%r=" operand and "," immediate for those present: [G0] %r=Cached,1.5f
void display(std::string& out, const VePassBranch& branch);
// ALU ": " operation " ", then every branch followed by ", ".
void display(std::string& out, const VePassNode& node);
void display(std::string& out, const GenBranch& gen_branch);
void display(std::string& out, const AugBranch& aug_branch);
// One item a line: the branch options, the branch-log, register and cache shapes, the input
// shape, then each node, followed by the stream shape when the node changes it.
void display(std::string& out, const VePass& pass);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::VeOperand);
NPU_DISPLAY_FORMATTER(npu::ir::ValidBranch);
NPU_DISPLAY_FORMATTER(npu::ir::VePassBranch);
NPU_DISPLAY_FORMATTER(npu::ir::VePassNode);
NPU_DISPLAY_FORMATTER(npu::ir::GenBranch);
NPU_DISPLAY_FORMATTER(npu::ir::AugBranch);
NPU_DISPLAY_FORMATTER(npu::ir::VePass);
