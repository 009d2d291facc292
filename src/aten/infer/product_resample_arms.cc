// The arms of the matrix products with an added self, of pairwise distances, and of the
// resampling and padding variants (pixel shuffle, grid sampling, col2im, upsampling, reflection
// and replication padding).
#include <algorithm>
#include <optional>
#include <utility>

#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "aten/infer/window.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"

namespace npu::aten::infer {

namespace {

// self must broadcast to the product's sizes without changing them.
bool stretches_to(const SizeList& self, const SizeList& product) {
  if (self.size() > product.size()) return false;
  for (std::size_t i = 0; i < self.size(); ++i) {
    const std::uint64_t s = self[self.size() - 1 - i];
    if (s != 1 && s != product[product.size() - 1 - i]) return false;
  }
  return true;
}

}  // namespace

// self, mat1 [n, m] and mat2 [m, p]: [n, p].
base::Result<SizeLists> addmm(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 3));
  const SizeList& lhs = inputs[1];
  const SizeList& rhs = inputs[2];
  if (lhs.size() != 2 || rhs.size() != 2) {
    NPU_BAIL(messages::kProductRanks, "Addmm", base::dbg(lhs), base::dbg(rhs), 2);
  }
  if (lhs[1] != rhs[0]) {
    NPU_BAIL(messages::kProductInner, "Addmm", base::dbg(lhs), base::dbg(rhs), lhs[1], rhs[0]);
  }
  SizeList out = {lhs[0], rhs[1]};
  if (!stretches_to(inputs[0], out)) {
    NPU_BAIL(messages::kProductSelf, "Addmm", base::dbg(inputs[0]), base::dbg(out));
  }
  return SizeLists{std::move(out)};
}

// self, batch1 [b, n, m] and batch2 [b, m, p]: [b, n, p].
base::Result<SizeLists> baddbmm(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 3));
  const SizeList& lhs = inputs[1];
  const SizeList& rhs = inputs[2];
  if (lhs.size() != 3 || rhs.size() != 3) {
    NPU_BAIL(messages::kProductRanks, "Baddbmm", base::dbg(lhs), base::dbg(rhs), 3);
  }
  if (lhs[0] != rhs[0]) NPU_BAIL(messages::kProductBatch, "Baddbmm", lhs[0], rhs[0]);
  if (lhs[2] != rhs[1]) {
    NPU_BAIL(messages::kProductInner, "Baddbmm", base::dbg(lhs), base::dbg(rhs), lhs[2], rhs[1]);
  }
  SizeList out = {lhs[0], lhs[1], rhs[2]};
  if (!stretches_to(inputs[0], out)) {
    NPU_BAIL(messages::kProductSelf, "Baddbmm", base::dbg(inputs[0]), base::dbg(out));
  }
  return SizeLists{std::move(out)};
}

// x1 [..., P, M] and x2 [..., R, M]: the broadcast batch axes, then [P, R].
base::Result<SizeLists> cdist(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& x1 = inputs[0];
  const SizeList& x2 = inputs[1];
  if (x1.size() < 2 || x2.size() < 2 || x1.back() != x2.back()) {
    NPU_BAIL(messages::kCdistSizes, base::dbg(x1), base::dbg(x2));
  }
  SizeList out = NPU_TRY(broadcast_pair(SizeList(x1.begin(), x1.end() - 2),
                                        SizeList(x2.begin(), x2.end() - 2)));
  out.push_back(x1[x1.size() - 2]);
  out.push_back(x2[x2.size() - 2]);
  return SizeLists{std::move(out)};
}

// [..., C r², H, W] to [..., C, H r, W r].
base::Result<SizeLists> pixel_shuffle(std::int64_t upscale_factor, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  SizeList out = inputs[0];
  const std::size_t n = out.size();
  std::optional<std::uint64_t> square;
  if (upscale_factor > 0) {
    const auto r = static_cast<std::uint64_t>(upscale_factor);
    square = base::try_mul(r, r);
  }
  if (n < 3 || !square || out[n - 3] % *square != 0) {
    NPU_BAIL(messages::kPixelShuffle, upscale_factor, base::dbg(inputs[0]));
  }
  const auto r = static_cast<std::uint64_t>(upscale_factor);
  out[n - 3] /= *square;
  for (std::size_t axis = n - 2; axis < n; ++axis) {
    const auto size = base::try_mul(out[axis], r);
    if (!size) NPU_BAIL(messages::kSizeOverflow, "PixelShuffle", base::dbg(inputs[0]), upscale_factor);
    out[axis] = *size;
  }
  return SizeLists{std::move(out)};
}

// input [N, C, H, W] and grid [N, H', W', 2]: [N, C, H', W'].
base::Result<SizeLists> grid_sampler_2d(Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 2));
  const SizeList& in = inputs[0];
  const SizeList& grid = inputs[1];
  if (in.size() != 4 || grid.size() != 4 || grid[3] != 2 || grid[0] != in[0]) {
    NPU_BAIL(messages::kGridSampler, base::dbg(in), base::dbg(grid));
  }
  return SizeLists{{in[0], in[1], grid[1], grid[2]}};
}

