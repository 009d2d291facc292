// Aten::verify_expand_copy: an ExpandCopy's output must be its input expanded as `size` asks.
// Concrete shapes are compared size by size; when either tensor has a symbolic shape, both are
// compared through their symbolic sizes, new leading axes included, so that no shape kind makes
// the check stop.
#include <cstdint>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "aten/infer/rules.h"
#include "aten/messages.h"
#include "base/check.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::aten {

namespace {

using TensorRefs = std::span<const std::reference_wrapper<const ir_common::TensorLike>>;

// The rank checks shared by both comparisons; `new_axes` is the number of leading axes added.
base::Result<std::size_t> expand_copy_new_axes(std::size_t in_ndim, std::size_t size_dim,
                                               std::size_t out_ndim) {
  // This test comes first because the subtraction below is unsigned: an input of rank 3 against a
  // `size` of length 2 would wrap instead of going negative.
  if (in_ndim > size_dim) return base::make_error(std::string(messages::kExpandCopyDecreasesRank));
  // Once this passes, `size` and the output have the same length, so the callers can index both
  // with `new_axes + i` for each input axis.
  if (size_dim != out_ndim) NPU_BAIL(messages::kExpandCopySizeRank, size_dim, out_ndim);
  return size_dim - in_ndim;
}

// Axes are aligned from the right. Input [3, 1] with size [2, -1, 4] and output [2, 3, 4] gives
// one new axis, where 2 matches 2; then 3 is kept by -1, and 1 stretches to 4.
base::Status check_concrete_expand(std::span<const std::int64_t> size,
                                   const ir_common::TensorShape& input,
                                   const ir_common::TensorShape& output) {
  const auto in = NPU_TRY(infer::concrete_sizes(input));
  const auto out = NPU_TRY(infer::concrete_sizes(output));
  const std::size_t new_axes = NPU_TRY(expand_copy_new_axes(in.size(), size.size(), out.size()));
  for (std::size_t a = 0; a < new_axes; ++a) {
    const auto o = static_cast<std::int64_t>(out[a]);
    // A new axis has no input size to keep, so -1 gets no special treatment here and fails against
    // an output size such as 2.
    if (size[a] != o) NPU_BAIL(messages::kExpandCopyNewAxis, size[a], out[a], size[a], o);
  }
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::uint64_t i_axis = in[i];
    const std::int64_t s_axis = size[new_axes + i];
    const std::uint64_t o_axis = out[new_axes + i];
    // Built before any test because each failure below starts with it; the more specific ones
    // append their reason.
    const std::string axis_text = fmt::format(messages::kExpandCopyAxis, i, i_axis, s_axis, o_axis);
    if (i_axis == 0 || s_axis < -1 || o_axis == 0) return base::make_error(axis_text);
    if (s_axis == -1) {
      if (i_axis != o_axis) {
        return base::make_error(axis_text + fmt::format(messages::kExpandCopyKeptSize, i_axis, o_axis));
      }
      continue;
    }
    // `s_axis` is at least 0 from here on, so an output size above the signed 64-bit maximum turns
    // negative in this cast and cannot match it.
    const auto o_signed = static_cast<std::int64_t>(o_axis);
    if (s_axis != o_signed) {
      return base::make_error(axis_text +
                              fmt::format(messages::kExpandCopyRequestedSize, s_axis, o_signed));
    }
    // The requested size already equals the output size here, so what remains is the input: only a
    // size of 1 may stretch, and 3 to 6 is refused.
    if (i_axis != 1 && i_axis != static_cast<std::uint64_t>(s_axis)) {
      return base::make_error(axis_text);
    }
  }
  return {};
}

// A size that is not a constant gives false, so a variable passes this test and is judged by the
// later comparisons.
bool is_const_at_most_zero(const ir_common::SymExpr& e) {
  const ir_common::SymConst* c = e.get_const();
  return c != nullptr && c->value <= 0;
}

