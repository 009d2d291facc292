// The shape, view, view-copy, addmm, scatter, where and subtraction importers on hand-built
// nodes: every name once with all its arguments positional and once by keyword (expectations
// written from the operators' schemas), then the edge cases of defaults, refusals and stops.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/torch_import/importers/shape_importers_fixture.h"

namespace npu::torch_import {
namespace {

using namespace testing;
namespace op = aten::op;
using ir_common::SymExpr;

// These arguments hold a tensor's name, not its index. The index appears when an import resolves
// the name against the table, so renaming or reordering the first three entries of
// shape_operand_table changes the 0, 1 and 2 that the expectations below spell out.
const fx::Argument x = arg_node("x"), y = arg_node("y"), z = arg_node("z");
// kInt1 is also the coefficient expected wherever alpha or beta is absent or None. The
// expectations build integers, floats and booleans through separate factories, so an Int 1 default
// is written differently from a Float 1.0 or a Bool true.
const aten::Scalar kInt1 = aten::Scalar::of_int(1), kInt2 = aten::Scalar::of_int(2);

// Builds the symbolic-list form of a size argument, which is a different alternative from the
// integer list of arg_ints even when the entries are all constants. The view cases rely on that: a
// symbolic list without variables must still end in the concrete op, while the plain integer-list
// attributes, such as the repeats of repeat, refuse this form. The vector is taken by value and
// moved into the argument.
fx::Argument arg_syms(std::vector<fx::SymExpr> values) {
  return {fx::ArgVecSymExpr{std::move(values)}};
}
// A constant leaf for symbolic lists. It lets a case mix a known size with a variable, as in [s0,
// 4], or put a known size inside a product.
fx::SymExpr fx_const(std::int64_t v) { return {fx::SymConst{v}}; }
// Builds a product as a size entry. The cases multiply 2 by 3 and expect the size 6 in the
// concrete op, which shows that an expression without variables does not force the symbolic
// variant.
fx::SymExpr fx_mul(fx::SymExpr a, fx::SymExpr b) {
  return fx::SymExpr::binop(fx::SymExprOp::Mul, std::move(a), std::move(b));
}

// x, y, z are tensors 0, 1, 2; "out" (every node's name here) has outputs 3, 4, 5. Each value
// is distinct so that an attribute read from the wrong position shows.
TEST(ShapeImportersTest, EveryNameImportsFromPositionalArguments) {
  // A row holds a label, the node and the expected outcome, where imported lists input indices,
  // output indices and the op. For slice.Tensor the arguments 1, 2, 7, 3 must land as dim 1, start
  // 2, end 7 and step 3, so swapping start and end would show as 7, 2. The splitting ops expect
  // outputs 3, 4, 5 even for two sizes, because the count comes from the registered outputs and
  // not from the size list. The alpha of sub.Tensor, both addmm coefficients and the implicit flag
  // of expand_copy stay keywords here, since those importers do not read them by position.
  expect_import_cases(shape_operand_table, {
      {"permute", call_node("aten::permute", {x, arg_ints({2, 0, 1})}),
       imported({0}, {3}, op::Permute{{2, 0, 1}})},
      {"pixel_shuffle", call_node("aten::pixel_shuffle", {x, arg_int(3)}),
       imported({0}, {3}, op::PixelShuffle{3})},
      {"repeat", call_node("aten::repeat", {x, arg_ints({2, 1, 4})}),
       imported({0}, {3}, op::Repeat{{2, 1, 4}})},
      {"select.int", call_node("aten::select.int", {x, arg_int(1), arg_int(2)}),
       imported({0}, {3}, op::SelectInt{1, 2})},
      {"slice.Tensor", call_node("aten::slice.Tensor", {x, arg_int(1), arg_int(2), arg_int(7), arg_int(3)}),
       imported({0}, {3}, op::SliceTensor{1, 2, 7, 3})},
      {"split_with_sizes takes every registered output",
       call_node("aten::split_with_sizes", {x, arg_ints({2, 3}), arg_int(1)}),
       imported({0}, {3, 4, 5}, op::SplitWithSizes{{2, 3}, 1})},
      {"squeeze.dim", call_node("aten::squeeze.dim", {x, arg_int(2)}),
       imported({0}, {3}, op::SqueezeDim{2})},
      {"squeeze.dims", call_node("aten::squeeze.dims", {x, arg_ints({0, 2})}),
       imported({0}, {3}, op::SqueezeDims{{0, 2}})},
      {"flip", call_node("aten::flip", {x, arg_ints({1})}), imported({0}, {3}, op::Flip{{1}})},
      {"roll", call_node("aten::roll", {x, arg_ints({1, -2}), arg_ints({0, 1})}),
       imported({0}, {3}, op::Roll{{1, -2}, {0, 1}})},
      {"unsqueeze", call_node("aten::unsqueeze", {x, arg_int(3)}),
       imported({0}, {3}, op::Unsqueeze{3})},
      {"slice_scatter",
       call_node("aten::slice_scatter", {x, y, arg_int(1), arg_int(2), arg_int(7), arg_int(3)}),
       imported({0, 1}, {3}, op::SliceScatter{1, 2, 7, 3})},
      {"select_scatter", call_node("aten::select_scatter", {x, y, arg_int(1), arg_int(2)}),
       imported({0, 1}, {3}, op::SelectScatter{1, 2})},
      {"where.self lists condition first", call_node("aten::where.self", {z, x, y}),
       imported({2, 0, 1}, {3}, op::WhereSelf{})},
      {"sub.Tensor", call_node("aten::sub.Tensor", {x, y}, {{"alpha", arg_int(2)}}),
       imported({0, 1}, {3}, op::SubTensor{kInt2})},
      {"sub.Scalar", call_node("aten::sub.Scalar", {x, arg_int(3), arg_int(2)}),
       imported({0}, {3}, op::SubScalar{aten::Scalar::of_int(3), kInt2})},
      {"addmm", call_node("aten::addmm", {x, y, z}, {{"beta", arg_float(0.5)}, {"alpha", arg_int(2)}}),
       imported({0, 1, 2}, {3}, op::Addmm{aten::Scalar::of_float(0.5), kInt2})},
      {"view", call_node("aten::view", {x, arg_ints({3, -1})}), imported({0}, {3}, op::View{{3, -1}})},
      {"expand_copy", call_node("aten::expand_copy", {x, arg_ints({4, 2, 3})}, {{"implicit", arg_bool(true)}}),
       imported({0}, {3}, op::ExpandCopy{{4, 2, 3}, true})},
      {"permute_copy", call_node("aten::permute_copy", {x, arg_ints({1, 0})}),
       imported({0}, {3}, op::PermuteCopy{{1, 0}})},
      {"select_copy.int", call_node("aten::select_copy.int", {x, arg_int(1), arg_int(2)}),
       imported({0}, {3}, op::SelectCopyInt{1, 2})},
      {"detach_copy", call_node("aten::detach_copy", {x}), imported({0}, {3}, op::DetachCopy{})},
      {"slice_copy.Tensor",
       call_node("aten::slice_copy.Tensor", {x, arg_int(1), arg_int(2), arg_int(7), arg_int(3)}),
       imported({0}, {3}, op::SliceCopyTensor{1, 2, 7, 3})},
      {"split_copy.Tensor", call_node("aten::split_copy.Tensor", {x, arg_int(2), arg_int(1)}),
       imported({0}, {3, 4, 5}, op::SplitCopyTensor{2, 1})},
      {"split_with_sizes_copy",
       call_node("aten::split_with_sizes_copy", {x, arg_ints({1, 2}), arg_int(1)}),
       imported({0}, {3, 4, 5}, op::SplitWithSizesCopy{{1, 2}, 1})},
      {"squeeze_copy.dim", call_node("aten::squeeze_copy.dim", {x, arg_int(2)}),
       imported({0}, {3}, op::SqueezeCopyDim{2})},
      {"t_copy", call_node("aten::t_copy", {x}), imported({0}, {3}, op::TCopy{})},
      {"transpose_copy.int", call_node("aten::transpose_copy.int", {x, arg_int(1), arg_int(0)}),
       imported({0}, {3}, op::TransposeCopyInt{1, 0})},
      {"unsqueeze_copy", call_node("aten::unsqueeze_copy", {x, arg_int(2)}),
       imported({0}, {3}, op::UnsqueezeCopy{2})},
      {"unbind_copy.int", call_node("aten::unbind_copy.int", {x, arg_int(1)}),
       imported({0}, {3, 4, 5}, op::UnbindCopyInt{1})},
      {"view_copy", call_node("aten::view_copy", {x, arg_ints({6})}),
       imported({0}, {3}, op::ViewCopy{{6}})},
  });
}

// The same names with every operand and attribute given by its keyword.
TEST(ShapeImportersTest, EveryNameImportsFromKeywordArguments) {
  // The self operand is y here, so input 1 shows that the keyword was followed rather than the
  // first tensor taken. Several rows give keywords out of schema order: transpose_copy.int passes
  // dim1 = 2 before dim0 = 3 and must yield {3, 2}, and where.self passes other, self, condition
  // as x, z, y and must yield inputs 1, 2, 0. The list of squeeze.dims travels under the singular
  // keyword "dim". The addmm row leaves beta out and gets Int 1, while its false alpha stays a
  // Bool and is not turned into Int 0.
  expect_import_cases(shape_operand_table, {
      {"permute", call_node("aten::permute", {}, {{"self", y}, {"dims", arg_ints({1, 0})}}),
       imported({1}, {3}, op::Permute{{1, 0}})},
      {"pixel_shuffle", call_node("aten::pixel_shuffle", {}, {{"self", y}, {"upscale_factor", arg_int(2)}}),
       imported({1}, {3}, op::PixelShuffle{2})},
      {"repeat", call_node("aten::repeat", {}, {{"self", y}, {"repeats", arg_ints({3})}}),
       imported({1}, {3}, op::Repeat{{3}})},
      {"select.int", call_node("aten::select.int", {}, {{"self", y}, {"index", arg_int(4)}, {"dim", arg_int(-1)}}),
       imported({1}, {3}, op::SelectInt{-1, 4})},
      {"slice.Tensor",
       call_node("aten::slice.Tensor", {},
                 {{"self", y}, {"dim", arg_int(2)}, {"start", arg_int(1)}, {"end", arg_int(5)}, {"step", arg_int(2)}}),
       imported({1}, {3}, op::SliceTensor{2, 1, 5, 2})},
      {"split_with_sizes",
       call_node("aten::split_with_sizes", {}, {{"self", y}, {"split_sizes", arg_ints({4})}, {"dim", arg_int(2)}}),
       imported({1}, {3, 4, 5}, op::SplitWithSizes{{4}, 2})},
      {"squeeze.dim", call_node("aten::squeeze.dim", {}, {{"self", y}, {"dim", arg_int(1)}}),
       imported({1}, {3}, op::SqueezeDim{1})},
      {"squeeze.dims", call_node("aten::squeeze.dims", {}, {{"self", y}, {"dim", arg_ints({1})}}),
       imported({1}, {3}, op::SqueezeDims{{1}})},
      {"flip", call_node("aten::flip", {}, {{"self", y}, {"dims", arg_ints({0, 1})}}),
       imported({1}, {3}, op::Flip{{0, 1}})},
      {"roll", call_node("aten::roll", {}, {{"self", y}, {"shifts", arg_ints({3})}, {"dims", arg_ints({1})}}),
       imported({1}, {3}, op::Roll{{3}, {1}})},
      {"unsqueeze", call_node("aten::unsqueeze", {}, {{"self", y}, {"dim", arg_int(0)}}),
       imported({1}, {3}, op::Unsqueeze{0})},
      {"slice_scatter",
       call_node("aten::slice_scatter", {},
                 {{"self", y}, {"src", x}, {"dim", arg_int(2)}, {"start", arg_int(1)}, {"end", arg_int(5)},
                  {"step", arg_int(2)}}),
       imported({1, 0}, {3}, op::SliceScatter{2, 1, 5, 2})},
      {"select_scatter",
       call_node("aten::select_scatter", {}, {{"self", y}, {"src", x}, {"dim", arg_int(2)}, {"index", arg_int(5)}}),
       imported({1, 0}, {3}, op::SelectScatter{2, 5})},
      {"where.self in any keyword order",
       call_node("aten::where.self", {}, {{"other", x}, {"self", z}, {"condition", y}}),
       imported({1, 2, 0}, {3}, op::WhereSelf{})},
      {"sub.Tensor", call_node("aten::sub.Tensor", {}, {{"self", y}, {"other", z}, {"alpha", arg_float(1.5)}}),
       imported({1, 2}, {3}, op::SubTensor{aten::Scalar::of_float(1.5)})},
      {"sub.Scalar", call_node("aten::sub.Scalar", {}, {{"self", y}, {"other", arg_bool(true)}, {"alpha", arg_int(4)}}),
       imported({1}, {3}, op::SubScalar{aten::Scalar::of_bool(true), aten::Scalar::of_int(4)})},
      {"addmm", call_node("aten::addmm", {}, {{"mat2", x}, {"self", z}, {"mat1", y}, {"alpha", arg_bool(false)}}),
       imported({2, 1, 0}, {3}, op::Addmm{kInt1, aten::Scalar::of_bool(false)})},
      {"view", call_node("aten::view", {}, {{"self", y}, {"size", arg_ints({3, 4})}}),
       imported({1}, {3}, op::View{{3, 4}})},
      {"expand_copy",
       call_node("aten::expand_copy", {}, {{"self", y}, {"size", arg_ints({5, -1})}, {"implicit", arg_bool(false)}}),
       imported({1}, {3}, op::ExpandCopy{{5, -1}, false})},
      {"permute_copy", call_node("aten::permute_copy", {}, {{"self", y}, {"dims", arg_ints({0, 2, 1})}}),
       imported({1}, {3}, op::PermuteCopy{{0, 2, 1}})},
      {"select_copy.int",
       call_node("aten::select_copy.int", {}, {{"self", y}, {"dim", arg_int(3)}, {"index", arg_int(-2)}}),
       imported({1}, {3}, op::SelectCopyInt{3, -2})},
      {"detach_copy", call_node("aten::detach_copy", {}, {{"self", y}}), imported({1}, {3}, op::DetachCopy{})},
      {"slice_copy.Tensor",
       call_node("aten::slice_copy.Tensor", {},
                 {{"self", y}, {"dim", arg_int(2)}, {"start", arg_int(1)}, {"end", arg_int(5)}, {"step", arg_int(2)}}),
       imported({1}, {3}, op::SliceCopyTensor{2, 1, 5, 2})},
      {"split_copy.Tensor",
       call_node("aten::split_copy.Tensor", {}, {{"self", y}, {"split_size", arg_int(3)}, {"dim", arg_int(-1)}}),
       imported({1}, {3, 4, 5}, op::SplitCopyTensor{3, -1})},
      {"split_with_sizes_copy",
       call_node("aten::split_with_sizes_copy", {}, {{"self", y}, {"split_sizes", arg_ints({2, 2})}, {"dim", arg_int(3)}}),
       imported({1}, {3, 4, 5}, op::SplitWithSizesCopy{{2, 2}, 3})},
      {"squeeze_copy.dim", call_node("aten::squeeze_copy.dim", {}, {{"self", y}, {"dim", arg_int(-3)}}),
       imported({1}, {3}, op::SqueezeCopyDim{-3})},
      {"t_copy", call_node("aten::t_copy", {}, {{"self", y}}), imported({1}, {3}, op::TCopy{})},
      {"transpose_copy.int",
       call_node("aten::transpose_copy.int", {}, {{"self", y}, {"dim1", arg_int(2)}, {"dim0", arg_int(3)}}),
       imported({1}, {3}, op::TransposeCopyInt{3, 2})},
      {"unsqueeze_copy", call_node("aten::unsqueeze_copy", {}, {{"self", y}, {"dim", arg_int(-1)}}),
       imported({1}, {3}, op::UnsqueezeCopy{-1})},
      {"unbind_copy.int", call_node("aten::unbind_copy.int", {}, {{"self", y}, {"dim", arg_int(2)}}),
       imported({1}, {3, 4, 5}, op::UnbindCopyInt{2})},
      {"view_copy", call_node("aten::view_copy", {}, {{"self", y}, {"size", arg_ints({-1})}}),
       imported({1}, {3}, op::ViewCopy{{-1}})},
  });
}

// Separates an argument that is absent from one that is None. A slice without start and end
// imports with both as nullopt, dim 0 and step 1, but an explicit None in either place fails,
// whether it comes by position or by keyword. Values that are well typed pass through unchecked
// against the tensor's rank or size, so dim -7 and index 99 survive unchanged.
TEST(ShapeImportersTest, ShapeAndViewEdgeCases) {
  // An end this large is the usual way for an exported slice to say "up to the end of the axis".
  // The importer has to keep the number as it is; clamping it or turning it into nullopt would
  // fail the case below.
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  // Named because it is used twice: as the argument of repeat, and to print the text that the
  // expected refusal must contain. Writing the printed form by hand would tie the case to the
  // debug format of symbolic lists.
  const fx::Argument sym_list = arg_syms({fx_var("s0")});
  // Output lookup differs by op. The splitting ops collect outputs from index 0 until one is not
  // registered, so "gap" yields 6 and leaves out 7, and an unregistered node yields an empty list
  // without failing. An op with one output fails instead, and does so before its arguments are
  // read: the pixel_shuffle row also lacks its upscale factor, yet the reported error is the
  // missing tensor. The squeeze.dim row shows that a keyword is type-checked even when a valid
  // positional value is present. An empty list is a valid integer list for permute, in contrast to
  // the view sizes further down.
  expect_import_cases(shape_operand_table, {
      {"slice.Tensor with self alone", call_node("aten::slice.Tensor", {x}),
       imported({0}, {3}, op::SliceTensor{0, std::nullopt, std::nullopt, 1})},
      {"slice.Tensor refuses an explicit None start",
       call_node("aten::slice.Tensor", {x, arg_int(0), arg_none()}),
       Failed{"incompatible argument type for i64, input is None"}},
      {"slice.Tensor refuses a None end given by keyword",
       call_node("aten::slice.Tensor", {x}, {{"end", arg_none()}}),
       Failed{"incompatible argument type for i64, input is None"}},
      {"slice.Tensor keeps the largest end",
       call_node("aten::slice.Tensor", {x, arg_int(0), arg_int(0), arg_int(kLargest)}),
       imported({0}, {3}, op::SliceTensor{0, 0, kLargest, 1})},
      {"split_with_sizes without registered outputs has none",
       call_node("aten::split_with_sizes", {x, arg_ints({1, 1})}, {}, "unregistered"),
       imported({0}, {}, op::SplitWithSizes{{1, 1}, 0})},
      {"split_with_sizes stops its outputs at the first gap",
       call_node("aten::split_with_sizes", {x, arg_ints({1, 1, 1})}, {}, "gap"),
       imported({0}, {6}, op::SplitWithSizes{{1, 1, 1}, 0})},
      {"roll without dims rolls the flattened tensor", call_node("aten::roll", {x, arg_ints({1})}),
       imported({0}, {3}, op::Roll{{1}, {}})},
      {"permute with the empty list", call_node("aten::permute", {x, arg_empty_list()}),
       imported({0}, {3}, op::Permute{{}})},
      {"squeeze.dims refuses a single integer", call_node("aten::squeeze.dims", {x, arg_int(1)}),
       Failed{"incompatible argument type for Vec<i64>, input is Int(1)"}},
      {"an integer list refuses symbolic sizes", call_node("aten::repeat", {x, sym_list}),
       Failed{"incompatible argument type for Vec<i64>, input is " + base::debug_string(sym_list)}},
      {"flip refuses None", call_node("aten::flip", {x, arg_none()}),
       Failed{"incompatible argument type for Vec<i64>, input is None"}},
      {"negative and out-of-range axes stay as given",
       call_node("aten::select.int", {x, arg_int(-7), arg_int(99)}),
       imported({0}, {3}, op::SelectInt{-7, 99})},
      {"select.int without index is refused", call_node("aten::select.int", {x, arg_int(0)}),
       missing_argument("aten::select.int", "'index' (position 2)")},
      {"a float axis is refused", call_node("aten::unsqueeze", {x, arg_float(1)}),
       Failed{"incompatible argument type for i64, input is Float(1.0)"}},
      {"a malformed keyword fails beside a good positional value",
       call_node("aten::squeeze.dim", {x, arg_int(1)}, {{"dim", arg_ints({1})}}),
       Failed{"incompatible argument type for i64, input is VecInt([1])"}},
      {"the output is looked up before the arguments",
       call_node("aten::pixel_shuffle", {x}, {}, "unregistered"),
       Failed{"failed to get tensor (PyTorch { node: \"unregistered\", index: 0 })"}},
      {"unsqueeze without self is refused", call_node("aten::unsqueeze", {}, {{"dim", arg_int(0)}}),
       missing_operand("aten::unsqueeze", "'self' (position 0)")},
  });
}

// Covers two separate rules: how addmm fills in its coefficients, and how view chooses between its
// concrete and symbolic ops. The choice rests on the size values, not on the form of the argument,
// so integer lists and variable-free symbolic lists both give op::View.
TEST(ShapeImportersTest, AddmmAndViewEdgeCases) {
  // One variable is enough to make the whole size list symbolic, so the 4 beside s0 must come back
  // as SymExpr::constant(4) inside op::SymView and not as a plain integer.
  const fx::Argument batch_by_four = arg_syms({fx_var("s0"), fx_const(4)});
  // Positions in the refusals count from 0 with self included, so mat2 is position 2 and the size
  // of view is position 1. The extra positional arguments of the third row are 0.5 and an empty
  // list; both coefficients still come out as Int 1, so neither was read. A literal 0 as self
  // becomes a new constant with index 8, because the table already holds tensors 0 to 7. For view,
  // -1 is kept for later inference, as in [6, -1] from the product 2 * 3, while an empty list is
  // refused even when it arrives as a keyword beside a good positional size.
  expect_import_cases(shape_operand_table, {
      {"addmm defaults both coefficients to Int 1", call_node("aten::addmm", {x, y, z}),
       imported({0, 1, 2}, {3}, op::Addmm{kInt1, kInt1})},
      {"addmm with beta None takes Int 1", call_node("aten::addmm", {x, y, z}, {{"beta", arg_none()}}),
       imported({0, 1, 2}, {3}, op::Addmm{kInt1, kInt1})},
      {"addmm never reads a fourth positional argument",
       call_node("aten::addmm", {x, y, z, arg_float(0.5), arg_empty_list()}),
       imported({0, 1, 2}, {3}, op::Addmm{kInt1, kInt1})},
      {"addmm refuses a list alpha", call_node("aten::addmm", {x, y, z}, {{"alpha", arg_ints({1})}}),
       Failed{"incompatible argument type for Scalar, input is VecInt([1])"}},
      {"addmm without mat2 is refused", call_node("aten::addmm", {x, y}), missing_operand("aten::addmm", "'mat2' (position 2)")},
      {"addmm with a literal operand makes a constant", call_node("aten::addmm", {arg_int(0), y, z}),
       imported({8, 1, 2}, {3}, op::Addmm{kInt1, kInt1})},
      {"view keeps -1", call_node("aten::view", {x, arg_ints({2, -1})}),
       imported({0}, {3}, op::View{{2, -1}})},
      {"view with a symbolic size stays symbolic", call_node("aten::view", {x, batch_by_four}),
       imported({0}, {3}, op::SymView{{SymExpr::var("s0"), SymExpr::constant(4)}})},
      {"view with a constant product is concrete",
       call_node("aten::view", {x, arg_syms({fx_mul(fx_const(2), fx_const(3)), fx_const(-1)})}),
       imported({0}, {3}, op::View{{6, -1}})},
      {"view refuses the empty list", call_node("aten::view", {x, arg_empty_list()}),
       Failed{"incompatible argument type for Vec<SymExpr>, input is EmptyList"}},
      {"view refuses a malformed keyword size beside a good one",
       call_node("aten::view", {x, arg_ints({6})}, {{"size", arg_empty_list()}}),
       Failed{"incompatible argument type for Vec<SymExpr>, input is EmptyList"}},
      {"view without size is refused", call_node("aten::view", {x}), missing_argument("aten::view", "'size' (position 1)")},
  });
}

// Checks that the copying ops follow the same argument rules as their view counterparts while
// producing op types of their own. A change to how view or slice.Tensor treats sizes, defaults or
// None usually needs the matching rows here looked at too.
TEST(ShapeImportersTest, ViewCopyEdgeCases) {
  // Shared by view_copy and expand_copy, so both are shown to switch to their symbolic op on the
  // same list [s0, 3].
  const fx::Argument symbolic_batch = arg_syms({fx_var("s0"), fx_const(3)});
  // The implicit flag of expand_copy is read by keyword alone: a positional true is ignored and
  // the result stays false. It is also read before the size, which is why the row where both are
  // malformed reports the bool error and not the empty list. The flag must survive the switch to
  // the symbolic op, hence the true in op::SymExpandCopy. In the slice_copy.Tensor row with three
  // integers, start 0 has to arrive as a present 0 and not as nullopt, while the omitted step
  // becomes 1. A missing dim means 0 for the splitting and unbinding copies.
  expect_import_cases(shape_operand_table, {
      {"view_copy keeps -1", call_node("aten::view_copy", {x, arg_ints({2, -1})}),
       imported({0}, {3}, op::ViewCopy{{2, -1}})},
      {"view_copy with a constant product is concrete",
       call_node("aten::view_copy", {x, arg_syms({fx_mul(fx_const(2), fx_const(3))})}),
       imported({0}, {3}, op::ViewCopy{{6}})},
      {"view_copy with a symbolic batch stays symbolic", call_node("aten::view_copy", {x, symbolic_batch}),
       imported({0}, {3}, op::SymViewCopy{{SymExpr::var("s0"), SymExpr::constant(3)}})},
      {"view_copy refuses the empty list", call_node("aten::view_copy", {x, arg_empty_list()}),
       Failed{"incompatible argument type for Vec<SymExpr>, input is EmptyList"}},
      {"expand_copy defaults implicit to false", call_node("aten::expand_copy", {x, arg_ints({4, 3})}),
       imported({0}, {3}, op::ExpandCopy{{4, 3}, false})},
      {"expand_copy never reads a third positional boolean",
       call_node("aten::expand_copy", {x, arg_ints({4, 3}), arg_bool(true)}),
       imported({0}, {3}, op::ExpandCopy{{4, 3}, false})},
      {"expand_copy with symbolic sizes keeps implicit",
       call_node("aten::expand_copy", {x, symbolic_batch}, {{"implicit", arg_bool(true)}}),
       imported({0}, {3}, op::SymExpandCopy{{SymExpr::var("s0"), SymExpr::constant(3)}, true})},
      {"expand_copy reports a bad implicit before a bad size",
       call_node("aten::expand_copy", {x, arg_empty_list()}, {{"implicit", arg_int(1)}}),
       Failed{"incompatible argument type for bool, input is Int(1)"}},
      {"expand_copy without size is refused", call_node("aten::expand_copy", {x}), missing_argument("aten::expand_copy", "'size' (position 1)")},
      {"slice_copy.Tensor with self alone", call_node("aten::slice_copy.Tensor", {x}),
       imported({0}, {3}, op::SliceCopyTensor{0, std::nullopt, std::nullopt, 1})},
      {"slice_copy.Tensor with dim, start and end",
       call_node("aten::slice_copy.Tensor", {x, arg_int(1), arg_int(0), arg_int(4)}),
       imported({0}, {3}, op::SliceCopyTensor{1, 0, 4, 1})},
      {"slice_copy.Tensor refuses a None start",
       call_node("aten::slice_copy.Tensor", {x, arg_int(0), arg_none(), arg_int(4)}),
       Failed{"incompatible argument type for i64, input is None"}},
      {"split_copy.Tensor stops its outputs at the first gap",
       call_node("aten::split_copy.Tensor", {x, arg_int(1)}, {}, "gap"),
       imported({0}, {6}, op::SplitCopyTensor{1, 0})},
      {"split_with_sizes_copy without registered outputs has none",
       call_node("aten::split_with_sizes_copy", {x, arg_ints({1})}, {}, "unregistered"),
       imported({0}, {}, op::SplitWithSizesCopy{{1}, 0})},
      {"unbind_copy.int defaults dim to 0", call_node("aten::unbind_copy.int", {x}),
       imported({0}, {3, 4, 5}, op::UnbindCopyInt{0})},
      {"select_copy.int without index is refused", call_node("aten::select_copy.int", {x, arg_int(0)}),
       missing_argument("aten::select_copy.int", "'index' (position 2)")},
      {"transpose_copy.int keeps -1", call_node("aten::transpose_copy.int", {x, arg_int(0), arg_int(-1)}),
       imported({0}, {3}, op::TransposeCopyInt{0, -1})},
      {"split_copy.Tensor without split_size is refused", call_node("aten::split_copy.Tensor", {x}),
       missing_argument("aten::split_copy.Tensor", "'split_size' (position 1)")},
      {"a one-output copy needs its output", call_node("aten::t_copy", {x}, {}, "unregistered"),
       Failed{"failed to get tensor (PyTorch { node: \"unregistered\", index: 0 })"}},
  });
}

// Shows that None has two meanings in the subtraction ops. For alpha, which has a default, None
// means Int 1; for the other of sub.Scalar, which has none, it counts as a missing argument. A
// positional None also blocks the keyword of the same name, so alpha = 5 behind it is ignored and
// the result is Int 1.
TEST(ShapeImportersTest, ScatterWhereAndSubtractionEdgeCases) {
  // Two rows, the float other of sub.Tensor and the literal other of where.self, both expect their
  // constant at index 8. That holds because the cases get the function that builds the table and
  // not one shared table, where the second constant would land at 9. Tensor operands accept number
  // literals but refuse a boolean, although sub.Scalar takes a boolean as its scalar other. The
  // missing index of select_scatter is reported at position 3, one later than for select.int,
  // because src occupies position 1.
  expect_import_cases(shape_operand_table, {
      {"sub.Tensor with a float other makes a constant input",
       call_node("aten::sub.Tensor", {x, arg_float(1.5)}),
       imported({0, 8}, {3}, op::SubTensor{kInt1})},
      {"sub.Tensor never reads a third positional argument",
       call_node("aten::sub.Tensor", {x, y, arg_int(5)}, {{"alpha", arg_int(2)}}),
       imported({0, 1}, {3}, op::SubTensor{kInt2})},
      {"sub.Tensor with alpha None takes Int 1", call_node("aten::sub.Tensor", {x, y}, {{"alpha", arg_none()}}),
       imported({0, 1}, {3}, op::SubTensor{kInt1})},
      {"sub.Scalar with alpha None takes Int 1",
       call_node("aten::sub.Scalar", {x, arg_int(3)}, {{"alpha", arg_none()}}),
       imported({0}, {3}, op::SubScalar{aten::Scalar::of_int(3), kInt1})},
      {"sub.Scalar: a positional None alpha hides the keyword",
       call_node("aten::sub.Scalar", {x, arg_int(3), arg_none()}, {{"alpha", arg_int(5)}}),
       imported({0}, {3}, op::SubScalar{aten::Scalar::of_int(3), kInt1})},
      {"sub.Scalar with other None is refused", call_node("aten::sub.Scalar", {x, arg_none()}),
       missing_argument("aten::sub.Scalar", "'other' (position 1)")},
      {"sub.Scalar: a positional None other is not replaced by the keyword",
       call_node("aten::sub.Scalar", {x, arg_none()}, {{"other", arg_int(3)}}), missing_argument("aten::sub.Scalar", "'other' (position 1)")},
      {"sub.Scalar refuses a tensor other", call_node("aten::sub.Scalar", {x, y}),
       Failed{"incompatible argument type for Scalar, input is Node(\"y\")"}},
      {"where.self with a literal other", call_node("aten::where.self", {z, x, arg_int(0)}),
       imported({2, 0, 8}, {3}, op::WhereSelf{})},
      {"where.self refuses a boolean operand", call_node("aten::where.self", {z, x, arg_bool(false)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(false) to TensorIndex!"}},
      {"select_scatter without index is refused",
       call_node("aten::select_scatter", {x, y, arg_int(0)}), missing_argument("aten::select_scatter", "'index' (position 3)")},
      {"slice_scatter with self and src alone", call_node("aten::slice_scatter", {x, y}),
       imported({0, 1}, {3}, op::SliceScatter{0, std::nullopt, std::nullopt, 1})},
      {"slice_scatter refuses a None end",
       call_node("aten::slice_scatter", {x, y, arg_int(0), arg_int(1), arg_none()}),
       Failed{"incompatible argument type for i64, input is None"}},
      {"slice_scatter without src is refused", call_node("aten::slice_scatter", {x}), missing_operand("aten::slice_scatter", "'src' (position 1)")},
  });
}

// The table-driven cases show only that a literal became input 8. This test opens that tensor and
// checks its type, shape and bytes, for which it needs a table of its own that it can still read
// after the import.
TEST(ShapeImportersTest, ALiteralSubtrahendBecomesAFloat64Constant) {
  // Not const, because importing a literal operand appends a constant to this table.
  TensorTable table = shape_operand_table();
  // 1.5 has an exact binary form, so the value can be compared for equality at the end, and it is
  // not zero, so a buffer left zeroed would be noticed.
  const fx::Node node = call_node("aten::sub.Tensor", {x, arg_float(1.5)});
  // Stops the test on failure, since index 8 refers to a constant only once the import has created
  // it.
  ASSERT_TRUE(std::holds_alternative<ImportedOp>(import_outcome(node, table)));
  // Taken after the import because the entry does not exist earlier. It refers into the table, so
  // the table must stay alive and should not be added to while the reference is in use.
  const ir_common::TensorLike& constant = table.tensors.get(ir_common::TensorIndex{8});
  // A Python float is a 64-bit double, and the constant keeps that width instead of taking the
  // type of the tensor it is subtracted from.
  EXPECT_EQ(constant.element_type, ir_common::ElementType(ir_common::ElementKind::Float64));
  // The shape records that the value came from a bare number. PyTorch treats such wrapped numbers
  // differently from real zero-dimensional tensors in type promotion, so an ordinary empty shape
  // would lose that information.
  EXPECT_EQ(base::debug_string(constant.shape), "WrappedScalarShape");
  double value = 0;
  // Must stop the test rather than just record a failure: the copy below reads eight bytes and
  // would run past the end of a shorter buffer.
  ASSERT_EQ(constant.buffer.as_bytes().size(), sizeof value);
  // Copying the bytes avoids reading a double through a byte pointer, which could break the
  // alignment and aliasing rules of C++.
  std::memcpy(&value, constant.buffer.as_bytes().data(), sizeof value);
  EXPECT_EQ(value, 1.5);
}

// Pins down a side effect of a failed import: operands are converted in order, and what was added
// to the table before the failure is not rolled back. Code that retries or continues after a
// refusal has to expect leftover constants.
TEST(ShapeImportersTest, AConstantMadeBeforeAMissingOperandStaysInTheTable) {
  TensorTable table = shape_operand_table();
  // The literal 4 stands for self and is turned into a constant first; src is absent, so the
  // failure comes after the table has already grown.
  const fx::Node node = call_node("aten::slice_scatter", {arg_int(4)});
  // Comparing the text checks which operand was reported as well as the failure itself. A refusal
  // of the literal self would give a different message and would make the size check below
  // meaningless.
  EXPECT_EQ(outcome_text(import_outcome(node, table)),
            outcome_text(missing_operand("aten::slice_scatter", "'src' (position 1)")));
  // Eight registered tensors plus the constant made from 4 give nine. A size of 8 would mean that
  // the importer checked for src before converting self, or that it undid its work.
  EXPECT_EQ(table.tensors.size(), 9u);
}

}  // namespace
}  // namespace npu::torch_import
