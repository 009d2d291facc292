// The arms of the variants that keep an input's sizes (dropout, cumulative sums, flips, rolls,
// scatters, sorts), of the reductions over one dim or every axis and of the
// normalisations with their saved statistics.
#include <algorithm>
#include <optional>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"

namespace npu::aten::infer {

namespace {

// Each of the affine weight and bias, when given, has the sizes `want`.
base::Status check_affine(std::string_view op, const Affine& affine, const SizeList& want) {
  const std::pair<std::string_view, const std::optional<ir_common::TensorIndex>*> operands[] = {
      {"weight", &affine.weight}, {"bias", &affine.bias}};
  for (const auto& [name, index] : operands) {
    if (!index->has_value()) continue;
    const SizeList sizes = NPU_TRY(sizes_of_tensor(affine.lookup, **index));
    if (sizes != want) NPU_BAIL(messages::kNormOperandSizes, op, name, base::dbg(sizes), base::dbg(want));
  }
  return {};
}

}  // namespace

base::Result<std::size_t> normalize_dim_wrapping_scalar(std::int64_t dim, std::size_t rank) {
  return normalize_dim(dim, std::max<std::size_t>(rank, 1));
}

base::Result<SizeList> sizes_of_tensor(const ir_common::TensorLookup& lookup,
                                       ir_common::TensorIndex index) {
  const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
  return concrete_sizes(tensor->shape);
}

base::Result<SizeLists> same_sizes(Inputs inputs, std::size_t outputs) {
  NPU_TRY(require_inputs(inputs, 1));
  return SizeLists(outputs, inputs[0]);
}

base::Result<SizeLists> same_sizes_along(std::int64_t dim, Inputs inputs, std::size_t outputs) {
  NPU_TRY(require_inputs(inputs, 1));
  NPU_TRY(normalize_dim_wrapping_scalar(dim, inputs[0].size()));
  return SizeLists(outputs, inputs[0]);
}

base::Result<SizeLists> flip(std::span<const std::int64_t> dims, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  std::vector<std::size_t> axes;
  for (std::int64_t dim : dims) {
    axes.push_back(NPU_TRY(normalize_dim_wrapping_scalar(dim, inputs[0].size())));
  }
  std::sort(axes.begin(), axes.end());
  if (std::adjacent_find(axes.begin(), axes.end()) != axes.end()) {
    NPU_BAIL(messages::kRepeatedDims, "Flip", "dims", base::dbg(dims));
  }
  return SizeLists{inputs[0]};
}

// Without dims the flattened tensor rolls by its one shift.
base::Result<SizeLists> roll(std::span<const std::int64_t> shifts, std::span<const std::int64_t> dims,
                             Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const bool lengths_fit = dims.empty() ? shifts.size() == 1 : shifts.size() == dims.size();
  if (!lengths_fit) NPU_BAIL(messages::kRollLengths, base::dbg(shifts), base::dbg(dims));
  for (std::int64_t dim : dims) NPU_TRY(normalize_dim_wrapping_scalar(dim, inputs[0].size()));
  return SizeLists{inputs[0]};
}

// self, index and (unless `with_src` is false) src; index may not be larger than src on any axis
// nor than self off `dim`. An empty index writes nothing and is not checked.
base::Result<SizeLists> scatter(std::string_view op, std::int64_t dim, bool with_src, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, with_src ? 3 : 2));
  const SizeList& self = inputs[0];
  const SizeList& index = inputs[1];
  const SizeList none;
  const SizeList& src = with_src ? inputs[2] : none;
  const std::size_t axis = NPU_TRY(normalize_dim_wrapping_scalar(dim, self.size()));
  const bool empty_index = std::find(index.begin(), index.end(), 0) != index.end();
  const auto src_text = with_src ? fmt::format("{}", base::dbg(src)) : std::string("none");
  if (empty_index) return SizeLists{self};
  if (index.size() != self.size() || (with_src && src.size() != index.size())) {
    NPU_BAIL(messages::kScatterRank, op, base::dbg(index), base::dbg(self), src_text);
  }
  for (std::size_t d = 0; d < index.size(); ++d) {
    if ((with_src && index[d] > src[d]) || (d != axis && index[d] > self[d])) {
      NPU_BAIL(messages::kScatterIndexTooLarge, op, base::dbg(index), base::dbg(self), src_text, dim);
    }
  }
  return SizeLists{self};
}

base::Result<SizeLists> clamp_tensor(const std::optional<ir_common::TensorIndex>& min,
                                     const std::optional<ir_common::TensorIndex>& max, Inputs inputs,
                                     const ir_common::TensorLookup& lookup) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  for (const auto& bound : {min, max}) {
    if (!bound) continue;
    const SizeList sizes = NPU_TRY(sizes_of_tensor(lookup, *bound));
    out = NPU_TRY(broadcast_pair(out, sizes));
  }
  return SizeLists{std::move(out)};
}

