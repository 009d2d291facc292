// The symbolic arms of the creation variants and of the view and layout variants with integer
// attributes. Unlike the concrete rules, a negative entry of a size attribute passes as a negative
// constant (the structural comparison catches a wrong one), and a short permutation keeps the
// input's sizes where it does not reach.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "aten/infer/sym_arms.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "utils/index_in_range.h"

namespace npu::aten::infer {

namespace {

// The product of signed entries with wrap-around, each -1 counting as 1 when `skip_minus_one`.
std::int64_t wrapping_product(std::span<const std::int64_t> size, bool skip_minus_one) {
  // Multiplication is done unsigned because signed overflow is undefined behaviour, while unsigned
  // arithmetic wraps. An empty list gives 1. The entries 2, -1, 3 give 6 when -1 is skipped and -6
  // when it is not.
  std::uint64_t product = 1;
  for (std::int64_t s : size) {
    if (!(skip_minus_one && s == -1)) product *= static_cast<std::uint64_t>(s);
  }
  return static_cast<std::int64_t>(product);
}

// The exact quotient standing for a view's -1, or the error naming both operands.
base::Result<SymExpr> inferred_view_size(const SymExpr& elements, const SymExpr& known,
                                         auto size_text) {
  // Zero is refused before the division: with a known product of 0 no single quotient could stand
  // for the -1. size_text is a callable, so the text of the size list is built only when this
  // error is raised.
  if (const auto* c = known.get_const(); c != nullptr && c->value == 0) {
    NPU_BAIL(messages::kViewZeroKnownProduct, size_text());
  }
  auto quotient = NPU_TRY(SymExpr::div(elements, known));
  // Two kinds of failure are kept apart: NPU_TRY passes on an error from the division itself,
  // while an empty quotient means that the operands do not divide exactly, as with 12 by 5.
  if (!quotient) NPU_BAIL(messages::kCannotExactDiv, base::dbg(elements), base::dbg(known));
  return std::move(*quotient);
}

}  // namespace

base::Result<SymSizeLists> sym_sizes_from_attribute(const Aten& aten,
                                                    std::span<const std::int64_t> size,
                                                    SymInputs inputs) {
  // The operator is needed only for this message; the result depends on size alone.
  if (!inputs.empty()) NPU_BAIL(messages::kInputsMustBeEmpty, base::dbg(aten));
  SymSizeList out;
  out.reserve(size.size());
  for (std::int64_t s : size) out.push_back(SymExpr::constant(s));
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_rank_zero(SymInputs inputs) {
  if (!inputs.empty()) return base::make_error(std::string(messages::kScalarTensorInputs));
  // The outer list holds one empty list, meaning one output with no axes. An empty outer list
  // would mean no outputs at all.
  return SymSizeLists{SymSizeList{}};
}

base::Result<SymSizeLists> sym_arange_length(const Scalar& start, const Scalar& end,
                                             const Scalar& step) {
  // The bounds and step are plain scalars, so the concrete rule computes the length and only its
  // result is turned into constants. An error from either stage is passed up.
  return to_const_size_lists(NPU_TRY(arange_length(start, end, step)));
}

base::Result<SymSizeLists> sym_expand(std::span<const std::int64_t> size, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  // This check also protects the subtraction below, which is unsigned and would wrap if size were
  // the shorter list.
  if (size.size() < x.size()) {
    NPU_BAIL(messages::kExpandTooShort, base::dbg(size), size.size(), x.size());
  }
  const std::size_t leading = size.size() - x.size();
  SymSizeList out;
  out.reserve(size.size());
  for (std::size_t i = 0; i < size.size(); ++i) {
    // The input is aligned with the end of size, and -1 copies the input size at the aligned
    // position. For input s, 4 and size 2, -1, 4, leading is 1 and the result is 2, s, 4. The test
    // i >= leading must come first, as a new leading axis has no input size to copy and i -
    // leading would wrap.
    out.push_back(i >= leading && size[i] == -1 ? x[i - leading] : SymExpr::constant(size[i]));
  }
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_view(std::span<const std::int64_t> size, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  // The element count is the invariant of a view. For input 2, 6 and size 3, -1, elements is 12,
  // known is 3, and the -1 becomes 4.
  const SymExpr elements = ir_common::fold_sym_exprs(ir_common::SymOp::Mul, inputs[0]);
  const auto minus_ones = std::count(size.begin(), size.end(), std::int64_t{-1});
  if (minus_ones > 1) return base::make_error(std::string(messages::kViewManyMinusOne));
  if (minus_ones == 0) {
    const SymExpr product = SymExpr::constant(wrapping_product(size, false));
    // The product is a constant here, so an input whose element count stays symbolic does not
    // match it: input s, 4 with size 2, 4 is refused, even though s could be 2 at run time. Such
    // an input needs a -1 in size.
    if (product != elements) {
      NPU_BAIL(messages::kSymIntViewElementCount, base::dbg(elements), base::dbg(product));
    }
  }
  const SymExpr known = SymExpr::constant(wrapping_product(size, true));
  SymSizeList out;
  out.reserve(size.size());
  for (std::int64_t s : size) {
    if (s == -1) {
      // At most one entry gets here, since more than one -1 has already been refused. The lambda
      // delays formatting size until an error needs it.
      out.push_back(NPU_TRY(inferred_view_size(elements, known, [&] { return base::dbg(size); })));
    } else {
      out.push_back(SymExpr::constant(s));
    }
  }
  return SymSizeLists{std::move(out)};
}

// Axis numbers are unsigned (no counting from the end); positions dims does not reach keep the
// input's own size.
base::Result<SymSizeLists> sym_permute(std::span<const std::int64_t> dims, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  // Reads come from x and writes go to out, because writing in place would overwrite sizes that
  // later entries still need. For input a, b, c the dims 2, 0, 1 give c, a, b.
  SymSizeList out = x;
  for (std::size_t j = 0; j < dims.size(); ++j) {
    const std::int64_t d = dims[j];
    // The sign is tested before the cast, so a negative axis is caught as such and not as a huge
    // unsigned value.
    if (d < 0 || static_cast<std::uint64_t>(d) >= x.size()) {
      NPU_BAIL(messages::kPermuteAxis, base::dbg(dims), j, d, x.size());
    }
    // The axis value is checked before the position, which decides the message. On a rank 2 input,
    // dims 0, 1, 2 report the axis 2, while dims 0, 1, 0 report that the list is too long.
    if (j >= x.size()) NPU_BAIL(messages::kPermuteTooLong, base::dbg(dims), dims.size(), x.size());
    out[j] = x[static_cast<std::size_t>(d)];
  }
  return SymSizeLists{std::move(out)};
}

// Only an axis of the constant 1 goes: a symbol might stand for any size.
base::Result<SymSizeLists> sym_squeeze_dim(std::int64_t dim, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  SymSizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  // An axis of any other size is no error: the sizes are returned unchanged, with the same rank.
  if (out[axis] == SymExpr::constant(1)) out.erase(out.begin() + static_cast<std::ptrdiff_t>(axis));
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_unsqueeze(std::int64_t dim, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  SymSizeList out = inputs[0];
  // The dim is resolved against the new rank, one more than the input's, so that an axis can be
  // added after the last one. For sizes 3, 4 the dim -1 becomes axis 2 and gives 3, 4, 1.
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size() + 1));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(axis), SymExpr::constant(1));
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_matrix_transpose(SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  SymSizeList out = inputs[0];
  // Within these ranks, reversing is the whole transpose: one axis stays as it is and two change
  // places. Rank 0 is refused along with rank 3 and above.
  if (out.size() != 1 && out.size() != 2) return base::make_error(std::string(messages::kTCopyRank));
  std::reverse(out.begin(), out.end());
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_swap_axes(std::int64_t dim0, std::int64_t dim1, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  SymSizeList out = inputs[0];
  // Both dims are resolved before anything moves, so an error leaves no half-done swap. Equal axes
  // leave the sizes as they were.
  const std::size_t a = NPU_TRY(normalize_dim(dim0, out.size()));
  const std::size_t b = NPU_TRY(normalize_dim(dim1, out.size()));
  std::swap(out[a], out[b]);
  return SymSizeLists{std::move(out)};
}

// The whole-range slice the tracer emits for `x[:]` keeps any sizes untouched; any other slice
// needs the sliced axis as a number.
base::Result<SymSizeLists> sym_slice(const Aten& aten, std::string_view op, std::int64_t dim,
                                     std::optional<std::int64_t> start,
                                     std::optional<std::int64_t> end, std::int64_t step,
                                     SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  // This shortcut comes before dim is resolved, so dim is not checked on this path. An absent
  // start or end does not compare equal to these values, so such a slice takes the longer path and
  // needs a constant axis size.
  if (start == 0 && end == std::numeric_limits<std::int64_t>::max() && step == 1) {
    return SymSizeLists{x};
  }
  const std::size_t axis = NPU_TRY(normalize_dim(dim, x.size()));
  const auto length = x[axis].as_const();
  if (!length) NPU_BAIL(messages::kSliceSymbolicAxis, base::dbg(x), base::dbg(aten));
  // A negative step fails in to_size with the narrowing message; zero passes it and has to be
  // caught separately, before it becomes a divisor.
  const std::uint64_t stride = NPU_TRY(to_size(step));
  if (stride == 0) NPU_BAIL(messages::kSliceZeroStep, op);
  // A constant size can be negative, because the arms that take a size attribute let negative
  // entries through.
  if (*length < 0) NPU_BAIL(messages::kSliceNegativeAxisSize, axis, *length);
  const auto [first, last] = utils::align::normalize_slice_range(start, end, *length);
  // The count is the range divided by the step, rounded up: first 2, last 9 and step 3 give 7 / 3,
  // so 3 elements, at 2, 5 and 8. The unsigned cast relies on last not being below first.
  const std::uint64_t count = base::div_ceil(static_cast<std::uint64_t>(last - first), stride);
  SymSizeList out = x;
  out[axis] = SymExpr::constant(static_cast<std::int64_t>(count));
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_drop_axis(std::int64_t dim, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  SymSizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  // The axis goes whatever its size, symbolic or not, unlike in sym_squeeze_dim.
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(axis));
  return SymSizeLists{std::move(out)};
}

// ---- The symbolic variants ----

base::Result<SymSizeLists> sym_expand_exprs(std::span<const SymExpr> size, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymSizeList& x = inputs[0];
  if (size.size() < x.size()) {
    NPU_BAIL(messages::kExpandTooShort, base::dbg(size), size.size(), x.size());
  }
  const std::size_t leading = size.size() - x.size();
  const SymExpr minus_one = SymExpr::constant(-1);
  SymSizeList out;
  out.reserve(size.size());
  for (std::size_t i = 0; i < size.size(); ++i) {
    // The alignment is that of sym_expand, but -1 is recognised by structural equality with the
    // constant. A symbol in size is therefore kept as a symbol and never read as a request to copy
    // the input size.
    out.push_back(i >= leading && size[i] == minus_one ? x[i - leading] : size[i]);
  }
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_view_exprs(std::span<const SymExpr> size, SymInputs inputs) {
  NPU_TRY(require_sym_inputs(inputs, 1));
  const SymExpr elements = ir_common::fold_sym_exprs(ir_common::SymOp::Mul, inputs[0]);
  const std::size_t minus_ones = ir_common::count_minus_one(size);
  if (minus_ones > 1) return base::make_error(std::string(messages::kViewManyMinusOne));
  if (minus_ones == 0) {
    const SymExpr product = ir_common::fold_sym_exprs(ir_common::SymOp::Mul, size);
    // Unlike in sym_view, both sides may be symbolic, so a symbolic input can pass without a -1,
    // provided the two folded products have the same structure.
    if (product != elements) {
      NPU_BAIL(messages::kSymViewElementCount, base::dbg(elements), base::dbg(product));
    }
  }
  // The known product leaves out the -1 and is the divisor for it: input 2, 6 with size 4, -1 has
  // 12 elements and a known product of 4, so the result is 4, 3.
  const SymExpr known = ir_common::known_size_product(size);
  const SymExpr minus_one = SymExpr::constant(-1);
  SymSizeList out;
  out.reserve(size.size());
  for (const SymExpr& s : size) {
    if (s == minus_one) {
      out.push_back(NPU_TRY(inferred_view_size(elements, known, [&] { return base::dbg(size); })));
    } else {
      out.push_back(s);
    }
  }
  return SymSizeLists{std::move(out)};
}

base::Result<SymSizeLists> sym_full(const Aten& aten, std::span<const SymExpr> size,
                                    SymInputs inputs) {
  if (!inputs.empty()) NPU_BAIL(messages::kInputsMustBeEmpty, base::dbg(aten));
  // The entries are copied into an owned list as they stand; -1 has no special meaning here, as
  // there is no input to take a size from.
  return SymSizeLists{SymSizeList(size.begin(), size.end())};
}

// (end - start) / step: rounded up for constants; a symbolic length must divide out.
base::Result<SymSizeLists> sym_arange(const SymExpr& start, const SymExpr& end,
                                      const SymExpr& step) {
  // The result is one output with one axis. For start 1, end 8 and step 3 the length is 7 / 3
  // rounded up, which is 3.
  return SymSizeLists{{NPU_TRY(SymExpr::div_ceil(SymExpr::sub(end, start), step))}};
}

}  // namespace npu::aten::infer
