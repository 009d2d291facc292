// Aten::infer_output_shapes: the frame (input lookup, concrete sizes, dispatch on the variant)
// over the arms of arms.h. Variants without an arm are reported, not stopped on: operators come
// from traced graphs and stored containers, and verification turns the report into its own.
#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "aten/infer/arms.h"
#include "aten/infer/messages.h"
#include "aten/infer/size_keeping_cases.h"
#include "base/check.h"
#include "base/debug.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::aten {

namespace {

using infer::Inputs;
using infer::SizeLists;

// Dims of a reduction: always present (Amax, Amin) or optional; absent or empty, every axis.
const std::vector<std::int64_t>* dims_of(const std::vector<std::int64_t>& dims) { return &dims; }
// Null stands for an absent list, while a present but empty list is passed on as it is. The
// pointer leads into the operator's own attribute, so it is valid only as long as that operator
// is.
const std::vector<std::int64_t>* dims_of(const std::optional<std::vector<std::int64_t>>& dims) {
  return dims ? &*dims : nullptr;
}

// Serves operator structs that have dim and keepdim; the type of p.dim picks the dims_of overload,
// so required and optional lists share this one path.
template <class P>
base::Result<SizeLists> reduction(const P& p, Inputs inputs, std::size_t outputs = 1) {
  return infer::reduce_dims(inputs, dims_of(p.dim), p.keepdim, outputs);
}

// The counterpart of reduction for operators that name a single axis. MaxDim and MinDim ask for
// two outputs, values and indices.
template <class P>
base::Result<SizeLists> one_dim(const P& p, Inputs inputs, std::size_t outputs = 1) {
  return infer::reduce_one_dim(p.dim, p.keepdim, inputs, outputs);
}

// The window's spans view the lists inside p without copying them, so p must outlive the window.
// Fields not named here keep their defaults: no dilation list and one output.
template <class P>
infer::PoolWindow avg_window(const P& p, std::string_view op, std::size_t spatial) {
  return {.op = op,
          .spatial = spatial,
          .kernel_size = p.kernel_size,
          .stride = p.stride,
          .padding = p.padding,
          .ceil_mode = p.ceil_mode};
}

// The same window dilated, giving values and indices.
template <class P>
infer::PoolWindow max_window(const P& p, std::string_view op, std::size_t spatial) {
  infer::PoolWindow window = avg_window(p, op, spatial);
  // A non-null dilation list does more than set the spacing: windowed_pool_backward takes it as
  // the sign of max pooling and then expects the indices as a further input.
  window.dilation = &p.dilation;
  window.outputs = 2;
  return window;
}

// The result holds references to the two optionals in p and to lookup, not copies, so it must not
// outlive either of them.
template <class P>
infer::Affine affine(const P& p, const ir_common::TensorLookup& lookup) {
  return {p.weight, p.bias, lookup};
}

// Unpacks the attributes for the arm of the same name. Unqualified slice calls in dispatch land
// here; the qualified call below reaches the arm.
template <class P>
base::Result<SizeLists> slice(const P& p, std::string_view op, Inputs inputs) {
  return infer::slice(op, p.dim, p.start, p.end, p.step, inputs);
}

// Whether a tensor's axis `position` steps by one element.
bool unit_stride(const ir_common::TensorLike& tensor, std::size_t position) {
  const auto stride = ir_common::stride(tensor.shape, position);
  // Two layers are tested: the query itself may give no result, and the stride it gives may be
  // empty. Both count as not stepping by one.
  return stride.has_value() && *stride == std::optional<std::uint64_t>(1);
}

// The CPU kernel's fast summing path: half and single-precision weights whose rows are dense
// (inner stride 1), and per-sample weights, if any, of stride 1.
bool fast_sum_weight(const op::EmbeddingBag& p, std::span<const ir_common::TensorIndex> indices,
                     const ir_common::TensorLookup& lookup) {
  // Only a yes or no is given here, so problems become false instead of an error. The test also
  // has to precede front(), which is undefined on an empty span; embedding_bag reports the wrong
  // input count afterwards.
  if (indices.empty()) return false;
  auto weight = lookup.try_get(indices.front());
  if (!weight.has_value()) return false;
  const auto kind = (*weight)->element_type.kind();
  if (kind != ir_common::ElementKind::Float32 && kind != ir_common::ElementKind::Float16) {
    return false;
  }
  // Axis 1 is the embedding width, so a unit stride there means the elements of one row lie next
  // to each other. The stride between rows does not matter.
  if (!unit_stride(**weight, 1)) return false;
  // Without per-sample weights the weight tensor alone decides, and there is no index to
  // dereference below.
  if (!p.per_sample_weights) return true;
  auto scales = lookup.try_get(*p.per_sample_weights);
  // A failed lookup gives false here. The caller still gets an error, because embedding_bag runs
  // next and looks the same tensor up itself or stops at an earlier check.
  return scales.has_value() && unit_stride(**scales, 0);
}

template <class P>
base::Result<SizeLists> upsample(const P& p, std::string_view op, Inputs inputs) {
  return infer::upsample_2d(op, p.output_size, p.scale_factors, inputs);
}

// `in` and `indices` run in parallel: entry i of each belongs to the same input. Most arms need
// only the sizes; the lookup serves tensors named in attributes, and the indices serve
// EmbeddingBag, which also depends on element type and strides. The results of get_if are
// dereferenced untested, so the op type in each case must match its label.
base::Result<SizeLists> dispatch(const Aten& aten, Inputs in,
                                 std::span<const ir_common::TensorIndex> indices,
                                 const ir_common::TensorLookup& lookup) {
  switch (aten.kind()) {
    // Expands to further case labels that fall through to same_as_input. An operator listed by the
    // macro must not get its own case here too, since duplicate labels do not compile.
    NPU_ATEN_SIZE_KEEPING_UNARY_CASES
    case AtenKind::DivScalar:
    case AtenKind::FillScalar:
    case AtenKind::Sign:
    case AtenKind::FmodScalar:
    case AtenKind::RemainderScalar:
      return infer::same_as_input(in);
    case AtenKind::NativeDropout:
      // Two equal lists: the output and the mask.
      return infer::same_sizes(in, 2);
    case AtenKind::Cumsum:
      // The sizes do not depend on dim, but it is passed so that a dim that is no axis of the
      // input is reported.
      return infer::same_sizes_along(aten.get_if<op::Cumsum>()->dim, in, 1);
    case AtenKind::Sort:
      return infer::same_sizes_along(aten.get_if<op::Sort>()->dim, in, 2);
    case AtenKind::Flip:
      return infer::flip(aten.get_if<op::Flip>()->dims, in);
    case AtenKind::Roll: {
      const auto& p = *aten.get_if<op::Roll>();
      return infer::roll(p.shifts, p.dims, in);
    }
    case AtenKind::ScatterSrc:
      // The flag tells the arm whether a src tensor comes with self and index. ScatterValue passes
      // false because its value is a scalar attribute.
      return infer::scatter("ScatterSrc", aten.get_if<op::ScatterSrc>()->dim, true, in);
    case AtenKind::ScatterValue:
      return infer::scatter("ScatterValue", aten.get_if<op::ScatterValue>()->dim, false, in);
    case AtenKind::ScatterAdd:
      return infer::scatter("ScatterAdd", aten.get_if<op::ScatterAdd>()->dim, true, in);
    case AtenKind::ScatterReduceTwo:
      return infer::scatter("ScatterReduceTwo", aten.get_if<op::ScatterReduceTwo>()->dim, true, in);
    case AtenKind::AdaptiveAvgPool2dBackward:
      return infer::adaptive_pool_backward(in);
    case AtenKind::AvgPool2dBackward: {
      const auto& p = *aten.get_if<op::AvgPool2dBackward>();
      // avg_window leaves the dilation null, so the arm expects just grad_output and self as
      // inputs.
      return infer::windowed_pool_backward(avg_window(p, "AvgPool2dBackward", 2),
                                           p.divisor_override, in);
    }
    case AtenKind::MaxPool2dWithIndicesBackward:
      // max_window sets the dilation, so the indices are expected after grad_output and self. Its
      // output count of 2 has no effect on this path, and max pooling has no divisor to override.
      return infer::windowed_pool_backward(
          max_window(*aten.get_if<op::MaxPool2dWithIndicesBackward>(),
                     "MaxPool2dWithIndicesBackward", 2),
          std::nullopt, in);
    case AtenKind::FmodTensor:
    case AtenKind::RemainderTensor:
    case AtenKind::PowTensorTensor:
      return infer::broadcast_two(in);
    case AtenKind::ClampTensor: {
      const auto& p = *aten.get_if<op::ClampTensor>();
      // The bounds are optional tensors held as attributes, so their sizes are not in `in` and
      // have to be looked up.
      return infer::clamp_tensor(p.min, p.max, in, lookup);
    }
    case AtenKind::Any:
    case AtenKind::Mean:
    case AtenKind::Prod:
      return infer::reduce_all(in);
    case AtenKind::AnyDim:
      return one_dim(*aten.get_if<op::AnyDim>(), in);
    case AtenKind::ProdDimInt:
      return one_dim(*aten.get_if<op::ProdDimInt>(), in);
    case AtenKind::MaxDim:
      return one_dim(*aten.get_if<op::MaxDim>(), in, 2);
    case AtenKind::MinDim:
      return one_dim(*aten.get_if<op::MinDim>(), in, 2);
    case AtenKind::Argmax: {
      const auto& p = *aten.get_if<op::Argmax>();
      // The dim is optional here, hence a different arm from the one_dim operators.
      return infer::reduce_optional_dim(p.dim, p.keepdim, in);
    }
    case AtenKind::Argmin: {
      const auto& p = *aten.get_if<op::Argmin>();
      return infer::reduce_optional_dim(p.dim, p.keepdim, in);
    }
    case AtenKind::VarDim:
      return reduction(*aten.get_if<op::VarDim>(), in);
    case AtenKind::VarCorrection:
      return reduction(*aten.get_if<op::VarCorrection>(), in);
    case AtenKind::NativeLayerNorm: {
      const auto& p = *aten.get_if<op::NativeLayerNorm>();
      return infer::layer_norm(p.normalized_shape, affine(p, lookup), in);
    }
    case AtenKind::NativeGroupNorm:
      return infer::group_norm(*aten.get_if<op::NativeGroupNorm>(), lookup, in);
    case AtenKind::NativeBatchNormLegit: {
      const auto& p = *aten.get_if<op::NativeBatchNormLegit>();
      // The two booleans are training and running_stats, in that order. The three batch norm cases
      // share one arm and differ in which of the two are fixed: here the statistics are always
      // present.
      return infer::batch_norm("NativeBatchNormLegit", p.training, true, affine(p, lookup), in);
    }
    case AtenKind::NativeBatchNormLegitNoTraining:
      // This variant has no training attribute to read, so training is fixed to false.
      return infer::batch_norm("NativeBatchNormLegitNoTraining", false, true,
                               affine(*aten.get_if<op::NativeBatchNormLegitNoTraining>(), lookup),
                               in);
    case AtenKind::NativeBatchNormLegitNoStats: {
      const auto& p = *aten.get_if<op::NativeBatchNormLegitNoStats>();
      // Training is read from the operator again, but there are no running statistics.
      return infer::batch_norm("NativeBatchNormLegitNoStats", p.training, false,
                               affine(p, lookup), in);
    }
    case AtenKind::Addmm:
      return infer::addmm(in);
    case AtenKind::Baddbmm:
      return infer::baddbmm(in);
    case AtenKind::CdistForward:
      return infer::cdist(in);
    case AtenKind::Embedding:
      return infer::embedding(in);
    case AtenKind::EmbeddingDenseBackward:
      return infer::embedding_dense_backward(
          aten.get_if<op::EmbeddingDenseBackward>()->num_weights, in);
    case AtenKind::EmbeddingBag: {
      const auto& p = *aten.get_if<op::EmbeddingBag>();
      // The fast path is decided here because the arm sees sizes only. It changes offset2bag: with
      // weight [10, 4], indices [6], offsets [3], mode 0, a negative padding_idx and no last
      // offset, the outputs are [3, 4], [0], [3], [3] on the fast path and [3, 4], [6], [3], [3]
      // otherwise.
      return infer::embedding_bag(p, fast_sum_weight(p, indices, lookup), in, lookup);
    }
    case AtenKind::IndexSelect:
      return infer::index_select(aten.get_if<op::IndexSelect>()->dim, in);
    case AtenKind::SelectInt: {
      const auto& p = *aten.get_if<op::SelectInt>();
      return infer::select_int(p.dim, p.index, in);
    }
    case AtenKind::SqueezeDims:
      // Despite its singular name, dim is a list of axes here.
      return infer::squeeze_dims(aten.get_if<op::SqueezeDims>()->dim, in);
    case AtenKind::UnbindCopyInt:
      // The number of outputs comes from the input's size, not from the operator: [3, 5] along dim
      // 0 gives three lists [5].
      return infer::unbind(aten.get_if<op::UnbindCopyInt>()->dim, in);
    case AtenKind::Topk: {
      const auto& p = *aten.get_if<op::Topk>();
      // For example, k = 3 along dim 1 of [2, 5] gives [2, 3] twice, for values and indices.
      return infer::topk(p.k, p.dim, in);
    }
    case AtenKind::Repeat:
      // For example, [3] with repeats [2, 4] is padded to [1, 3] and gives [2, 12].
      return infer::repeat(aten.get_if<op::Repeat>()->repeats, in);
    case AtenKind::AsStrided: {
      const auto& p = *aten.get_if<op::AsStrided>();
      // The output sizes are p.size as given; the strides take part only through their count,
      // which must equal that of the sizes.
      return infer::as_strided(p.size, p.stride, in);
    }
    case AtenKind::EmptyStrided: {
      const auto& p = *aten.get_if<op::EmptyStrided>();
      return infer::empty_strided(p.size, p.stride, in);
    }
    case AtenKind::Randperm:
      return infer::randperm(aten.get_if<op::Randperm>()->n, in);
    case AtenKind::PixelShuffle:
      return infer::pixel_shuffle(aten.get_if<op::PixelShuffle>()->upscale_factor, in);
    case AtenKind::GridSampler2d:
      return infer::grid_sampler_2d(in);
    case AtenKind::Col2im:
      return infer::col2im(*aten.get_if<op::Col2im>(), in);
    case AtenKind::UpsampleBilinear2dVec:
      return upsample(*aten.get_if<op::UpsampleBilinear2dVec>(), "UpsampleBilinear2dVec", in);
    case AtenKind::UpsampleNearest2dVec:
      return upsample(*aten.get_if<op::UpsampleNearest2dVec>(), "UpsampleNearest2dVec", in);
    case AtenKind::ReflectionPad1d:
      // The number is the count of spatial axes being padded. The boolean selects reflection; the
      // replication cases below pass false.
      return infer::reflect_replicate_pad("ReflectionPad1d", 1, true,
                                          aten.get_if<op::ReflectionPad1d>()->padding, in);
    case AtenKind::ReflectionPad2d:
      return infer::reflect_replicate_pad("ReflectionPad2d", 2, true,
                                          aten.get_if<op::ReflectionPad2d>()->padding, in);
    case AtenKind::ReflectionPad3d:
      return infer::reflect_replicate_pad("ReflectionPad3d", 3, true,
                                          aten.get_if<op::ReflectionPad3d>()->padding, in);
    case AtenKind::ReplicationPad2d:
      return infer::reflect_replicate_pad("ReplicationPad2d", 2, false,
                                          aten.get_if<op::ReplicationPad2d>()->padding, in);
    case AtenKind::ReplicationPad3d:
      return infer::reflect_replicate_pad("ReplicationPad3d", 3, false,
                                          aten.get_if<op::ReplicationPad3d>()->padding, in);
    case AtenKind::AddTensor:
    case AtenKind::Add_Tensor:
    case AtenKind::LogicalXor:
    case AtenKind::LogicalAnd:
    case AtenKind::LogicalOr:
    case AtenKind::DivTensor:
    case AtenKind::MulTensor:
    case AtenKind::SubTensor:
    case AtenKind::BitwiseAndTensor:
    case AtenKind::BitwiseOrTensor:
    case AtenKind::BitwiseXorTensor:
    case AtenKind::NeTensor:
    case AtenKind::EqTensor:
    case AtenKind::GeTensor:
    case AtenKind::LeTensor:
    case AtenKind::GtTensor:
    case AtenKind::LtTensor:
    case AtenKind::Maximum:
    case AtenKind::Minimum:
      // Comparisons and logical operators belong here as well, since only sizes are inferred and
      // the element type of the result plays no part.
      return infer::broadcast_two(in);
    case AtenKind::WhereSelf:
      return infer::broadcast_three(in);
    case AtenKind::Copy:
    case AtenKind::Copy_:
      // The order matters: input 0 is self, which fixes the result, and input 1 is src, which may
      // stretch to it but not the other way round.
      return infer::copy_into_self(in);
    case AtenKind::Amax:
      return reduction(*aten.get_if<op::Amax>(), in);
    case AtenKind::Amin:
      return reduction(*aten.get_if<op::Amin>(), in);
    case AtenKind::MeanDim:
      return reduction(*aten.get_if<op::MeanDim>(), in);
    case AtenKind::SumDimIntList:
      return reduction(*aten.get_if<op::SumDimIntList>(), in);
    case AtenKind::VarMeanCorrection:
      // Variance and mean have the same sizes, so the one reduced list is returned twice.
      return reduction(*aten.get_if<op::VarMeanCorrection>(), in, 2);
    case AtenKind::Min:
    case AtenKind::Max:
      // The inputs are not passed on, so neither their number nor their sizes affect this result.
      return infer::full_reduction();
    case AtenKind::Convolution:
      return infer::convolution(*aten.get_if<op::Convolution>(), in);
    case AtenKind::AvgPool1d:
      return infer::windowed_pool(avg_window(*aten.get_if<op::AvgPool1d>(), "AvgPool1d", 1), in);
    case AtenKind::AvgPool2d:
      return infer::windowed_pool(avg_window(*aten.get_if<op::AvgPool2d>(), "AvgPool2d", 2), in);
    case AtenKind::AvgPool3d:
      return infer::windowed_pool(avg_window(*aten.get_if<op::AvgPool3d>(), "AvgPool3d", 3), in);
    case AtenKind::MaxPool2dWithIndices:
      return infer::windowed_pool(
          max_window(*aten.get_if<op::MaxPool2dWithIndices>(), "MaxPool2dWithIndices", 2), in);
    case AtenKind::MaxPool3dWithIndices:
      return infer::windowed_pool(
          max_window(*aten.get_if<op::MaxPool3dWithIndices>(), "MaxPool3dWithIndices", 3), in);
    case AtenKind::AdaptiveAvgPool1d:
      return infer::adaptive_pool(1, aten.get_if<op::AdaptiveAvgPool1d>()->output_size, in);
    case AtenKind::AdaptiveAvgPool2d:
      return infer::adaptive_pool(2, aten.get_if<op::AdaptiveAvgPool2d>()->output_size, in);
    case AtenKind::AdaptiveAvgPool3d:
      return infer::adaptive_pool(3, aten.get_if<op::AdaptiveAvgPool3d>()->output_size, in);
    case AtenKind::Mm:
      return infer::matrix_product(in);
    case AtenKind::Bmm:
      return infer::batched_matrix_product(in);
    case AtenKind::ConstantPadNd:
      return infer::constant_pad(aten.get_if<op::ConstantPadNd>()->pad, in);
    case AtenKind::Arange:
      // The missing start and step are filled in as 0 and 1, so an end of 5 gives [5]. The end
      // must hold an Int, and a negative one is an error because it lies behind the start.
      return infer::arange_length(Scalar::of_int(0), aten.get_if<op::Arange>()->end,
                                  Scalar::of_int(1));
    case AtenKind::ArangeStart: {
      const auto& p = *aten.get_if<op::ArangeStart>();
      return infer::arange_length(p.start, p.end, Scalar::of_int(1));
    }
    case AtenKind::ArangeStartStep: {
      const auto& p = *aten.get_if<op::ArangeStartStep>();
      // For example, start 2, end 9 and step 3 have a distance of 7, which rounds up to [3] for
      // the values 2, 5 and 8.
      return infer::arange_length(p.start, p.end, p.step);
    }
    case AtenKind::EmptyMemoryFormat:
      // The whole operator is passed along only to be printed if inputs were given by mistake.
      return infer::sizes_from_attribute(aten, aten.get_if<op::EmptyMemoryFormat>()->size, in);
    case AtenKind::Full:
      return infer::sizes_from_attribute(aten, aten.get_if<op::Full>()->size, in);
    case AtenKind::Rand:
      return infer::sizes_from_attribute(aten, aten.get_if<op::Rand>()->size, in);
    case AtenKind::Randn:
      return infer::sizes_from_attribute(aten, aten.get_if<op::Randn>()->size, in);
    case AtenKind::ScalarTensor:
      return infer::rank_zero(in);
    case AtenKind::Expand:
      // For example, [3] expanded to [2, -1] gives [2, 3]: the 2 is a new leading axis and the -1
      // keeps the 3.
      return infer::expand(aten.get_if<op::Expand>()->size, in);
    case AtenKind::ExpandCopy:
      return infer::expand(aten.get_if<op::ExpandCopy>()->size, in);
    case AtenKind::View:
      // For example, [2, 6] viewed as [3, -1] has 12 elements, so the -1 becomes 12 / 3 and the
      // result is [3, 4].
      return infer::view(aten.get_if<op::View>()->size, in);
    case AtenKind::ViewCopy:
      return infer::view(aten.get_if<op::ViewCopy>()->size, in);
    case AtenKind::Permute:
      // Output axis j takes the size of input axis dims[j]: [2, 3, 4] with dims [2, 0, 1] gives
      // [4, 2, 3].
      return infer::permute(aten.get_if<op::Permute>()->dims, in);
    case AtenKind::PermuteCopy:
      return infer::permute(aten.get_if<op::PermuteCopy>()->dims, in);
    case AtenKind::SqueezeDim:
      // An axis whose size is not 1 is left in place without an error: [2, 1, 3] becomes [2, 3]
      // for dim 1 and stays unchanged for dim 0.
      return infer::squeeze_dim(aten.get_if<op::SqueezeDim>()->dim, in);
    case AtenKind::SqueezeCopyDim:
      return infer::squeeze_dim(aten.get_if<op::SqueezeCopyDim>()->dim, in);
    case AtenKind::Unsqueeze:
      // The dim is checked against the output's rank, one more than the input's, so [2, 3] accepts
      // dim 2 and gives [2, 3, 1].
      return infer::unsqueeze(aten.get_if<op::Unsqueeze>()->dim, in);
    case AtenKind::UnsqueezeCopy:
      return infer::unsqueeze(aten.get_if<op::UnsqueezeCopy>()->dim, in);
    case AtenKind::TCopy:
      return infer::matrix_transpose(in);
    case AtenKind::TransposeCopyInt: {
      const auto& p = *aten.get_if<op::TransposeCopyInt>();
      return infer::swap_axes(p.dim0, p.dim1, in);
    }
    case AtenKind::SliceTensor:
      return slice(*aten.get_if<op::SliceTensor>(), "SliceTensor", in);
    case AtenKind::SliceCopyTensor:
      return slice(*aten.get_if<op::SliceCopyTensor>(), "SliceCopyTensor", in);
    case AtenKind::SelectCopyInt:
      // Taking one entry along an axis removes that axis: dim 1 of [2, 3, 4] leaves [2, 4].
      return infer::drop_axis(aten.get_if<op::SelectCopyInt>()->dim, in);
    case AtenKind::Cat: {
      const auto& p = *aten.get_if<op::Cat>();
      // The tensors to join are listed in the attribute, not among the inputs, which is why the
      // arm needs the lookup.
      return infer::concatenate(p.tensors, p.dim, in, lookup);
    }
    case AtenKind::SplitWithSizes: {
      const auto& p = *aten.get_if<op::SplitWithSizes>();
      return infer::split_with_sizes(p.split_sizes, p.dim, in);
    }
    case AtenKind::SplitWithSizesCopy: {
      const auto& p = *aten.get_if<op::SplitWithSizesCopy>();
      return infer::split_with_sizes(p.split_sizes, p.dim, in);
    }
    case AtenKind::SplitCopyTensor: {
      const auto& p = *aten.get_if<op::SplitCopyTensor>();
      return infer::split_equal(p.split_size, p.dim, in);
    }
    case AtenKind::IndexTensor:
      // Entries of the index list may be absent, and the present ones name tensors whose sizes are
      // looked up.
      return infer::advanced_index(aten.get_if<op::IndexTensor>()->indices, in, lookup);
    case AtenKind::IndexPut:
    case AtenKind::SliceScatter:
    case AtenKind::SelectScatter:
      // These write into a copy of input 0, so its sizes are the result.
      return infer::sizes_of_input(0, in);
    case AtenKind::Gather:
      // Gather yields one element per index entry, so the index, input 1, sets the sizes: self [5,
      // 4] with index [2, 4] gives [2, 4].
      return infer::sizes_of_input(1, in);
    // Because of this default, the compiler does not warn about a kind without a case; a newly
    // added operator ends up in this report until it gets one.
    default:
      // Only the symbolic variants are left: they have their own inference.
      NPU_BAIL(infer::messages::kNotYetImplemented, base::dbg(aten));
  }
}

}  // namespace

// Works in two steps: it resolves each input to plain numbers, then lets dispatch pick the arm.
// The first failure in either step is returned at once, and success gives one size list per
// output.
base::Result<std::vector<std::vector<std::uint64_t>>> Aten::infer_output_shapes(
    std::span<const ir_common::TensorIndex> inputs, const ir_common::TensorLookup& lookup) const {
  // Owns the size lists that the arms see through a span, so it has to live until dispatch
  // returns. The arms hand back lists of their own.
  std::vector<infer::SizeList> sizes;
  sizes.reserve(inputs.size());
  for (ir_common::TensorIndex index : inputs) {
    const ir_common::TensorLike* tensor = NPU_TRY(lookup.try_get(index));
    // Appending in input order keeps sizes[i] and inputs[i] on the same tensor, as dispatch
    // expects. A repeated index is simply resolved again.
    sizes.push_back(NPU_TRY(infer::concrete_sizes(tensor->shape)));
  }
  return dispatch(*this, sizes, inputs, lookup);
}

}  // namespace npu::aten
