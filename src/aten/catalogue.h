#pragma once
// The aten operator catalogue: the one place where a variant is declared. Each line names a
// variant and its attributes in declaration order; that order is the variant index, the order
// of the JSON keys and of the printed lines. Everything about a variant (its payload struct,
// field description, forms, name, kind number, operand groups, copy twin) is expanded from
// these lists, never written again.
//
//   UNIT(Name)                                      a variant without attributes
//   BEGIN(Name) FIELD(name, Type) ... END()         a variant with attributes
//
// Attribute types are the aliases of aten/ops.h: I64 (every integer attribute), F64, bool, Str,
// Scalar, ScalarType, TensorOptions, TensorIndex, SymExpr, List<T>, Opt<T>. The fields of type
// List<TensorIndex>, Opt<TensorIndex> and Opt<List<Opt<TensorIndex>>> are the operator's tensor
// operands held in attributes (aten/operands.cc). The last six variants are the symbolic twins
// of Expand, ExpandCopy, View, ViewCopy, ArangeStartStep and Full.

#define NPU_ATEN_CATALOGUE(UNIT, BEGIN, FIELD, END)                                                \
  UNIT(Noop)                                                                                       \
  BEGIN(NativeDropout) FIELD(p, F64) FIELD(train, Opt<bool>) END()                                 \
  UNIT(Abs)                                                                                        \
  UNIT(Acos)                                                                                       \
  BEGIN(AvgPool1d) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)                          \
      FIELD(padding, List<I64>) FIELD(ceil_mode, bool) FIELD(count_include_pad, bool) END()        \
  BEGIN(AdaptiveAvgPool1d) FIELD(output_size, List<I64>) END()                                     \
  BEGIN(AddTensor) FIELD(alpha, Scalar) END()                                                      \
  BEGIN(Add_Tensor) FIELD(alpha, Scalar) END()                                                     \
  BEGIN(AddScalar) FIELD(other, Scalar) FIELD(alpha, Scalar) END()                                 \
  BEGIN(AnyDim) FIELD(dim, I64) FIELD(keepdim, bool) END()                                         \
  BEGIN(Arange) FIELD(end, Scalar) FIELD(options, TensorOptions) END()                             \
  BEGIN(ArangeStart) FIELD(start, Scalar) FIELD(end, Scalar) FIELD(options, TensorOptions) END()   \
  BEGIN(ArangeStartStep) FIELD(start, Scalar) FIELD(end, Scalar) FIELD(step, Scalar)               \
      FIELD(options, TensorOptions) END()                                                          \
  BEGIN(Argmax) FIELD(dim, Opt<I64>) FIELD(keepdim, bool) END()                                    \
  BEGIN(Argmin) FIELD(dim, Opt<I64>) FIELD(keepdim, bool) END()                                    \
  UNIT(Acosh)                                                                                      \
  UNIT(Asinh)                                                                                      \
  UNIT(Atanh)                                                                                      \
  BEGIN(AsStrided) FIELD(size, List<I64>) FIELD(stride, List<I64>) FIELD(storage_offset, Opt<I64>) \
      END()                                                                                        \
  UNIT(Asin)                                                                                       \
  UNIT(Atan)                                                                                       \
  BEGIN(Baddbmm) FIELD(beta, Scalar) FIELD(alpha, Scalar) END()                                    \
  UNIT(BitwiseNot)                                                                                 \
  UNIT(LogicalNot)                                                                                 \
  UNIT(LogicalXor)                                                                                 \
  UNIT(LogicalAnd)                                                                                 \
  UNIT(LogicalOr)                                                                                  \
  UNIT(Bmm)                                                                                        \
  BEGIN(Cat) FIELD(tensors, List<TensorIndex>) FIELD(dim, I64) END()                               \
  UNIT(Ceil)                                                                                       \
  BEGIN(Clamp) FIELD(min, Opt<Scalar>) FIELD(max, Opt<Scalar>) END()                               \
  BEGIN(ClampTensor) FIELD(min, Opt<TensorIndex>) FIELD(max, Opt<TensorIndex>) END()               \
  BEGIN(ConstantPadNd) FIELD(pad, List<I64>) FIELD(value, Scalar) END()                            \
  BEGIN(Convolution) FIELD(bias, Opt<TensorIndex>) FIELD(stride, List<I64>)                        \
      FIELD(padding, List<I64>) FIELD(dilation, List<I64>) FIELD(transposed, bool)                 \
      FIELD(output_padding, List<I64>) FIELD(groups, I64) END()                                    \
  BEGIN(Copy) FIELD(non_blocking, bool) END()                                                      \
  BEGIN(Copy_) FIELD(non_blocking, bool) END()                                                     \
  UNIT(Cos)                                                                                        \
  UNIT(Cosh)                                                                                       \
  BEGIN(Cumsum) FIELD(dim, I64) FIELD(dtype, Opt<ScalarType>) END()                                \
  UNIT(DivTensor)                                                                                  \
  BEGIN(DivScalar) FIELD(other, Scalar) END()                                                      \
  BEGIN(Embedding) FIELD(padding_idx, I64) FIELD(scale_grad_by_freq, bool) FIELD(sparse, bool)     \
      END()                                                                                        \
  BEGIN(EmbeddingDenseBackward) FIELD(num_weights, I64) FIELD(padding_idx, I64)                    \
      FIELD(scale_grad_by_freq, bool) END()                                                        \
  BEGIN(EmbeddingBag) FIELD(scale_grad_by_freq, bool) FIELD(mode, I64) FIELD(sparse, bool)         \
      FIELD(per_sample_weights, Opt<TensorIndex>) FIELD(include_last_offset, bool)                 \
      FIELD(padding_idx, I64) END()                                                                \
  BEGIN(EmptyMemoryFormat) FIELD(size, List<I64>) FIELD(options, TensorOptions) END()              \
  BEGIN(EmptyStrided) FIELD(size, List<I64>) FIELD(stride, List<I64>)                              \
      FIELD(options, TensorOptions) END()                                                          \
  UNIT(Erf)                                                                                        \
  UNIT(Exp)                                                                                        \
  BEGIN(Expand) FIELD(size, List<I64>) FIELD(implicit, bool) END()                                 \
  BEGIN(FillScalar) FIELD(value, Scalar) END()                                                     \
  UNIT(Floor)                                                                                      \
  BEGIN(Full) FIELD(size, List<I64>) FIELD(fill_value, Scalar) FIELD(options, TensorOptions) END() \
  BEGIN(FullLike) FIELD(fill_value, Scalar) FIELD(options, TensorOptions) END()                    \
  BEGIN(GridSampler2d) FIELD(interpolation_mode, I64) FIELD(padding_mode, I64)                     \
      FIELD(align_corners, bool) END()                                                             \
  BEGIN(NativeGroupNorm) FIELD(weight, Opt<TensorIndex>) FIELD(bias, Opt<TensorIndex>)             \
      FIELD(n, I64) FIELD(c, I64) FIELD(hxw, I64) FIELD(group, I64) FIELD(eps, F64) END()          \
  BEGIN(IndexTensor) FIELD(indices, Opt<List<Opt<TensorIndex>>>) END()                             \
  BEGIN(IndexPut) FIELD(indices, Opt<List<Opt<TensorIndex>>>) FIELD(accumulate, bool) END()        \
  UNIT(Isnan)                                                                                      \
  BEGIN(NativeLayerNorm) FIELD(normalized_shape, List<I64>) FIELD(weight, Opt<TensorIndex>)        \
      FIELD(bias, Opt<TensorIndex>) FIELD(eps, F64) END()                                          \
  UNIT(Log)                                                                                        \
  UNIT(Log2)                                                                                       \
  BEGIN(LogSoftmax) FIELD(dim, I64) FIELD(half_to_float, bool) END()                               \
  BEGIN(MaxDim) FIELD(dim, I64) FIELD(keepdim, bool) END()                                         \
  BEGIN(Amax) FIELD(dim, List<I64>) FIELD(keepdim, bool) END()                                     \
  BEGIN(Mean) FIELD(dtype, Opt<ScalarType>) END()                                                  \
  BEGIN(MeanDim) FIELD(dim, Opt<List<I64>>) FIELD(keepdim, bool) FIELD(dtype, Opt<ScalarType>)     \
      END()                                                                                        \
  BEGIN(MinDim) FIELD(dim, I64) FIELD(keepdim, bool) END()                                         \
  BEGIN(Amin) FIELD(dim, List<I64>) FIELD(keepdim, bool) END()                                     \
  UNIT(Mm)                                                                                         \
  UNIT(MulTensor)                                                                                  \
  BEGIN(MulScalar) FIELD(other, Scalar) END()                                                      \
  BEGIN(NativeBatchNormLegit) FIELD(weight, Opt<TensorIndex>) FIELD(bias, Opt<TensorIndex>)        \
      FIELD(training, bool) FIELD(momentum, F64) FIELD(eps, F64) END()                             \
  BEGIN(NativeBatchNormLegitNoTraining) FIELD(weight, Opt<TensorIndex>)                            \
      FIELD(bias, Opt<TensorIndex>) FIELD(momentum, F64) FIELD(eps, F64) END()                     \
  BEGIN(NativeBatchNormLegitNoStats) FIELD(weight, Opt<TensorIndex>) FIELD(bias, Opt<TensorIndex>) \
      FIELD(training, bool) FIELD(momentum, F64) FIELD(eps, F64) END()                             \
  BEGIN(CdistForward) FIELD(p, F64) FIELD(compute_mode, Opt<I64>) END()                            \
  BEGIN(Permute) FIELD(dims, List<I64>) END()                                                      \
  BEGIN(PixelShuffle) FIELD(upscale_factor, I64) END()                                             \
  BEGIN(ScalarTensor) FIELD(s, Scalar) FIELD(options, TensorOptions) END()                         \
  BEGIN(Rand) FIELD(size, List<I64>) FIELD(options, TensorOptions) END()                           \
  BEGIN(Randn) FIELD(size, List<I64>) FIELD(options, TensorOptions) END()                          \
  BEGIN(Randperm) FIELD(n, I64) FIELD(options, TensorOptions) END()                                \
  UNIT(Reciprocal)                                                                                 \
  UNIT(Neg)                                                                                        \
  BEGIN(Repeat) FIELD(repeats, List<I64>) END()                                                    \
  UNIT(Round)                                                                                      \
  UNIT(Relu)                                                                                       \
  BEGIN(Gelu) FIELD(approximate, Str) END()                                                        \
  UNIT(Rsqrt)                                                                                      \
  BEGIN(SelectInt) FIELD(dim, I64) FIELD(index, I64) END()                                         \
  UNIT(Sigmoid)                                                                                    \
  UNIT(Sin)                                                                                        \
  UNIT(Sinh)                                                                                       \
  BEGIN(SliceTensor) FIELD(dim, I64) FIELD(start, Opt<I64>) FIELD(end, Opt<I64>) FIELD(step, I64)  \
      END()                                                                                        \
  BEGIN(SliceScatter) FIELD(dim, I64) FIELD(start, Opt<I64>) FIELD(end, Opt<I64>) FIELD(step, I64) \
      END()                                                                                        \
  BEGIN(SelectScatter) FIELD(dim, I64) FIELD(index, I64) END()                                     \
  BEGIN(Softmax) FIELD(dim, I64) FIELD(half_to_float, bool) END()                                  \
  BEGIN(SplitWithSizes) FIELD(split_sizes, List<I64>) FIELD(dim, I64) END()                        \
  BEGIN(SqueezeDim) FIELD(dim, I64) END()                                                          \
  BEGIN(SqueezeDims) FIELD(dim, List<I64>) END()                                                   \
  BEGIN(SumDimIntList) FIELD(dim, Opt<List<I64>>) FIELD(keepdim, bool)                             \
      FIELD(dtype, Opt<ScalarType>) END()                                                          \
  UNIT(Sqrt)                                                                                       \
  BEGIN(Prod) FIELD(dtype, Opt<ScalarType>) END()                                                  \
  BEGIN(ProdDimInt) FIELD(dim, I64) FIELD(keepdim, bool) FIELD(dtype, Opt<ScalarType>) END()       \
  UNIT(Tan)                                                                                        \
  UNIT(Tanh)                                                                                       \
  BEGIN(Flip) FIELD(dims, List<I64>) END()                                                         \
  BEGIN(Roll) FIELD(shifts, List<I64>) FIELD(dims, List<I64>) END()                                \
  BEGIN(Unsqueeze) FIELD(dim, I64) END()                                                           \
  BEGIN(VarDim) FIELD(dim, Opt<List<I64>>) FIELD(unbiased, bool) FIELD(keepdim, bool) END()        \
  BEGIN(VarCorrection) FIELD(dim, Opt<List<I64>>) FIELD(correction, Opt<Scalar>)                   \
      FIELD(keepdim, bool) END()                                                                   \
  BEGIN(VarMeanCorrection) FIELD(dim, Opt<List<I64>>) FIELD(correction, Opt<Scalar>)               \
      FIELD(keepdim, bool) END()                                                                   \
  UNIT(WhereSelf)                                                                                  \
  UNIT(Clone)                                                                                      \
  BEGIN(SubTensor) FIELD(alpha, Scalar) END()                                                      \
  BEGIN(SubScalar) FIELD(other, Scalar) FIELD(alpha, Scalar) END()                                 \
  BEGIN(Addmm) FIELD(beta, Scalar) FIELD(alpha, Scalar) END()                                      \
  BEGIN(ToCopy) FIELD(options, TensorOptions) FIELD(non_blocking, bool) END()                      \
  UNIT(LiftFreshCopy)                                                                              \
  BEGIN(View) FIELD(size, List<I64>) END()                                                         \
  BEGIN(ScatterSrc) FIELD(dim, I64) END()                                                          \
  BEGIN(ScatterValue) FIELD(dim, I64) FIELD(value, Scalar) END()                                   \
  BEGIN(ScatterAdd) FIELD(dim, I64) END()                                                          \
  BEGIN(ScatterReduceTwo) FIELD(dim, I64) FIELD(reduce, Str) FIELD(include_self, bool) END()       \
  BEGIN(BitwiseAndScalar) FIELD(other, Scalar) END()                                               \
  UNIT(BitwiseAndTensor)                                                                           \
  BEGIN(BitwiseOrScalar) FIELD(other, Scalar) END()                                                \
  UNIT(BitwiseOrTensor)                                                                            \
  BEGIN(BitwiseXorScalar) FIELD(other, Scalar) END()                                               \
  UNIT(BitwiseXorTensor)                                                                           \
  BEGIN(NeScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(NeTensor)                                                                                   \
  BEGIN(EqScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(EqTensor)                                                                                   \
  BEGIN(GeScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(GeTensor)                                                                                   \
  BEGIN(LeScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(LeTensor)                                                                                   \
  BEGIN(GtScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(GtTensor)                                                                                   \
  BEGIN(LtScalar) FIELD(other, Scalar) END()                                                       \
  UNIT(LtTensor)                                                                                   \
  BEGIN(IndexSelect) FIELD(dim, I64) END()                                                         \
  UNIT(Nonzero)                                                                                    \
  BEGIN(Gather) FIELD(dim, I64) FIELD(sparse_grad, bool) END()                                     \
  UNIT(Sign)                                                                                       \
  BEGIN(FmodScalar) FIELD(other, Scalar) END()                                                     \
  UNIT(FmodTensor)                                                                                 \
  BEGIN(RemainderScalar) FIELD(other, Scalar) END()                                                \
  UNIT(RemainderTensor)                                                                            \
  UNIT(Min)                                                                                        \
  UNIT(Max)                                                                                        \
  UNIT(Maximum)                                                                                    \
  UNIT(Minimum)                                                                                    \
  BEGIN(Sort) FIELD(dim, I64) FIELD(descending, bool) END()                                        \
  BEGIN(Topk) FIELD(k, I64) FIELD(dim, I64) FIELD(largest, bool) FIELD(sorted, bool) END()         \
  UNIT(Any)                                                                                        \
  UNIT(PowTensorTensor)                                                                            \
  BEGIN(PowTensorScalar) FIELD(exponent, Scalar) END()                                             \
  UNIT(Alias)                                                                                      \
  BEGIN(Hardtanh) FIELD(min_val, Scalar) FIELD(max_val, Scalar) END()                              \
  BEGIN(LeakyRelu) FIELD(negative_slope, Scalar) END()                                             \
  BEGIN(AdaptiveAvgPool2d) FIELD(output_size, List<I64>) END()                                     \
  UNIT(AdaptiveAvgPool2dBackward)                                                                  \
  BEGIN(AdaptiveAvgPool3d) FIELD(output_size, List<I64>) END()                                     \
  BEGIN(AvgPool2d) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)                          \
      FIELD(padding, List<I64>) FIELD(ceil_mode, bool) FIELD(count_include_pad, bool)              \
      FIELD(divisor_override, Opt<I64>) END()                                                      \
  BEGIN(AvgPool2dBackward) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)                  \
      FIELD(padding, List<I64>) FIELD(ceil_mode, bool) FIELD(count_include_pad, bool)              \
      FIELD(divisor_override, Opt<I64>) END()                                                      \
  BEGIN(AvgPool3d) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)                          \
      FIELD(padding, List<I64>) FIELD(ceil_mode, bool) FIELD(count_include_pad, bool)              \
      FIELD(divisor_override, Opt<I64>) END()                                                      \
  BEGIN(MaxPool2dWithIndices) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)               \
      FIELD(padding, List<I64>) FIELD(dilation, List<I64>) FIELD(ceil_mode, bool) END()            \
  BEGIN(MaxPool2dWithIndicesBackward) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)       \
      FIELD(padding, List<I64>) FIELD(dilation, List<I64>) FIELD(ceil_mode, bool) END()            \
  BEGIN(MaxPool3dWithIndices) FIELD(kernel_size, List<I64>) FIELD(stride, List<I64>)               \
      FIELD(padding, List<I64>) FIELD(dilation, List<I64>) FIELD(ceil_mode, bool) END()            \
  BEGIN(ReflectionPad1d) FIELD(padding, List<I64>) END()                                           \
  BEGIN(ReflectionPad2d) FIELD(padding, List<I64>) END()                                           \
  BEGIN(ReflectionPad3d) FIELD(padding, List<I64>) END()                                           \
  BEGIN(ReplicationPad2d) FIELD(padding, List<I64>) END()                                          \
  BEGIN(ReplicationPad3d) FIELD(padding, List<I64>) END()                                          \
  BEGIN(UpsampleBilinear2dVec) FIELD(output_size, Opt<List<I64>>) FIELD(align_corners, bool)       \
      FIELD(scale_factors, Opt<List<F64>>) END()                                                   \
  BEGIN(UpsampleNearest2dVec) FIELD(output_size, Opt<List<I64>>)                                   \
      FIELD(scale_factors, Opt<List<F64>>) END()                                                   \
  BEGIN(Col2im) FIELD(output_size, List<I64>) FIELD(kernel_size, List<I64>)                        \
      FIELD(dilation, List<I64>) FIELD(padding, List<I64>) FIELD(stride, List<I64>) END()          \
  UNIT(Isinf)                                                                                      \
  BEGIN(ExpandCopy) FIELD(size, List<I64>) FIELD(implicit, bool) END()                             \
  BEGIN(PermuteCopy) FIELD(dims, List<I64>) END()                                                  \
  BEGIN(SelectCopyInt) FIELD(dim, I64) FIELD(index, I64) END()                                     \
  UNIT(DetachCopy)                                                                                 \
  BEGIN(SliceCopyTensor) FIELD(dim, I64) FIELD(start, Opt<I64>) FIELD(end, Opt<I64>)               \
      FIELD(step, I64) END()                                                                       \
  BEGIN(SplitCopyTensor) FIELD(split_size, I64) FIELD(dim, I64) END()                              \
  BEGIN(SplitWithSizesCopy) FIELD(split_sizes, List<I64>) FIELD(dim, I64) END()                    \
  BEGIN(SqueezeCopyDim) FIELD(dim, I64) END()                                                      \
  UNIT(TCopy)                                                                                      \
  BEGIN(TransposeCopyInt) FIELD(dim0, I64) FIELD(dim1, I64) END()                                  \
  BEGIN(UnsqueezeCopy) FIELD(dim, I64) END()                                                       \
  BEGIN(UnbindCopyInt) FIELD(dim, I64) END()                                                       \
  BEGIN(ViewCopy) FIELD(size, List<I64>) END()                                                     \
  BEGIN(SymExpand) FIELD(size, List<SymExpr>) FIELD(implicit, bool) END()                          \
  BEGIN(SymExpandCopy) FIELD(size, List<SymExpr>) FIELD(implicit, bool) END()                      \
  BEGIN(SymView) FIELD(size, List<SymExpr>) END()                                                  \
  BEGIN(SymViewCopy) FIELD(size, List<SymExpr>) END()                                              \
  BEGIN(SymArangeStartStep) FIELD(start, SymExpr) FIELD(end, SymExpr) FIELD(step, SymExpr)         \
      FIELD(options, TensorOptions) END()                                                          \
  BEGIN(SymFull) FIELD(size, List<SymExpr>) FIELD(fill_value, Scalar)                              \
      FIELD(options, TensorOptions) END()

// View-like variants and the copying variant that stands for each; both carry the same
// attributes. X(view, copy).
#define NPU_ATEN_COPY_TWINS(X)          \
  X(Expand, ExpandCopy)                 \
  X(Permute, PermuteCopy)               \
  X(SelectInt, SelectCopyInt)           \
  X(SliceTensor, SliceCopyTensor)       \
  X(SplitWithSizes, SplitWithSizesCopy) \
  X(SqueezeDim, SqueezeCopyDim)         \
  X(View, ViewCopy)