base::Result<SizeLists> reduce_one_dim(std::int64_t dim, bool keepdim, Inputs inputs,
                                       std::size_t outputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  const std::size_t axis = NPU_TRY(normalize_dim_wrapping_scalar(dim, in.size()));
  if (in.empty()) return SizeLists(outputs, SizeList{});
  const std::size_t axes[] = {axis};
  return SizeLists(outputs, NPU_TRY(apply_keepdim(in, axes, keepdim)));
}

// Without a dim the whole tensor reduces: rank 0, or every axis kept as 1.
base::Result<SizeLists> reduce_optional_dim(std::optional<std::int64_t> dim, bool keepdim,
                                            Inputs inputs) {
  if (dim) return reduce_one_dim(*dim, keepdim, inputs, 1);
  NPU_TRY(require_inputs(inputs, 1));
  return SizeLists{keepdim ? SizeList(inputs[0].size(), 1) : SizeList{}};
}

base::Result<SizeLists> reduce_all(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  return SizeLists{SizeList{}};
}

// The output, then the mean and the reciprocal deviation over the normalised tail (kept as 1s).
// The weight and bias scale and shift the normalised tail element by element.
base::Result<SizeLists> layer_norm(std::span<const std::int64_t> normalized_shape,
                                   const Affine& affine, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  const std::size_t k = normalized_shape.size();
  bool fits = k > 0 && k <= in.size();
  for (std::size_t i = 0; fits && i < k; ++i) {
    const std::int64_t want = normalized_shape[i];
    fits = want >= 0 && static_cast<std::uint64_t>(want) == in[in.size() - k + i];
  }
  if (!fits) NPU_BAIL(messages::kLayerNormShape, base::dbg(normalized_shape), base::dbg(in));
  const auto tail = in.end() - static_cast<std::ptrdiff_t>(k);
  NPU_TRY(check_affine("NativeLayerNorm", affine, SizeList(tail, in.end())));
  SizeList stat = in;
  std::fill(stat.end() - static_cast<std::ptrdiff_t>(k), stat.end(), 1);
  return SizeLists{in, stat, stat};
}

// The output, then the mean and the reciprocal deviation per sample and group. The weight and
// bias hold one value per channel.
base::Result<SizeLists> group_norm(const op::NativeGroupNorm& p, const ir_common::TensorLookup& lookup,
                                   Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  std::optional<std::uint64_t> count = 1;
  for (std::uint64_t s : in) count = count ? base::try_mul(*count, s) : std::nullopt;
  std::optional<std::uint64_t> expected;
  if (p.n >= 0 && p.c >= 0 && p.hxw >= 0) {
    const auto nc = base::try_mul(static_cast<std::uint64_t>(p.n), static_cast<std::uint64_t>(p.c));
    if (nc) expected = base::try_mul(*nc, static_cast<std::uint64_t>(p.hxw));
  }
  const bool fits = in.size() >= 2 && expected && count && *expected == *count &&
                    in[0] == static_cast<std::uint64_t>(p.n) &&
                    in[1] == static_cast<std::uint64_t>(p.c);
  if (!fits) NPU_BAIL(messages::kGroupNormSizes, base::dbg(in), p.n, p.c, p.hxw);
  if (p.group <= 0 || p.c % p.group != 0) NPU_BAIL(messages::kGroupNormGroups, p.group, p.c);
  NPU_TRY(check_affine("NativeGroupNorm", {p.weight, p.bias, lookup}, {in[1]}));
  const SizeList stat = {in[0], static_cast<std::uint64_t>(p.group)};
  return SizeLists{in, stat, stat};
}

// input and, with running statistics, the running mean and variance, each of one size per
// channel (axis 1), as are the weight and bias. Training saves the batch statistics per channel;
// evaluation saves none.
base::Result<SizeLists> batch_norm(std::string_view op, bool training, bool running_stats,
                                   const Affine& affine, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, running_stats ? 3 : 1));
  const SizeList& in = inputs[0];
  if (in.size() < 2) NPU_BAIL(messages::kBatchNormRank, op, base::dbg(in));
  const std::uint64_t channels = in[1];
  const SizeList per_channel = {channels};
  if (running_stats) {
    const char* names[] = {"running_mean", "running_var"};
    for (std::size_t i = 1; i < 3; ++i) {
      if (inputs[i] != per_channel) {
        NPU_BAIL(messages::kNormOperandSizes, op, names[i - 1], base::dbg(inputs[i]),
                 base::dbg(per_channel));
      }
    }
  }
  NPU_TRY(check_affine(op, affine, per_channel));
  const SizeList stat = {training ? channels : 0};
  return SizeLists{in, stat, stat};
}

}  // namespace npu::aten::infer
