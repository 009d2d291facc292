// The arms of the creation variants (arange, sizes from an attribute, scalars) and of the view
// and layout variants (expand, view, permute, squeezes, transposes, slice, select).
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/int_math.h"
#include "base/panic.h"
#include "utils/index_in_range.h"

namespace npu::aten::infer {

namespace {

const std::int64_t* int_value(const Scalar& scalar) {
  const auto* value = std::get_if<scalar::Int>(&scalar.value);
  return value != nullptr ? &value->value : nullptr;
}

// |value| as an unsigned number, the smallest signed value included.
std::uint64_t magnitude(std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  return value < 0 ? 0 - bits : bits;
}

}  // namespace

base::Result<SizeLists> arange_length(const Scalar& start, const Scalar& end, const Scalar& step) {
  const std::int64_t* first = int_value(start);
  if (first == nullptr) return base::make_error(std::string(messages::kStartNotInt));
  const std::int64_t* last = int_value(end);
  if (last == nullptr) return base::make_error(std::string(messages::kEndNotInt));
  const std::int64_t* stride = int_value(step);
  if (stride == nullptr) return base::make_error(std::string(messages::kStepNotInt));
  if (*stride == 0) return base::make_error(std::string(messages::kArangeZeroStep));
  // As PyTorch: an end behind the start for the step's direction is refused, not wrapped.
  if ((*stride > 0 && *last < *first) || (*stride < 0 && *last > *first)) {
    NPU_BAIL(messages::kArangeBoundsAgainstStep, *first, *last, *stride);
  }
  // The distance is exact in unsigned arithmetic: it is at most 2^64 - 1.
  const std::uint64_t distance = *stride > 0
                                     ? static_cast<std::uint64_t>(*last) - static_cast<std::uint64_t>(*first)
                                     : static_cast<std::uint64_t>(*first) - static_cast<std::uint64_t>(*last);
  return SizeLists{{base::div_ceil(distance, magnitude(*stride))}};
}

base::Result<SizeLists> sizes_from_attribute(const Aten& aten, std::span<const std::int64_t> size,
                                             Inputs inputs) {
  if (!inputs.empty()) NPU_BAIL(messages::kInputsMustBeEmpty, base::dbg(aten));
  auto sizes = collect_tensor_indices(size);
  if (!sizes) return base::make_error(std::string(base::panic_text::kNarrowing));
  return SizeLists{std::move(*sizes)};
}

base::Result<SizeLists> rank_zero(Inputs inputs) {
  if (!inputs.empty()) return base::make_error(std::string(messages::kScalarTensorInputs));
  return SizeLists{SizeList{}};
}

// The leading entries are new axes; the paired ones keep the input's size for -1. A requested
// size is not compared with the input's: verification of the copy twin does that.
base::Result<SizeLists> expand(std::span<const std::int64_t> size, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  if (size.size() < x.size()) {
    NPU_BAIL(messages::kExpandTooShort, base::dbg(size), size.size(), x.size());
  }
  const std::size_t leading = size.size() - x.size();
  SizeList out;
  out.reserve(size.size());
  for (std::size_t i = 0; i < size.size(); ++i) {
    if (i >= leading && size[i] == -1) {
      out.push_back(x[i - leading]);
    } else {
      out.push_back(NPU_TRY(to_size(size[i])));
    }
  }
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> view(std::span<const std::int64_t> size, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  std::uint64_t elements = 1;
  for (std::uint64_t s : x) {
    const auto product = base::try_mul(elements, s);
    if (!product) NPU_BAIL(messages::kElementCountOverflow, base::dbg(x));
    elements = *product;
  }
  const auto minus_ones = std::count(size.begin(), size.end(), std::int64_t{-1});
  if (minus_ones > 1) return base::make_error(std::string(messages::kViewManyMinusOne));
  // The product of the entries, a -1 counting as 1. Without a -1 it is the full product, which
  // is compared as an unsigned number, so two negative entries can still pass this check and
  // fail as sizes below.
  std::int64_t known = 1;
  for (std::int64_t s : size) {
    const auto product = base::try_mul(known, s == -1 ? std::int64_t{1} : s);
    if (!product) NPU_BAIL(messages::kViewProductOverflow, base::dbg(size));
    known = *product;
  }
  const auto known_unsigned = static_cast<std::uint64_t>(known);
  if (minus_ones == 0 && known_unsigned != elements) {
    NPU_BAIL(messages::kViewElementCount, elements, known_unsigned);
  }
  SizeList out;
  out.reserve(size.size());
  for (std::int64_t s : size) {
    if (s == -1) {
      if (known_unsigned == 0) NPU_BAIL(messages::kViewZeroKnownProduct, base::dbg(size));
      if (elements % known_unsigned != 0) {
        NPU_BAIL(messages::kViewIndivisible, base::dbg(size), elements, known_unsigned);
      }
      out.push_back(elements / known_unsigned);
    } else {
      out.push_back(NPU_TRY(to_size(s)));
    }
  }
  return SizeLists{std::move(out)};
}

// Axis numbers are taken as given (no counting from the end); a position that dims does not
// reach keeps the size 0, and a repeated axis is copied at each position.
base::Result<SizeLists> permute(std::span<const std::int64_t> dims, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& x = inputs[0];
  SizeList out(x.size(), 0);
  for (std::size_t j = 0; j < dims.size(); ++j) {
    const std::int64_t d = dims[j];
    if (j >= x.size()) NPU_BAIL(messages::kPermuteTooLong, base::dbg(dims), dims.size(), x.size());
    if (d < 0 || static_cast<std::uint64_t>(d) >= x.size()) {
      NPU_BAIL(messages::kPermuteAxis, base::dbg(dims), j, d, x.size());
    }
    out[j] = x[static_cast<std::size_t>(d)];
  }
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> squeeze_dim(std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  if (out[axis] == 1) out.erase(out.begin() + static_cast<std::ptrdiff_t>(axis));
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> unsqueeze(std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size() + 1));
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(axis), 1);
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> matrix_transpose(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  if (out.size() != 1 && out.size() != 2) return base::make_error(std::string(messages::kTCopyRank));
  std::reverse(out.begin(), out.end());
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> swap_axes(std::int64_t dim0, std::int64_t dim1, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t a = NPU_TRY(normalize_dim(dim0, out.size()));
  const std::size_t b = NPU_TRY(normalize_dim(dim1, out.size()));
  std::swap(out[a], out[b]);
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> slice(std::string_view op, std::int64_t dim, std::optional<std::int64_t> start,
                              std::optional<std::int64_t> end, std::int64_t step, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  const std::uint64_t stride = NPU_TRY(to_size(step));
  if (stride == 0) NPU_BAIL(messages::kSliceZeroStep, op);
  const auto len = base::try_narrow<std::int64_t>(out[axis]);
  if (!len) return base::make_error(std::string(base::panic_text::kNarrowing));
  const auto [first, last] = utils::align::normalize_slice_range(start, end, *len);
  out[axis] = base::div_ceil(static_cast<std::uint64_t>(last - first), stride);
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> drop_axis(std::int64_t dim, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim(dim, out.size()));
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(axis));
  return SizeLists{std::move(out)};
}

}  // namespace npu::aten::infer