// A variable never equals a constant: an input size that is not the constant 1 must be the
// output's own expression to pass.
base::Status check_symbolic_expand(std::span<const std::int64_t> size,
                                   const ir_common::TensorShape& input,
                                   const ir_common::TensorShape& output) {
  const auto in = NPU_TRY(ir_common::to_sym_sizes(input));
  const auto out = NPU_TRY(ir_common::to_sym_sizes(output));
  const std::size_t new_axes = NPU_TRY(expand_copy_new_axes(in.size(), size.size(), out.size()));
  for (std::size_t a = 0; a < new_axes; ++a) {
    const ir_common::SymConst* o = out[a].get_const();
    // A new axis must be a constant in the output, since `size` holds plain integers that a
    // variable cannot be matched with.
    if (o == nullptr || o->value != size[a]) {
      const std::string o_text = out[a].to_string();
      NPU_BAIL(messages::kExpandCopyNewAxis, size[a], o_text, size[a], o_text);
    }
  }
  const auto one = ir_common::SymExpr::constant(1);
  for (std::size_t i = 0; i < in.size(); ++i) {
    const ir_common::SymExpr& i_sym = in[i];
    const std::int64_t s_axis = size[new_axes + i];
    const ir_common::SymExpr& o_sym = out[new_axes + i];
    const std::string axis_text =
        fmt::format(messages::kExpandCopyAxis, i, i_sym.to_string(), s_axis, o_sym.to_string());
    if (is_const_at_most_zero(i_sym) || is_const_at_most_zero(o_sym) || s_axis < -1) {
      return base::make_error(axis_text);
    }
    if (s_axis == -1) {
      // Expressions are compared rather than values, so a variable axis N passes with -1 when the
      // output has N too.
      if (i_sym != o_sym) {
        return base::make_error(axis_text + fmt::format(messages::kExpandCopyKeptSize,
                                                        base::dbg(i_sym), base::dbg(o_sym)));
      }
      continue;
    }
    // An explicit size needs a constant output size; when `as_const` fails, its own error is
    // returned without `axis_text`.
    const std::int64_t o_const = NPU_TRY(o_sym.as_const());
    if (s_axis != o_const) {
      return base::make_error(axis_text +
                              fmt::format(messages::kExpandCopyRequestedSymSize, s_axis, o_const));
    }
    // `o_sym` is the requested constant by now. With size 4 and output 4, an input of 1 or 4
    // passes, while a variable N fails even if it could be 4 at run time.
    if (i_sym != one && i_sym != o_sym) return base::make_error(axis_text);
  }
  return {};
}

}  // namespace

base::Status Aten::verify_expand_copy(TensorRefs inputs, TensorRefs outputs) const {
  const auto* expand = get_if<op::ExpandCopy>();
  // Any other operator passes untouched, so the call is valid whatever kind this holds.
  if (expand == nullptr) return {};
  if (inputs.size() != 1) return base::make_error(std::string(messages::kExpandCopyInputs));
  if (outputs.size() != 1) return base::make_error(std::string(messages::kExpandCopyOutputs));
  const ir_common::TensorLike& input = inputs[0];
  const ir_common::TensorLike& output = outputs[0];
  if (input.element_type != output.element_type) {
    NPU_BAIL(messages::kExpandCopyElementType, base::dbg(input.element_type),
             base::dbg(output.element_type));
  }
  // One symbolic shape is enough to send both through the symbolic comparison, as the concrete one
  // needs plain integers from each side.
  const bool symbolic = input.shape.get_if<ir_common::DynamicStridedShape>() != nullptr ||
                        output.shape.get_if<ir_common::DynamicStridedShape>() != nullptr;
  return symbolic ? check_symbolic_expand(expand->size, input.shape, output.shape)
                  : check_concrete_expand(expand->size, input.shape, output.shape);
}

}  // namespace npu::aten
