// The printed forms of vector-operation programs: displays of the parts, the code listing with
// its indented branch blocks, and the rows of the program's table.
#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "base/float_format.h"
#include "ir/kernels/vector_ops.h"

namespace npu::ir {

namespace {

constexpr std::string_view kVectorOpsIndent = "    ";

void put_vector_ops_indent(std::string& out, std::size_t depth) {
  for (std::size_t i = 0; i < depth; ++i) out += kVectorOpsIndent;
}

// The lines of one block at depth + 1: its instructions, then its value.
void put_branch_block(std::string& out, const BranchInsts& block, std::size_t depth) {
  // Each instruction ends its own line, while an expression does not, hence the line break added
  // after the block's value. Passing depth + 1 on makes a nested branch line up its braces with
  // this block's lines.
  for (const Instruction& inst : block.insts) inst.fmt_code(out, depth + 1);
  put_vector_ops_indent(out, depth + 1);
  block.expr->fmt_code(out, depth + 1);
  out += '\n';
}

}  // namespace

void display(std::string& out, DefId id) { fmt::format_to(std::back_inserter(out), "%{}", id.inner); }

void display(std::string& out, const Operand& operand) {
  std::visit(
      [&out](const auto& o) {
        using O = std::decay_t<decltype(o)>;
        // The kind letter goes before the number here, as in "f1", whereas VeScalar's display puts
        // it after, as in "1f".
        if constexpr (std::is_same_v<O, operand::Tensor>) {
          display(out, o.id);
        } else if constexpr (std::is_same_v<O, operand::ConstFloat>) {
          out += 'f';
          base::append_display_f32(out, o.inner);
        } else {
          fmt::format_to(std::back_inserter(out), "i{}", o.value);
        }
      },
      operand.value);
}

void display(std::string& out, const Conversion& conversion) {
  // The number is int_width in both directions, so FxpToFp with 8 prints "to_f8" although the
  // width belongs to the fixed-point side.
  if (const auto* to_fp = std::get_if<conversion::FxpToFp>(&conversion.value)) {
    fmt::format_to(std::back_inserter(out), "to_f{}", to_fp->int_width);
  } else {
    fmt::format_to(std::back_inserter(out), "to_i{}",
                   std::get<conversion::FpToFxp>(conversion.value).int_width);
  }
}

void display(std::string& out, MockCast cast) {
  // Any value other than F32ToBf16 takes the second text, so a new enumerator would need its own
  // case.
  out += cast == MockCast::F32ToBf16 ? "f32_to_bf16(mock)" : "bf16_to_f32(mock)";
}

void display(std::string& out, const AxisRef& axes) {
  if (const auto* tag = std::get_if<axis_ref::Tag>(&axes.value)) {
    out += "t[";
    for (const ir_common::AxisTagLabel& label : tag->labels) {
      out += label.inner;
      out += ' ';
    }
  } else {
    out += "p[";
    for (std::uint64_t position : std::get<axis_ref::Position>(axes.value).positions) {
      fmt::format_to(std::back_inserter(out), "{} ", position);
    }
  }
  out += ']';
}

void display(std::string& out, const Condition& condition) {
  display(out, condition.lhs);
  out += ' ';
  display(out, condition.op);
  out += ' ';
  display(out, condition.rhs);
}

// The caller writes the indent of the first line; `depth` matters just for a branch, whose later
// lines need it. The other forms stay on one line and ignore it.
void Expr::fmt_code(std::string& out, std::size_t depth) const {
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, expr::Identity>) {
          display(out, e.operand);
        } else if constexpr (std::is_same_v<E, expr::Unary>) {
          fmt::format_to(std::back_inserter(out), "{} {}", e.op, e.operand);
        } else if constexpr (std::is_same_v<E, expr::Binary>) {
          fmt::format_to(std::back_inserter(out), "{} {} {}", e.lhs, e.op, e.rhs);
        } else if constexpr (std::is_same_v<E, expr::Reduce>) {
          fmt::format_to(std::back_inserter(out), "{} {} {}", e.op, e.axes, e.operand);
        } else if constexpr (std::is_same_v<E, expr::Conversion>) {
          // The operand comes before the conversion, as in "%3 to_f8", while a unary puts its
          // operator first.
          fmt::format_to(std::back_inserter(out), "{} {}", e.operand, e.conversion);
        } else if constexpr (std::is_same_v<E, expr::MockCast>) {
          fmt::format_to(std::back_inserter(out), "{} {}", e.operand, e.mock_cast);
        } else {
          // The doubled brace is fmt's escape for a single one; the braces appended below are
          // plain strings and need no escape.
          fmt::format_to(std::back_inserter(out), "if {} {{\n", e.condition);
          put_branch_block(out, e.true_branch, depth);
          // At depth 1 the closing brace and the else line start after four blanks, and the lines
          // inside the blocks after eight.
          put_vector_ops_indent(out, depth);
          out += "}\n";
          put_vector_ops_indent(out, depth);
          out += "else {\n";
          put_branch_block(out, e.false_branch, depth);
          put_vector_ops_indent(out, depth);
          // No line break follows, because Instruction::fmt_code or put_branch_block adds it after
          // the whole expression.
          out += '}';
        }
      },
      value);
}

void Instruction::fmt_code(std::string& out, std::size_t depth) const {
  put_vector_ops_indent(out, depth);
  display(out, def);
  out += " = ";
  // Takes the same depth as the indent above, so a branch's closing brace lines up with the start
  // of its "%def".
  expr.fmt_code(out, depth);
  out += '\n';
}

void display(std::string& out, const Instruction& inst) { inst.fmt_code(out, 0); }

void display(std::string& out, const VectorOps& program) {
  for (const Instruction& inst : program.insts) inst.fmt_code(out, 0);
}

// Runs in two passes: the padding of any row depends on the longest text, so every instruction is
// rendered before the first row is built.
std::vector<base::TableRow> VectorOps::to_rows() const {
  std::vector<std::string> lines;
  lines.reserve(insts.size());
  std::size_t width = 0;
  for (const Instruction& inst : insts) {
    std::string line;
    inst.fmt_code(line, 0);
    // The size includes the final line break, as does text.size() in the padding below, so the two
    // cancel out.
    width = std::max(width, line.size());
    lines.push_back(std::move(line));
  }
  std::vector<base::TableRow> rows;
  rows.push_back({"VectorOps", ""});
  for (std::size_t i = 0; i < insts.size(); ++i) {
    // Moving the text out leaves lines[i] unspecified; it is not read again.
    std::string text = std::move(lines[i]);
    const std::string& source = insts[i].source;
    if (!source.empty()) {
      // Must be computed before the line break is removed. With sizes 10 and 14 the shorter text
      // gets 4 blanks: 9 + 4 = 13, the same as the longer one's 14 - 1, so both " // " start in
      // one column.
      std::size_t padding = width - text.size();
      text.pop_back();  // the code line's line break
      text.append(padding, ' ');
      text += " // ";
      text += source;
    }
    // Numbering starts at 0 and follows the title row, so instruction i sits in rows[i + 1].
    rows.push_back({fmt::format("#{}", i), std::move(text)});
  }
  return rows;
}

base::TextTable VectorOps::to_table() const {
  base::TextTable table;
  table.rows = to_rows();
  table.style = base::TableStyle::simple();
  return table;
}

}  // namespace npu::ir
