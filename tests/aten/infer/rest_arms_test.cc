// The output-shape rules of the reductions, normalisations, products, embeddings, axis indexing,
// layout, resampling and padding variants: the cases the torch table draws no row for (refused
// inputs, each an error report naming the attribute and the sizes) and the boundaries of each
// check. Every variant of the catalogue has a concrete rule except the symbolic ones.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "aten/samples.h"
#include "base/debug.h"
#include "tests/aten/infer/infer_fixtures.h"

namespace npu::aten::testing {
namespace {

// Fills scalar attributes, such as the value that ScatterValue writes, on which the expected sizes
// do not depend.
const Scalar kRestOne = Scalar::of_int(1);
// The message for a wrong number of input tensors, the same for each variant that uses it below.
const std::string kCount = "could not convert slice to array";

// Dropout returns two outputs of the input's sizes. For the axis checks a rank-0 input counts as
// rank 1, which is why the message for dim 1 says "out of range 1". Flip's dims {0, -2} on rank 2
// are both axis 0 and are refused as a repeat. Roll accepts a missing dims list only with a single
// shift.
TEST(AtenInferRest, SameSizesAndBroadcasting) {
  // A scatter index may exceed self only along dim, and may not exceed src on any axis. With dim
  // 0, {6, 5} fits self {4, 5}, but {2, 6} does not because 6 > 5 on axis 1. An index without
  // elements, {0}, is accepted even though its rank differs from self's. ClampTensor's bounds are
  // attribute tensors that follow the one input, hence indices 1 and 2, and they broadcast with
  // it: {2, 1}, {3} and {1, 1} give {2, 3}.
  check_infer_cases({
      {op::NativeDropout{0.5, true}, {{2, 3}}, {{2, 3}, {2, 3}}, ""},
      {op::Cumsum{3, std::nullopt}, {{2, 3, 4}}, {}, "index 3 is out of range 3"},
      // A 0-dimensional input takes 0 and -1 as its one axis.
      {op::Cumsum{-1, std::nullopt}, {{}}, {{}}, ""},
      {op::Cumsum{1, std::nullopt}, {{}}, {}, "index 1 is out of range 1"},
      {op::Flip{{0, -2}}, {{2, 3}}, {}, "Flip dims [0, -2] names an axis twice"},
      {op::Roll{{1, 2}, {}}, {{2, 3}}, {},
       "Roll shifts [1, 2] and dims [] should have the same length (one shift without dims)"},
      {op::Roll{{1}, {0, 1}}, {{2, 3}}, {},
       "Roll shifts [1] and dims [0, 1] should have the same length (one shift without dims)"},
      {op::Sort{-3, false}, {{2, 3}}, {}, "index -3 is out of range 2"},
      {op::ScatterSrc{0}, {{4, 5}, {6, 5}, {6, 5}}, {{4, 5}}, ""},
      {op::ScatterSrc{0}, {{4, 5}, {2, 6}, {2, 6}}, {},
       "ScatterSrc index sizes [2, 6] exceed self [4, 5] or src [2, 6] on an axis (dim 0)"},
      {op::ScatterAdd{1}, {{4, 5}, {2, 3}, {1, 3}}, {},
       "ScatterAdd index sizes [2, 3] exceed self [4, 5] or src [1, 3] on an axis (dim 1)"},
      {op::ScatterValue{1, kRestOne}, {{4, 5}, {4}}, {},
       "ScatterValue index sizes [4] should have the rank of self [4, 5] and src none"},
      {op::ScatterValue{1, kRestOne}, {{4, 5}, {0}}, {{4, 5}}, ""},
      {op::ScatterSrc{0}, {{4, 5}, {2, 5}}, {}, kCount},
      {op::FmodTensor{}, {{2, 3}, {4, 3}}, {}, "incompatible shapes: [2, 3],  [4, 3]"},
      {op::ClampTensor{ir_common::TensorIndex{1}, ir_common::TensorIndex{2}}, {{2, 1}}, {{2, 3}}, "",
       {{3}, {1, 1}}},
      {op::ClampTensor{std::nullopt, ir_common::TensorIndex{1}}, {{2, 3}}, {}, "incompatible shapes: [2, 3],  [4]",
       {{4}}},
      {op::ClampTensor{ir_common::TensorIndex{9}, std::nullopt}, {{2, 3}}, {}, "no tensor exists for 9"},
  });
}

// The gradient has the sizes of self; grad_output and the indices must be what the pool gives
// self. PyTorch 1.13 checks neither batch size and writes out of bounds on a larger one.
TEST(AtenInferRest, PoolingGradients) {
  using Lists = std::vector<std::int64_t>;
  // Rows give only what varies; ceiling mode defaults to off and the divisor to absent.
  const auto avg = [](Lists kernel, Lists stride, Lists padding, bool ceil_mode = false,
                      std::optional<std::int64_t> divisor = std::nullopt) {
    return op::AvgPool2dBackward{std::move(kernel), std::move(stride), std::move(padding), ceil_mode, true,
                                 divisor};
  };
  // The padding is fixed at 0 and ceiling mode at off, so the rows vary the kernel, stride and
  // dilation.
  const auto max = [](Lists kernel, Lists stride, Lists dilation) {
    return op::MaxPool2dWithIndicesBackward{std::move(kernel), std::move(stride), {0}, std::move(dilation),
                                            false};
  };
  // This variant needs no attributes: the pooled sizes are read from grad_output itself.
  const op::AdaptiveAvgPool2dBackward adaptive;
  // The inputs are grad_output, then self, then the indices for max pooling. Kernel 2 and stride 2
  // over 6 give (6 - 2) / 2 + 1 = 3, the size grad_output must have. A kernel of 3 with dilation 2
  // spans 5, so 8 gives (8 - 5) / 2 + 1 = 2. A batch size of 0 is accepted, but channel and
  // spatial sizes must not be 0; in a rank-3 self, axis 0 is the channel. The adaptive gradient
  // accepts any non-empty spatial sizes as long as batch and channel agree with self.
  check_infer_cases({
      {avg({2}, {2}, {0}), {{1, 2, 3, 3}, {1, 2, 6, 6}}, {{1, 2, 6, 6}}, ""},
      {avg({2, 2}, {}, {0, 0}), {{2, 3, 3}, {2, 6, 6}}, {{2, 6, 6}}, ""},
      {avg({3}, {2}, {1}, true), {{1, 1, 4, 4}, {1, 1, 7, 7}}, {{1, 1, 7, 7}}, ""},
      {avg({2}, {2}, {0}), {{0, 2, 3, 3}, {0, 2, 6, 6}}, {{0, 2, 6, 6}}, ""},
      {avg({2}, {2}, {0}), {{2, 2, 3, 3}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward grad_output sizes [2, 2, 3, 3] should be [1, 2, 3, 3], the pooled sizes of self [1, 2, 6, 6]"},
      {avg({2}, {2}, {0}), {{1, 2, 3, 4}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward grad_output sizes [1, 2, 3, 4] should be [1, 2, 3, 3], the pooled sizes of self [1, 2, 6, 6]"},
      {avg({2}, {2}, {0}), {{1, 2, 3}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward grad_output sizes [1, 2, 3] should have the rank of self [1, 2, 6, 6]"},
      {avg({2}, {2}, {0}), {{1, 1, 2, 3, 3}, {1, 1, 2, 6, 6}}, {},
       "AvgPool2dBackward self sizes [1, 1, 2, 6, 6] should have 3 or 4 dimensions"},
      {avg({2}, {2}, {0}), {{1, 0, 3, 3}, {1, 0, 6, 6}}, {},
       "AvgPool2dBackward self sizes [1, 0, 6, 6] are empty on axis 1"},
      {avg({2}, {2}, {0}), {{0, 3, 3}, {0, 6, 6}}, {}, "AvgPool2dBackward self sizes [0, 6, 6] are empty on axis 0"},
      {avg({2, 2, 2}, {2}, {0}), {{1, 2, 3, 3}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward kernel_size [2, 2, 2] should have 1 or 2 entries"},
      {avg({2}, {2}, {}), {{1, 2, 3, 3}, {1, 2, 6, 6}}, {}, "AvgPool2dBackward padding [] should have 1 or 2 entries"},
      {avg({0}, {2}, {0}), {{1, 2, 3, 3}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward kernel_size 0 and dilation 1 should be above 0 (spatial axis 0)"},
      {avg({2, 3}, {2}, {0, 2}), {{1, 2, 4, 4}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward padding 2 should be at most half of kernel_size 3 (spatial axis 1)"},
      {avg({2}, {2}, {0}, false, 0), {{1, 2, 3, 3}, {1, 2, 6, 6}}, {},
       "AvgPool2dBackward divisor_override should not be 0"},
      {max({3}, {2}, {2}), {{1, 1, 2, 2}, {1, 1, 8, 8}, {1, 1, 2, 2}}, {{1, 1, 8, 8}}, ""},
      {max({3}, {2}, {2}), {{1, 1, 2, 2}, {1, 1, 8, 8}, {1, 1, 3, 3}}, {},
       "MaxPool2dWithIndicesBackward indices sizes [1, 1, 3, 3] should be [1, 1, 2, 2], the pooled sizes of self [1, 1, 8, 8]"},
      {max({2}, {2}, {1}), {{1, 1, 3, 3}, {1, 1, 6, 6}, {1, 3, 3}}, {},
       "MaxPool2dWithIndicesBackward indices sizes [1, 3, 3] should have the rank of self [1, 1, 6, 6]"},
      {max({2}, {2}, {0}), {{1, 1, 3, 3}, {1, 1, 6, 6}, {1, 1, 3, 3}}, {},
       "MaxPool2dWithIndicesBackward kernel_size 2 and dilation 0 should be above 0 (spatial axis 0)"},
      {max({2}, {2}, {}), {{1, 1, 3, 3}, {1, 1, 6, 6}, {1, 1, 3, 3}}, {},
       "MaxPool2dWithIndicesBackward dilation [] should have 1 or 2 entries"},
      {max({2}, {2}, {1}), {{1, 1, 3, 3}, {1, 1, 6, 6}}, {}, kCount},
      {adaptive, {{2, 3, 5, 5}, {2, 3, 8, 8}}, {{2, 3, 8, 8}}, ""},
      {adaptive, {{3, 5, 5}, {3, 8, 8}}, {{3, 8, 8}}, ""},
      {adaptive, {{3, 3, 5, 5}, {2, 3, 8, 8}}, {},
       "AdaptiveAvgPool2dBackward grad_output sizes [3, 3, 5, 5] should share the batch and channel sizes of self [2, 3, 8, 8]"},
      {adaptive, {{2, 4, 5, 5}, {2, 3, 8, 8}}, {},
       "AdaptiveAvgPool2dBackward grad_output sizes [2, 4, 5, 5] should share the batch and channel sizes of self [2, 3, 8, 8]"},
      {adaptive, {{2, 3, 0, 5}, {2, 3, 8, 8}}, {},
       "AdaptiveAvgPool2dBackward grad_output sizes [2, 3, 0, 5] are empty on axis 2"},
      {adaptive, {{5, 5}, {8, 8}}, {}, "AdaptiveAvgPool2dBackward self sizes [8, 8] should have 3 or 4 dimensions"},
      {adaptive, {{3, 5, 5}, {2, 3, 8, 8}}, {},
       "AdaptiveAvgPool2dBackward grad_output sizes [3, 5, 5] should have the rank of self [2, 3, 8, 8]"},
  });
}

// MaxDim and MinDim give two outputs of equal sizes. An absent dim reduces every axis: Argmax that
// keeps dims turns {2, 3} into {1, 1}, and without keeping them the result is rank 0. Dim 0 is
// valid for a rank-0 input of AnyDim. In VarDim, {0, -2} on rank 2 names axis 0 twice and is
// refused.
TEST(AtenInferRest, Reductions) {
  check_infer_cases({
      {op::MaxDim{-1, false}, {{2, 3, 4}}, {{2, 3}, {2, 3}}, ""},
      {op::MinDim{0, true}, {{2, 3, 4}}, {{1, 3, 4}, {1, 3, 4}}, ""},
      {op::MaxDim{3, false}, {{2, 3, 4}}, {}, "index 3 is out of range 3"},
      {op::AnyDim{0, true}, {{}}, {{}}, ""},
      {op::Argmax{std::nullopt, true}, {{2, 3}}, {{1, 1}}, ""},
      {op::Argmin{std::nullopt, false}, {{2, 3}}, {{}}, ""},
      {op::Argmax{-3, false}, {{2, 3}}, {}, "index -3 is out of range 2"},
      {op::Mean{std::nullopt}, {{2, 3}}, {{}}, ""},
      {op::Any{}, {}, {}, kCount},
      {op::VarDim{std::vector<std::int64_t>{0, -2}, true, false}, {{2, 3}}, {},
       "dim 0 appears multiple times in the list of dims"},
      {op::VarCorrection{std::nullopt, std::nullopt, true}, {{2, 3}}, {{1, 1}}, ""},
  });
}

TEST(AtenInferRest, Normalisations) {
  // Leaves weight and bias absent, so these rows test normalized_shape alone.
  const auto layer = [](std::vector<std::int64_t> shape) {
    return op::NativeLayerNorm{std::move(shape), std::nullopt, std::nullopt, 1e-5};
  };
  // The arguments are the attributes the rule compares with the input: n and c are its first two
  // sizes, hxw the product of the rest, and g the number of groups.
  const auto group = [](std::int64_t n, std::int64_t c, std::int64_t hxw, std::int64_t g) {
    return op::NativeGroupNorm{std::nullopt, std::nullopt, n, c, hxw, g, 1e-5};
  };
  // The layer statistics keep the leading sizes and have 1 for each normalized axis, so {10, 2,
  // 64} gives {10, 2, 1}. The group statistics are {n, group}. Without training, batch
  // normalisation returns empty statistics of size {0}. The row with n 1 and hxw 8 has the right
  // element count, 1 * 6 * 8 = 48 = 2 * 6 * 2 * 2, yet is refused, so the sizes are compared one
  // by one. Group 0 must be caught before it is used as a divisor.
  check_infer_cases({
      {layer({64}), {{10, 2, 64}}, {{10, 2, 64}, {10, 2, 1}, {10, 2, 1}}, ""},
      {layer({32}), {{10, 2, 64}}, {},
       "NativeLayerNorm normalized_shape [32] should be a non-empty tail of the input sizes [10, 2, 64]"},
      {layer({}), {{10}}, {},
       "NativeLayerNorm normalized_shape [] should be a non-empty tail of the input sizes [10]"},
      {layer({1, 10}), {{10}}, {},
       "NativeLayerNorm normalized_shape [1, 10] should be a non-empty tail of the input sizes [10]"},
      {group(2, 6, 4, 3), {{2, 6, 2, 2}}, {{2, 6, 2, 2}, {2, 3}, {2, 3}}, ""},
      {group(2, 6, 4, 4), {{2, 6, 2, 2}}, {}, "NativeGroupNorm group 4 should be positive and divide the channel count c 6"},
      {group(2, 6, 4, 0), {{2, 6, 2, 2}}, {}, "NativeGroupNorm group 0 should be positive and divide the channel count c 6"},
      {group(2, 6, 5, 3), {{2, 6, 2, 2}}, {}, "NativeGroupNorm input sizes [2, 6, 2, 2] do not match n 2, c 6, hxw 5"},
      {group(1, 6, 8, 3), {{2, 6, 2, 2}}, {}, "NativeGroupNorm input sizes [2, 6, 2, 2] do not match n 1, c 6, hxw 8"},
      {op::NativeBatchNormLegit{std::nullopt, std::nullopt, true, 0.1, 1e-5}, {{4, 3, 5}, {3}, {3}},
       {{4, 3, 5}, {3}, {3}}, ""},
      {op::NativeBatchNormLegitNoTraining{std::nullopt, std::nullopt, 0.1, 1e-5}, {{4, 3, 5}, {3}, {3}},
       {{4, 3, 5}, {0}, {0}}, ""},
      {op::NativeBatchNormLegitNoTraining{std::nullopt, std::nullopt, 0.1, 1e-5}, {{4, 3}, {3}, {2}}, {},
       "NativeBatchNormLegitNoTraining running_var sizes [2] should be [3]"},
      {op::NativeBatchNormLegitNoStats{std::nullopt, std::nullopt, true, 0.1, 1e-5}, {{4}}, {},
       "NativeBatchNormLegitNoStats input sizes [4] should have at least 2 dimensions"},
      {op::NativeBatchNormLegitNoStats{std::nullopt, std::nullopt, true, 0.1, 1e-5}, {{4, 3}, {3}, {3}}, {}, kCount},
  });
}

// The weight and bias, held in attributes, scale and shift the normalised elements: PyTorch's
// shapes for them (its CPU batch normalisation reads a short bias out of bounds).
TEST(AtenInferRest, NormalisationWeightsAndBiases) {
  // Attribute tensors are numbered after the inputs. These two indices suit variants with one
  // input; the rows with running statistics have three inputs, so their first attribute tensor is
  // 3.
  const ir_common::TensorIndex first{1};
  const ir_common::TensorIndex second{2};
  // Normalizes over {3, 4}, so a weight or bias must have exactly those two sizes.
  const auto layer = [](std::optional<ir_common::TensorIndex> weight, std::optional<ir_common::TensorIndex> bias) {
    return op::NativeLayerNorm{{3, 4}, weight, bias, 1e-5};
  };
  // Describes an input of n 2, c 6 and hxw 5 in 3 groups; weight and bias then hold one element
  // per channel, {6}.
  const auto group = [](std::optional<ir_common::TensorIndex> weight, std::optional<ir_common::TensorIndex> bias) {
    return op::NativeGroupNorm{weight, bias, 2, 6, 5, 3, 1e-5};
  };
  // Takes no running statistics, so the data tensor is the only input and the channel count comes
  // from its second size.
  const auto batch = [](std::optional<ir_common::TensorIndex> weight, std::optional<ir_common::TensorIndex> bias) {
    return op::NativeBatchNormLegitNoStats{weight, bias, true, 0.1, 1e-5};
  };
  // An equal element count is not enough: {12} is refused for {3, 4}, as are the reordered {4, 3}
  // and the {1, 6} given for {6}. When the weight is right and the bias is not, the message names
  // the bias. Index 9 is beyond the tensors in the map, so the lookup error is passed on
  // unchanged.
  check_infer_cases({
      {layer(first, second), {{2, 3, 4}}, {{2, 3, 4}, {2, 1, 1}, {2, 1, 1}}, "", {{3, 4}, {3, 4}}},
      {layer(first, std::nullopt), {{2, 3, 4}}, {}, "NativeLayerNorm weight sizes [12] should be [3, 4]", {{12}}},
      {layer(std::nullopt, first), {{2, 3, 4}}, {}, "NativeLayerNorm bias sizes [4, 3] should be [3, 4]", {{4, 3}}},
      {group(first, second), {{2, 6, 5}}, {{2, 6, 5}, {2, 3}, {2, 3}}, "", {{6}, {6}}},
      {group(first, second), {{2, 6, 5}}, {}, "NativeGroupNorm bias sizes [1, 6] should be [6]", {{6}, {1, 6}}},
      {group(first, std::nullopt), {{2, 6, 5}}, {}, "NativeGroupNorm weight sizes [5] should be [6]", {{5}}},
      {batch(first, second), {{2, 3, 4}}, {{2, 3, 4}, {3}, {3}}, "", {{3}, {3}}},
      {batch(first, second), {{2, 3, 4}}, {}, "NativeBatchNormLegitNoStats bias sizes [2] should be [3]", {{3}, {2}}},
      {op::NativeBatchNormLegit{ir_common::TensorIndex{3}, std::nullopt, false, 0.1, 1e-5}, {{2, 3, 4}, {3}, {3}}, {},
       "NativeBatchNormLegit weight sizes [1, 3] should be [3]", {{1, 3}}},
      {op::NativeBatchNormLegitNoTraining{std::nullopt, ir_common::TensorIndex{3}, 0.1, 1e-5}, {{2, 3, 4}, {3}, {3}}, {},
       "NativeBatchNormLegitNoTraining bias sizes [4] should be [3]", {{4}}},
      {batch(ir_common::TensorIndex{9}, std::nullopt), {{2, 3, 4}}, {}, "no tensor exists for 9"},
  });
}

TEST(AtenInferRest, ProductsAndDistances) {
  // Both scalars are 1; they scale the terms and play no part in the sizes.
  const op::Addmm addmm{kRestOne, kRestOne};
  const op::Baddbmm baddbmm{kRestOne, kRestOne};
  // Self must broadcast to the product without enlarging it. {10} stretches to {4, 10}, {4} fails
  // because 4 lines up with 10, and {1, 4, 10} fails because it has more axes than the product.
  // Baddbmm's batch sizes must be equal, with no stretching. CdistForward does broadcast its batch
  // sizes: {2, 1} and {5} give {2, 5}, followed by the row counts 3 and 6. The last sizes, the
  // point dimension, must agree.
  check_infer_cases({
      {addmm, {{10}, {4, 512}, {512, 10}}, {{4, 10}}, ""},
      {addmm, {{10}, {4, 512}, {256, 10}}, {},
       "Addmm operands [4, 512] and [256, 10] cannot be multiplied: inner sizes 512 and 256 differ"},
      {addmm, {{4}, {4, 512}, {512, 10}}, {}, "Addmm self sizes [4] do not broadcast to the product sizes [4, 10]"},
      {addmm, {{1, 4, 10}, {4, 512}, {512, 10}}, {},
       "Addmm self sizes [1, 4, 10] do not broadcast to the product sizes [4, 10]"},
      {addmm, {{10}, {512}, {512, 10}}, {}, "Addmm operands [512] and [512, 10] should have rank 2"},
      {baddbmm, {{1}, {2, 3, 4}, {2, 4, 5}}, {{2, 3, 5}}, ""},
      {baddbmm, {{1}, {2, 3, 4}, {3, 4, 5}}, {}, "Baddbmm batch sizes 2 and 3 differ"},
      {baddbmm, {{1}, {2, 3, 4}, {2, 3, 5}}, {},
       "Baddbmm operands [2, 3, 4] and [2, 3, 5] cannot be multiplied: inner sizes 4 and 3 differ"},
      {op::CdistForward{2.0, std::nullopt}, {{2, 1, 3, 4}, {5, 6, 4}}, {{2, 5, 3, 6}}, ""},
      {op::CdistForward{2.0, std::nullopt}, {{3, 4}, {6, 5}}, {},
       "CdistForward x1 [3, 4] and x2 [6, 5] should have at least 2 dimensions and equal last sizes"},
      {op::CdistForward{2.0, std::nullopt}, {{2, 3, 4}, {3, 6, 4}}, {}, "incompatible shapes: [2],  [3]"},
  });
}

// EmbeddingBag returns four outputs: the bags, offset2bag, the bag sizes and the maximum indices.
// Six indices with three offsets make three bags, or two when the last offset only marks the end;
// a single closing offset is allowed, while an empty offsets tensor then holds no bag and is
// refused.
TEST(AtenInferRest, EmbeddingsAndAxisIndexing) {
  // Only the mode and the handling of the last offset vary; there are no per-sample weights, and
  // the padding index is -1.
  const auto bag = [](std::int64_t mode, bool include_last_offset) {
    return op::EmbeddingBag{false, mode, false, std::nullopt, include_last_offset, -1};
  };
  // The weight, indices and offsets take indices 0 to 2, so the per-sample weights are tensor 3,
  // the first attribute tensor of the row.
  const auto weighted_bag = [](std::int64_t mode, std::int64_t padding_idx) {
    return op::EmbeddingBag{false, mode, false, ir_common::TensorIndex{3}, false, padding_idx};
  };
  // A padding index of 2 makes offset2bag as long as the 6 indices, where -1 leaves it empty. A
  // rank-0 index selects one entry, so {4, 5} becomes {4, 1}. SelectInt accepts -5 to 4 on a size
  // of 5. SqueezeDims passes over a named axis whose size is not 1. Unbinding an axis of size 0
  // succeeds with an empty list of outputs, and the limit of 1048576 outputs refuses 2^40 before a
  // list that long is built. Topk needs k between 0 and the axis size.
  check_infer_cases({
      {op::Embedding{-1, false, false}, {{10, 3}, {2, 4}}, {{2, 4, 3}}, ""},
      {op::Embedding{-1, false, false}, {{10}, {2, 4}}, {}, "Embedding weight sizes [10] should have 2 dimensions"},
      {op::EmbeddingDenseBackward{7, -1, false}, {{2, 5, 3}, {2, 5}}, {{7, 3}}, ""},
      {op::EmbeddingDenseBackward{-7, -1, false}, {{2, 5, 3}, {2, 5}}, {},
       "out of range integral type conversion attempted"},
      // Dense float weights sum on the fast path, which fills no offset2bag.
      {bag(0, false), {{10, 3}, {6}, {3}}, {{3, 3}, {0}, {3}, {3}}, ""},
      {bag(2, true), {{10, 3}, {6}, {3}}, {{2, 3}, {6}, {2}, {2, 3}}, ""},
      {bag(2, true), {{10, 3}, {6}, {0}}, {}, "EmbeddingBag offsets [0] hold no bag with include_last_offset"},
      {bag(3, false), {{10, 3}, {6}, {3}}, {}, "EmbeddingBag mode 3 should be 0, 1 or 2"},
      {bag(1, false), {{10, 3}, {2, 3}, {3}}, {}, "EmbeddingBag indices sizes [2, 3] should have 1 dimensions"},
      // One per-sample weight per index, only for sums.
      {weighted_bag(0, -1), {{10, 3}, {6}, {3}}, {{3, 3}, {0}, {3}, {3}}, "", {{6}}},
      {weighted_bag(0, 2), {{10, 3}, {6}, {3}}, {{3, 3}, {6}, {3}, {3}}, "", {{6}}},
      {weighted_bag(0, -1), {{10, 3}, {6}, {3}}, {},
       "EmbeddingBag per_sample_weights sizes [5] should be the sizes of indices [6]", {{5}}},
      {weighted_bag(0, -1), {{10, 3}, {6}, {3}}, {},
       "EmbeddingBag per_sample_weights sizes [2, 3] should be the sizes of indices [6]", {{2, 3}}},
      {weighted_bag(1, -1), {{10, 3}, {6}, {3}}, {},
       "EmbeddingBag per_sample_weights need mode 0 (sum), not mode 1", {{6}}},
      {op::IndexSelect{-1}, {{4, 5}, {}}, {{4, 1}}, ""},
      {op::IndexSelect{0}, {{4, 5}, {2, 2}}, {}, "IndexSelect index sizes [2, 2] should have 0 or 1 dimensions"},
      {op::SelectInt{1, -5}, {{4, 5}}, {{4}}, ""},
      {op::SelectInt{1, 5}, {{4, 5}}, {}, "SelectInt index 5 is out of range for dim 1 of size 5"},
      {op::SelectInt{1, -6}, {{4, 5}}, {}, "SelectInt index -6 is out of range for dim 1 of size 5"},
      {op::SqueezeDims{{0, -1, 1}}, {{1, 3, 1}}, {{3}}, ""},
      {op::SqueezeDims{{3}}, {{1, 3, 1}}, {}, "index 3 is out of range 3"},
      {op::UnbindCopyInt{-1}, {{2, 3}}, {{2}, {2}, {2}}, ""},
      {op::UnbindCopyInt{0}, {{0, 3}}, {}, ""},
      {op::UnbindCopyInt{0}, {{std::uint64_t{1} << 40}}, {}, "UnbindCopyInt dim 0 would give 1099511627776 outputs, more than 1048576"},
      {op::Topk{2, -1, true, true}, {{4, 5}}, {{4, 2}, {4, 2}}, ""},
      {op::Topk{6, -1, true, true}, {{4, 5}}, {}, "Topk k 6 is out of range for dim -1 of size 5"},
      {op::Topk{-1, 0, true, true}, {{4, 5}}, {}, "Topk k -1 is out of range for dim 0 of size 4"},
  });
}

// PyTorch's CPU kernel sums half and single-precision weights on its fast path, which fills no
// offset2bag, only where the weight's rows and the per-sample weights step by one element.
TEST(AtenInferRest, EmbeddingBagTakesTheFastPathOnlyOverUnitInnerStrides) {
  // Makes a tensor with explicit strides, which from_sizes does not take. Strides count elements,
  // so {10, 3} with strides {3, 1} is densely packed and {1, 10} is its transposed layout. The
  // value() call requires strides that from_sizes_strides accepts.
  const auto strided = [](std::vector<std::int64_t> sizes, std::vector<std::int64_t> strides,
                          ir_common::ElementKind kind) {
    return ir_common::TensorLike::from_shape(
        ir_common::TensorShape(ir_common::StridedShape::from_sizes_strides(sizes, strides).value()),
        ir_common::ElementType(kind));
  };
  using ir_common::ElementKind;
  // The last field is the expected length of offset2bag: 0 on the fast path, otherwise 6, one
  // entry per index.
  struct Case {
    const char* what;
    ir_common::TensorLike weight;
    std::optional<ir_common::TensorLike> per_sample_weights;
    std::uint64_t offset2bag;
  };
  // Only the step between neighbouring elements of a row matters. Strides {6, 1} leave gaps
  // between rows yet keep the fast path, while {1, 10} leaves it. A weight with a single column
  // gets no exemption: its inner stride of 10 still counts, although no second element is ever
  // reached. A per-sample stride of 2 is enough to leave the path even with a dense weight.
  const Case cases[] = {
      {"rows apart", strided({10, 3}, {6, 1}, ElementKind::Float32), std::nullopt, 0},
      {"a transposed weight", strided({10, 3}, {1, 10}, ElementKind::Float32), std::nullopt, 6},
      {"a transposed weight of one column", strided({10, 1}, {1, 10}, ElementKind::Float32),
       std::nullopt, 6},
      {"gapped per-sample weights", strided({10, 3}, {3, 1}, ElementKind::Float32),
       strided({6}, {2}, ElementKind::Float32), 6},
      {"dense per-sample weights", strided({10, 3}, {3, 1}, ElementKind::Float32),
       strided({6}, {1}, ElementKind::Float32), 0},
      {"a transposed half-precision weight", strided({10, 3}, {1, 10}, ElementKind::Float16),
       std::nullopt, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The map is filled by hand because infer_from_sizes creates Float32 tensors from sizes alone,
    // and these cases vary strides and element types.
    ir_common::TensorLikeMap map;
    const ir_common::ElementType i64(ElementKind::RawInt64);
    // Elements of a braced list are evaluated left to right, so the weight, the 6 indices and the
    // 3 offsets are pushed in the order in which the operator takes them.
    std::vector<ir_common::TensorIndex> inputs = {
        map.push(c.weight), map.push(ir_common::TensorLike::from_sizes({6}, i64)),
        map.push(ir_common::TensorLike::from_sizes({3}, i64))};
    std::optional<ir_common::TensorIndex> scales;
    // The per-sample weights are an attribute, not an input, so their index goes into the operator
    // and stays out of the inputs list.
    if (c.per_sample_weights) scales = map.push(*c.per_sample_weights);
    // Mode 0 sums, the one mode that takes per-sample weights, and the padding index of -1 keeps
    // the fast path open. The strides and the element type are then what decides.
    const Aten bag(op::EmbeddingBag{false, 0, false, scales, false, -1});
    auto sizes = bag.infer_output_shapes(inputs, map);
    ASSERT_TRUE(sizes.has_value()) << sizes.error().message();
    // offset2bag is the second output; its single size is compared, so an empty one reads as {0}.
    EXPECT_EQ((*sizes)[1], (std::vector<std::uint64_t>{c.offset2bag}));
  }
}

// Covers variants whose sizes come wholly or partly from attributes, where negative entries,
// unequal list lengths and overflow must be refused before a size is formed.
TEST(AtenInferRest, LayoutAndStridedSizes) {
  const TensorOptions options{ScalarType::Float, Device::cpu()};
  // Repeat lines its list up with the last axis and treats missing leading sizes as 1, so {3, 4}
  // repeated {2, 1, 3} gives {2, 3, 12}; fewer repeats than axes are refused. 2^24 * 2^40 is 2^64,
  // one more than the largest unsigned 64-bit value. EmptyStrided and Randperm create tensors and
  // take no input, so passing one to EmptyStrided gives the count message.
  check_infer_cases({
      {op::Repeat{{2, 1, 3}}, {{3, 4}}, {{2, 3, 12}}, ""},
      {op::Repeat{{2}}, {{3, 4}}, {}, "Repeat repeats [2] has fewer entries than the input sizes [3, 4]"},
      {op::Repeat{{2, -1}}, {{3, 4}}, {}, "Repeat repeats ([2, -1]) should not be negative"},
      {op::Repeat{{std::int64_t{1} << 40, std::int64_t{1} << 40}}, {{1 << 24, 1 << 24}}, {},
       "Repeat sizes [16777216, 16777216] times [1099511627776, 1099511627776] do not fit 64 bits"},
      {op::AsStrided{{2, 3}, {3, 1}, std::nullopt}, {{6}}, {{2, 3}}, ""},
      {op::AsStrided{{2, 3}, {1}, std::nullopt}, {{6}}, {}, "AsStrided size [2, 3] and stride [1] should have the same length"},
      {op::EmptyStrided{{2, -3}, {3, 1}, options}, {}, {}, "EmptyStrided size ([2, -3]) should not be negative"},
      {op::EmptyStrided{{2, 3}, {3, 1}, options}, {{6}}, {}, kCount},
      {op::Randperm{5, options}, {}, {{5}}, ""},
      {op::Randperm{-5, options}, {}, {}, "Randperm n (-5) should not be negative"},
  });
}

TEST(AtenInferRest, ResamplingAndPadding) {
  // The remaining three attributes are fixed at ones, zeros and ones, so the blocks slide one step
  // at a time over an unpadded output.
  const auto col2im = [](std::vector<std::int64_t> output_size, std::vector<std::int64_t> kernel) {
    return op::Col2im{std::move(output_size), std::move(kernel), {1, 1}, {0, 0}, {1, 1}};
  };
  // Typed empty optionals for the upsampling rows. Exactly one of the output sizes and the scale
  // factors may be present, so the row with neither is refused.
  const std::optional<std::vector<std::int64_t>> no_sizes;
  const std::optional<std::vector<double>> no_scales;
  // PixelShuffle divides the channels by the squared factor: 8 / 4 = 2. Col2im expects one column
  // per block position, (3 - 2 + 1) * (4 - 2 + 1) = 6, and channels divisible by the kernel area
  // 4. Scaled sizes round down: 5 * 1.5 gives 7 and 7 * 2.3 gives 16, while 5 * 0.1 gives a
  // refused 0. Padding pairs start at the last axis: {1, 2, 0, 3} turns {4, 5} into {7, 8}.
  // Reflection needs each amount below the axis size; replication does not, so 9 + 2 + 9 = 20.
  check_infer_cases({
      {op::PixelShuffle{2}, {{1, 8, 3, 4}}, {{1, 2, 6, 8}}, ""},
      {op::PixelShuffle{3}, {{1, 8, 3, 4}}, {},
       "PixelShuffle upscale_factor 3 should be positive and its square divide the channels of [1, 8, 3, 4]"},
      {op::PixelShuffle{0}, {{1, 8, 3, 4}}, {},
       "PixelShuffle upscale_factor 0 should be positive and its square divide the channels of [1, 8, 3, 4]"},
      {op::GridSampler2d{0, 0, false}, {{2, 3, 8, 8}, {2, 4, 5, 2}}, {{2, 3, 4, 5}}, ""},
      {op::GridSampler2d{0, 0, false}, {{2, 3, 8, 8}, {1, 4, 5, 2}}, {},
       "GridSampler2d input [2, 3, 8, 8] and grid [1, 4, 5, 2] should be [N, C, H, W] and [N, H, W, 2]"},
      {col2im({3, 4}, {2, 2}), {{2, 12, 6}}, {{2, 3, 3, 4}}, ""},
      {col2im({3, 4}, {2, 2}), {{12, 6}}, {{3, 3, 4}}, ""},
      {col2im({3, 4}, {2, 2}), {{2, 12, 7}}, {}, "Col2im input sizes [2, 12, 7] should be [N, C * 4, 6] or [C * 4, 6]"},
      {col2im({3, 4}, {2, 2}), {{2, 10, 6}}, {}, "Col2im input sizes [2, 10, 6] should be [N, C * 4, 6] or [C * 4, 6]"},
      {col2im({3}, {2, 2}), {{2, 12, 6}}, {}, "Col2im output_size [3] should have 2 entries"},
      {op::UpsampleNearest2dVec{std::vector<std::int64_t>{4, 6}, no_scales}, {{1, 2, 3, 3}}, {{1, 2, 4, 6}}, ""},
      {op::UpsampleNearest2dVec{no_sizes, std::vector<double>{1.5, 2.3}}, {{1, 2, 5, 7}}, {{1, 2, 7, 16}}, ""},
      {op::UpsampleBilinear2dVec{no_sizes, false, no_scales}, {{1, 2, 5, 7}}, {},
       "UpsampleBilinear2dVec needs exactly one of output_size None and scale_factors None, of 2 entries"},
      {op::UpsampleNearest2dVec{no_sizes, std::vector<double>{0.1, 1.0}}, {{1, 2, 5, 7}}, {},
       "UpsampleNearest2dVec input sizes [1, 2, 5, 7] give the output sizes [0, 7]: every size should be above 0"},
      {op::UpsampleNearest2dVec{std::vector<std::int64_t>{4, 6}, no_scales}, {{2, 3, 3}}, {},
       "UpsampleNearest2dVec input sizes [2, 3, 3] should have 4 dimensions"},
      {op::ReflectionPad2d{{1, 2, 0, 3}}, {{2, 4, 5}}, {{2, 7, 8}}, ""},
      {op::ReflectionPad1d{{5, 0}}, {{2, 5}}, {}, "ReflectionPad1d padding [5, 0] should be less than the padded sizes of the input [2, 5]"},
      {op::ReflectionPad2d{{1, 2}}, {{2, 4, 5}}, {}, "ReflectionPad2d padding [1, 2] does not fit the input sizes [2, 4, 5]"},
      {op::ReplicationPad2d{{0, 0, -2, -2}}, {{1, 4, 4}}, {}, "ReplicationPad2d padding [0, 0, -2, -2] leaves no element of the input [1, 4, 4]"},
      {op::ReplicationPad3d{{9, 9, 0, 0, 0, 0}}, {{1, 2, 2, 2}}, {{1, 2, 2, 20}}, ""},
  });
}

// The concrete inference has a rule for every variant but the six symbolic ones, whatever the
// attributes: a sample of every variant with one input of three axes reaches its rule.
TEST(AtenInferRest, OnlySymbolicVariantsLackARule) {
  // Listed in the order in which the samples yield them, because the final comparison is between
  // ordered lists.
  const std::vector<std::string_view> symbolic = {"SymExpand", "SymExpandCopy", "SymView",
                                                  "SymViewCopy", "SymArangeStartStep", "SymFull"};
  std::vector<std::string_view> without_rule;
  for (const Aten& aten : aten_samples()) {
    // Many variants refuse this single input for reasons of their own. Such errors still prove
    // that a rule ran, so only messages with the "not yet implemented: " prefix count as a missing
    // rule.
    auto result = infer_from_sizes(aten, {{2, 3, 4}});
    if (!result.has_value() && result.error().message().starts_with("not yet implemented: ")) {
      // Comparing with the last recorded name collapses several samples of one variant into one
      // entry, which works as long as aten_samples() keeps the samples of a variant next to each
      // other.
      if (without_rule.empty() || without_rule.back() != aten.name()) without_rule.push_back(aten.name());
    }
  }
  EXPECT_EQ(without_rule, symbolic);
}

}  // namespace
}  // namespace npu::aten::testing
