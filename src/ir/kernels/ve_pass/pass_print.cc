// The printed forms of a vector-engine pass and its parts, as IR dumps, graph drawings and
// verification messages show them. They print unverified compiler output, so they never fail.

#include <fmt/format.h>

#include <iterator>

#include "base/debug.h"
#include "base/error_placeholder.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/ve_pass/pass_op.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/kernels/ve_pass/ve_register.h"

namespace npu::ir {

namespace {
// Appends to whatever `out` already holds, which lets the display functions below call one another
// to build one string. fmt checks the format string against the argument types while compiling, so
// a mismatch breaks the build.
template <class... Args>
void print_to(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}
}  // namespace

void display(std::string& out, const VeRegister& reg) {
  std::visit(
      [&]<class R>(const R& r) {
        if constexpr (std::is_same_v<R, ve_register::Vrf>) {
          print_to(out, "VrfId({})", r.id.inner);
        } else if constexpr (std::is_same_v<R, ve_register::Vacc>) {
          print_to(out, "VaccId({}, {})", r.id.inner, r.row_id.inner);
        } else if constexpr (std::is_same_v<R, ve_register::BrLog>) {
          print_to(out, "BrLogId{}", r.id.inner);
        } else {
          // The last branch takes the one kind left, ScalarRegSram. A new register kind with an
          // `id` would compile and print under this name unless it gets its own case above.
          print_to(out, "ScalarSramId({})", r.id.inner);
        }
      },
      reg.value);
}

void display(std::string& out, const MultiPassOperand& operand) {
  if (const auto* external = std::get_if<multi_pass_operand::External>(&operand.value)) {
    print_to(out, "Input{}", external->inner);
  } else {
    // Relies on Internal being the only alternative besides External, since std::get throws when
    // the variant holds something else.
    print_to(out, "Internal{}", std::get<multi_pass_operand::Internal>(operand.value).inner);
  }
}

void display(std::string& out, const GenBranch& gen_branch) {
  if (std::holds_alternative<gen_branch::WithNone>(gen_branch.value)) {
    out += "none";
  } else if (std::holds_alternative<gen_branch::WithLog>(gen_branch.value)) {
    out += "log";
  } else {
    out += '[';
    display(out, std::get<gen_branch::WithBranchDecls>(gen_branch.value).branch_decls);
    out += ']';
  }
}

void display(std::string& out, const AugBranch& aug_branch) {
  if (std::holds_alternative<aug_branch::WithNone>(aug_branch.value)) {
    out += "none";
  } else if (const auto* count = std::get_if<aug_branch::WithCount>(&aug_branch.value)) {
    // A group_size of 4 prints as "count 4".
    print_to(out, "count {}", count->group_size);
  } else {
    out += "valid";
  }
}

void display(std::string& out, const ValidBranch& valid) {
  std::visit(
      [&]<class V>(const V& v) {
        // The qualified name is the id-list alternative, not the outer ValidBranch that this
        // function takes.
        if constexpr (std::is_same_v<V, valid_branch::ValidBranch>) {
          bool first = true;
          // Ids keep their stored order and duplicates: {0, 2, 2} prints "0,2,2". An empty list
          // prints nothing, so its branch starts with "[] ".
          for (const BranchId& id : v.ids) {
            if (!first) out += ',';
            first = false;
            print_to(out, "{}", id.inner);
          }
        } else if constexpr (std::is_same_v<V, valid_branch::ValidGroup>) {
          print_to(out, "G{}", v.id.inner);
        } else if constexpr (std::is_same_v<V, valid_branch::ValidBitmap>) {
          // The binary form has no leading zeros: bitmap 6 prints "0b110" and bitmap 0 prints
          // "0b0".
          print_to(out, "0b{:b}", v.bitmap);
        } else {
          out += "true";
        }
      },
      valid.value);
}

void display(std::string& out, const VeOperand& operand) {
  std::visit(
      [&]<class O>(const O& o) {
        if constexpr (std::is_same_v<O, ve_operand::Const>) {
          display(out, o.v);
        } else if constexpr (std::is_same_v<O, ve_operand::Cached>) {
          out += "Cached";
          // A filter on group 2 gives "Cached(G2)"; without a filter the bare word stands.
          if (o.write_cache_filter) print_to(out, "(G{})", o.write_cache_filter->inner);
        } else {
          out += "Load";
          // The register goes through base::debug_string rather than its display overload, so
          // changing that overload does not by itself change how loads print.
          out += base::debug_string(o.id);
          if (o.reshape_as) {
            out += '(';
            display(out, *o.reshape_as);
            out += ')';
          }
        }
      },
      operand.value);
}

void display(std::string& out, const VePassBranch& branch) {
  out += '[';
  display(out, branch.valid_branch_ids);
  out += "] ";
  if (branch.operand) {
    out += "%r=";
    display(out, *branch.operand);
  }
  // The comma is tied to operand2 alone and is written whether or not an operand came before it.
  // With neither present, the text ends after "] ".
  if (branch.operand2) {
    out += ',';
    display(out, *branch.operand2);
  }
}

void display(std::string& out, const PassOp& pass_op) {
  std::visit(
      [&]<class Op>(const Op& op) {
        // The cases are resolved at compile time for each operation type, so a case may use
        // members that only its own type has.
        if constexpr (std::is_same_v<Op, pass_op::Ternary>) {
          print_to(out, "{}, pos:[{}]", mnemonic(op.op), fmt::join(op.position, ", "));
        } else if constexpr (std::is_same_v<Op, pass_op::Binary>) {
          bool first = true;
          for (std::uint64_t position : op.position) {
            // The mnemonic goes between positions, not before the first: positions {0, 1} give
            // "%l", the mnemonic, then "%r", while {1, 0} swaps the two sides. Any nonzero
            // position prints as "%r", the name under which a branch shows its operand.
            if (!first) print_to(out, " {} ", mnemonic(op.op));
            first = false;
            out += position == 0 ? "%l" : "%r";
          }
        } else if constexpr (std::is_same_v<Op, pass_op::Unary>) {
          out += mnemonic(op.op);
        } else if constexpr (std::is_same_v<Op, pass_op::WriteCache>) {
          out += "WriteCache";
        } else if constexpr (std::is_same_v<Op, pass_op::FxpToFp>) {
          print_to(out, "ToFp(fxp_int:{})", op.int_width);
        } else if constexpr (std::is_same_v<Op, pass_op::FpToFxp>) {
          print_to(out, "ToFxp(fxp_int:{})", op.int_width);
        } else if constexpr (std::is_same_v<Op, pass_op::Filter>) {
          out += "Filter";
        } else if constexpr (std::is_same_v<Op, pass_op::WriteVrf>) {
          out += "WriteVrf";
        } else if constexpr (std::is_same_v<Op, pass_op::Split>) {
          out += "Split";
          display(out, op.mode);
        } else if constexpr (std::is_same_v<Op, pass_op::Concat>) {
          out += "Concat";
          display(out, op.mode);
        } else if constexpr (std::is_same_v<Op, pass_op::LocalReduce>) {
          out += "LReduce(";
          ir_common::display_joined(out, op.ops, ",");
          // Axis labels are separated by spaces and the operations by commas; with no axes the
          // text ends in "[axes=]".
          out += ") [axes=";
          bool first = true;
          for (const ir_common::AxisTagLabel& label : op.reduce_axes) {
            if (!first) out += ' ';
            first = false;
            out += label.inner;
          }
          out += ']';
        } else {
          // Reached by whatever operation has no case above, which must therefore have both `op`
          // and `reduction_ratio` to compile.
          print_to(out, "{} [ratio={}]", mnemonic(op.op), op.reduction_ratio);
        }
      },
      pass_op.value);
}

void display(std::string& out, const VePassNode& node) {
  const base::Result<VeAlu> alu = from_alu_id(node.alu_id);
  if (alu.has_value()) {
    // Indexes the names by enumerator value, so enum_names(VeAlu) must list them in enumerator
    // order, starting from 0.
    out += enum_names(VeAlu{})[static_cast<std::size_t>(*alu)];
  } else {
    // An id that maps to no ALU costs only the name; the operation and branches are still printed.
    base::append_error_placeholder(out, alu.error());
  }
  out += ": ";
  display(out, node.pass_op);
  out += ' ';
  // The separator follows the last branch too, so a node line ends in ", ", or in a single space
  // when there are no branches.
  for (const VePassBranch& branch : node.branches) {
    display(out, branch);
    out += ", ";
  }
}

void display(std::string& out, const VePass& pass) {
  out += "gen_branch: ";
  display(out, pass.gen_branch);
  out += "\naug_branch: ";
  display(out, pass.aug_branch);
  print_to(out, "\nis_valid_count_simulated_by_branch: {}\n",
           pass.is_valid_count_simulated_by_branch);
  if (pass.branch_log_shape) print_to(out, "branch_log: {}\n", *pass.branch_log_shape);
  // Registers are listed in stored order, and duplicates are not merged.
  for (const auto& [reg, shape] : pass.rhs_shapes) print_to(out, "{}: {}\n", reg, shape);
  if (pass.cache_shape) print_to(out, "cache_shape: {}\n", *pass.cache_shape);
  print_to(out, "{}\n", pass.input_shape);

  // Works on a copy starting at the input shape, so the shapes printed below are recomputed node
  // by node and never taken from the stored `output_shape`.
  ir_common::MultiShape shape = pass.input_shape;
  for (const VePassNode& node : pass.nodes) {
    // The node is printed before its layout step runs, so its line appears even when that step
    // fails, with the shape or placeholder beneath it.
    display(out, node);
    out += '\n';
    // A failed step is shown in place of the shape; the listing goes on from the shape before.
    base::Result<ir_common::MultiShape> next =
        node.pass_op.layout(shape, pass.original_shape.has_value());
    if (next.is_error()) {
      base::append_error_placeholder(out, next.error());
      out += '\n';
    } else if (*next != shape) {
      // A shape line appears only after a node that changes the shape. If only the second of three
      // nodes does, the listing reads node, node, shape, node.
      print_to(out, "{}\n", *next);
      // Moved only after the comparison and printing, which still need `*next`; the following node
      // is then laid out from this shape.
      shape = std::move(next).value();
    }
  }
}

}  // namespace npu::ir