// [N, C k_h k_w, L] (or without N) to [N, C, output_size], L being the number of kernel
// positions that fit the output.
base::Result<SizeLists> col2im(const op::Col2im& p, Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const std::pair<std::string_view, const std::vector<std::int64_t>*> lists[] = {
      {"output_size", &p.output_size}, {"kernel_size", &p.kernel_size}, {"dilation", &p.dilation},
      {"padding", &p.padding}, {"stride", &p.stride}};
  for (const auto& [name, list] : lists) {
    if (list->size() != 2) NPU_BAIL(messages::kCol2imList, name, base::dbg(*list));
  }
  SizeList out_spatial;
  std::uint64_t kernel_product = 1;
  std::uint64_t blocks = 1;
  for (std::size_t j = 0; j < 2; ++j) {
    const std::uint64_t output = NPU_TRY(to_size(p.output_size[j]));
    const std::uint64_t kernel = NPU_TRY(to_size(p.kernel_size[j]));
    if (kernel == 0) NPU_BAIL(messages::kNegativeWindowEntry, "Col2im", "kernel_size", 0);
    const WindowAxis axis{.j = j, .input = output, .kernel = p.kernel_size[j], .stride = p.stride[j],
                          .padding = p.padding[j], .dilation = p.dilation[j]};
    const std::uint64_t fit = NPU_TRY(conv_output_size(axis));
    const auto product = base::try_mul(kernel_product, kernel);
    const auto both = base::try_mul(blocks, fit);
    if (!product || !both) {
      NPU_BAIL(messages::kSizeOverflow, "Col2im", base::dbg(p.output_size), base::dbg(p.kernel_size));
    }
    kernel_product = *product;
    blocks = *both;
    out_spatial.push_back(output);
  }
  const SizeList& in = inputs[0];
  const std::size_t n = in.size();
  if ((n != 2 && n != 3) || kernel_product == 0 || in[n - 2] % kernel_product != 0 ||
      in[n - 1] != blocks) {
    NPU_BAIL(messages::kCol2imInput, base::dbg(in), kernel_product, blocks, kernel_product, blocks);
  }
  SizeList out(in.begin(), in.end() - 2);
  out.push_back(in[n - 2] / kernel_product);
  out.insert(out.end(), out_spatial.begin(), out_spatial.end());
  return SizeLists{std::move(out)};
}

// [N, C, H, W] to [N, C] and output_size, or the spatial sizes times scale_factors, truncated.
base::Result<SizeLists> upsample_2d(std::string_view op,
                                    const std::optional<std::vector<std::int64_t>>& output_size,
                                    const std::optional<std::vector<double>>& scale_factors,
                                    Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  const bool one_given = output_size.has_value() != scale_factors.has_value() &&
                         (output_size ? output_size->size() : scale_factors->size()) == 2;
  if (!one_given) {
    NPU_BAIL(messages::kUpsampleArgs, op, base::dbg(output_size), base::dbg(scale_factors));
  }
  if (in.size() != 4) NPU_BAIL(messages::kOperandRank, op, "input", base::dbg(in), 4);
  SizeList out = {in[0], in[1]};
  std::vector<std::int64_t> spatial;
  for (std::size_t j = 0; j < 2; ++j) {
    if (output_size) {
      spatial.push_back((*output_size)[j]);
      continue;
    }
    const double scaled = static_cast<double>(in[2 + j]) * (*scale_factors)[j];
    // Beyond 2^62 (or not a number) no tensor could hold the result.
    spatial.push_back(scaled >= 0.0 && scaled < 0x1p62 ? static_cast<std::int64_t>(scaled) : -1);
  }
  const bool positive = in[2] > 0 && in[3] > 0 && spatial[0] > 0 && spatial[1] > 0;
  if (!positive) NPU_BAIL(messages::kUpsampleSizes, op, base::dbg(in), base::dbg(spatial));
  for (std::int64_t s : spatial) out.push_back(static_cast<std::uint64_t>(s));
  return SizeLists{std::move(out)};
}

// The last `spatial` axes of an input of `spatial` + 1 or + 2 axes, each widened by its pair of
// `padding` (the last axis first). Reflection needs each pad below the axis' size.
base::Result<SizeLists> reflect_replicate_pad(std::string_view op, std::size_t spatial,
                                              bool reflection, std::span<const std::int64_t> padding,
                                              Inputs inputs) {
  NPU_TRY(require_inputs(inputs, 1));
  const SizeList& in = inputs[0];
  if (padding.size() != 2 * spatial || (in.size() != spatial + 1 && in.size() != spatial + 2)) {
    NPU_BAIL(messages::kPadLength, op, base::dbg(padding), base::dbg(in));
  }
  SizeList out = in;
  for (std::size_t i = 0; i < spatial; ++i) {
    const std::size_t axis = in.size() - 1 - i;
    const std::int64_t before = padding[2 * i];
    const std::int64_t after = padding[2 * i + 1];
    const auto size = base::try_narrow<std::int64_t>(in[axis]);
    if (!size) NPU_BAIL(messages::kSizeOverflow, op, base::dbg(in), base::dbg(padding));
    if (reflection && (before >= *size || after >= *size)) {
      NPU_BAIL(messages::kReflectionPadTooLarge, op, base::dbg(padding), base::dbg(in));
    }
    const auto widened = base::try_add(*size, before);
    const auto padded = widened ? base::try_add(*widened, after) : std::nullopt;
    if (!padded || *padded < 1) NPU_BAIL(messages::kPadEmptyOutput, op, base::dbg(padding), base::dbg(in));
    out[axis] = static_cast<std::uint64_t>(*padded);
  }
  return SizeLists{std::move(out)};
}

}  // namespace npu::aten::infer
