#pragma once
// The catalogue of operator kinds: one row per kind, in declaration order, with its fields in
// declaration order. The kind structs, OperatorKind's union and names, and every form of the
// kinds are generated from this table; nothing about a kind is written anywhere else.
//
//   X(Name, (init, Type, field)(init, Type, field)...)
//
// `init` is `val` for a member that starts value-initialised and `box` for a boxed member, which
// has no default value where its type is only declared. Field types are the aliases of
// kind_types.h (a macro argument cannot hold a comma).

// The one input and one output that most kinds start with.
#define NPU_KIND_IO (val, Index, input)(val, Index, output)

#define NPU_OPERATOR_KINDS(X)                                                                    \
  X(Noop, NPU_KIND_IO)                                                                      \
  X(SubGraph, (val, IndexList, inputs)(val, IndexList, outputs)(box, GraphBox, inner))            \
  X(Aten, (val, IndexList, inputs)(val, IndexList, outputs)(box, AtenBox, inner))                 \
  X(Primitive, (val, IndexList, inputs)(val, Index, output)(box, PrimitiveOpBox, inner))          \
  X(TacticKernel, (val, IndexList, inputs)(val, Index, output)(box, TacticKernelBox, inner))      \
  X(Lower, NPU_KIND_IO)                                                                     \
  X(Unlower, NPU_KIND_IO)                                                                   \
  X(Concatenation, (val, IndexList, inputs)(val, Index, output)(val, AxisIndex, axis))            \
  X(Slice, NPU_KIND_IO(val, U64List, offset)(val, I64List, steps))                           \
  X(Reshape, NPU_KIND_IO)                                                                   \
  X(Coalesce, (val, IndexList, inputs)(val, Index, output)(val, U64List, offset)(val, bool, safe)) \
  X(Gather, (val, Index, input)(val, Index, indices)(val, Index, output)(val, U64, axis)          \
                (val, OptSparsity, sparsity))                                                    \
  X(Scatter, (val, Index, table)(val, Index, updates)(val, Index, indices)(val, Index, output)    \
                 (val, U64, axis))                                                               \
  X(Bridge, NPU_KIND_IO)                                                                    \
  X(LowLevelLower, NPU_KIND_IO)                                                             \
  X(LowLevelUnlower, NPU_KIND_IO(val, LabelLimitList, limits))                              \
  X(LowLevelIntraPad, NPU_KIND_IO(val, AxisPairList, output_pad)(val, PadValue, pad_value))  \
  X(LowLevelMask, NPU_KIND_IO(val, U64PairList, ranges_per_cluster)                          \
                      (val, PadValue, pad_value))                                                \
  X(LowLevelSlice, NPU_KIND_IO(val, U64, offset)(val, AxisIndex, axis))                      \
  X(LowLevelReshape, NPU_KIND_IO)                                                           \
  X(LowLevelConcatenation, (val, IndexList, inputs)(val, Index, output)(val, AxisIndex, axis))    \
  X(CorvaneCommand, (box, CommandBox, inner)(box, CommandContextBox, context)                     \
                        (box, CommandOutputsBox, outputs))                                       \
  X(LowLevelTuContraction,                                                                       \
    (val, Index, input)(val, Index, filter)(val, IndexList, vrfs)(val, Index, output)             \
        (box, TuContractionBox, inner)(val, U64Pair, tail_padding)                                \
        (box, ReduceModeBox, reduce_mode)(val, SlidingList, slidings)                             \
        (val, OptVectorOps, vector_ops)(box, AccMajorModeBox, acc_major_mode)                     \
        (val, ZeroPoint, input_zero_point)(val, ZeroPoint, filter_zero_point)                     \
        (box, EinsumSegmentInfoBox, segment_info))                                               \
  X(AlignedRepartition, NPU_KIND_IO)                                                        \
  X(LowLevelTranspose2, NPU_KIND_IO(val, AxisPairList, input_slice)                          \
                            (val, AxisPairList, output_slice)(val, AxisTagList, broadcast_axes))  \
  X(LowLevelVectorOps, (val, IndexList, inputs)(val, Index, output)(box, VectorOpsBox, inner))    \
  X(LowLevelVePassOps, (val, IndexList, inputs)(val, Index, output)(box, VeMultiPassBox, inner))  \
  X(LowLevelBinaryOp,                                                                            \
    (val, Index, lhs)(val, Index, rhs)(val, IndexList, vrfs)(val, Index, output)                  \
        (box, VectorOpsBox, lhs_pre_process)(box, VectorOpsBox, rhs_pre_process)                  \
        (box, InstructionBox, bin_op)(box, VectorOpsBox, post_process))                          \
  X(View, NPU_KIND_IO(val, U64, offset_in_bytes))                                            \
  X(HaloExchange, NPU_KIND_IO(val, LoweredSlide, lowered_slide)                              \
                      (val, U64, original_axis_size))                                            \
  X(Repeat, (val, IndexList, inputs)(val, IndexList, outputs)(box, GraphBox, inner)               \
                (val, U64, repeat_count))                                                        \
  X(ScheduledSubGraph, (val, IndexList, inputs)(val, IndexList, outputs)                          \
                           (val, MemoryKindList, input_buffer_types)                              \
                           (val, MemoryKindList, output_buffer_types)(val, U64, schedule_id)      \
                           (val, U64, cycles)(val, U64, required_sram))                          \
  X(RepeatedContraction, (val, IndexList, inputs)(val, Index, output)(box, GraphBox, inner))      \
  X(RepeatOverSplit, (val, IndexList, inputs)(val, IndexList, outputs)(val, TaggedShape, split)   \
                         (box, GraphBox, inner))                                                 \
  X(LowLevelSplit, NPU_KIND_IO(val, U64, offset)(val, AxisIndex, axis))                      \
  X(LowLevelJoin, (val, IndexList, inputs)(val, Index, output)(val, AxisIndex, axis))             \
  X(LowLevelTypecast, NPU_KIND_IO)                                                          \
  X(LowLevelCustomBroadcast, NPU_KIND_IO)                                                   \
  X(TacticRestride, NPU_KIND_IO)                                                            \
  X(LowLevelRestride, NPU_KIND_IO)                                                          \
  X(ModelRewriter, (val, IndexList, inputs)(val, Index, output)(box, ModelRewriterBox, inner))    \
  X(ModelCompression, (val, IndexList, inputs)(val, Index, output)                                \
                          (box, ModelCompressionBox, inner))                                     \
  X(Cast, NPU_KIND_IO)                                                                      \
  X(DmaCommandGather,                                                                            \
    (val, Index, input)(val, Index, indices)(val, OptIndex, sparsity)(val, OptIndex, shared_output) \
        (val, Index, output)(val, OptSizeStride, sparse_axis_size_stride)                         \
        (val, DmaRequestList, dma_request)(val, U64, axis)(val, bool, is_last)                    \
        (val, float, read_ratio)(val, float, sparse_ratio))                                      \
  X(DmaCommandScatter,                                                                           \
    (val, Index, table)(val, Index, updates)(val, Index, indices)(val, Index, output)             \
        (val, StridedShape, split_table_shape)(val, DmaRequestList, dma_request)(val, U64, axis)  \
        (val, bool, is_last))                                                                    \
  X(DmaCommandSramToSpm, NPU_KIND_IO)                                                       \
  X(DmaCommandDramToSpm, NPU_KIND_IO)                                                       \
  X(DmaCommand, (val, Index, input)(val, OptIndex, shared_output)(val, Index, output)             \
                    (box, DmaCommandBox, inner))                                                 \
  X(GatherKernel, (val, Index, input)(val, Index, indices)(val, OptIndex, sparsity)               \
                      (val, Index, output)(val, U64, axis)(val, OptSparsity, tensor_sparsity))    \
  X(ScatterKernel, (val, Index, table)(val, Index, updates)(val, Index, indices)                  \
                       (val, Index, output)(val, U64, axis))                                     \
  X(SyncSpmTensor, NPU_KIND_IO)                                                             \
  X(TensorDmaGather,                                                                             \
    (val, Index, input)(val, Index, indices)(val, OptIndex, sparsity)(val, Index, output)         \
        (val, U64, axis)(val, OptSparsity, tensor_sparsity)(val, OptU64, sparsity_tactic)         \
        (val, OptSizeStride, sparse_axis_size_stride))                                           \
  X(TensorDmaScatter, (val, Index, table)(val, Index, updates)(val, Index, indices)               \
                          (val, Index, output)(val, StridedShape, split_table_shape)              \
                          (val, U64, axis))                                                      \
  X(ClusterSync, NPU_KIND_IO(val, MemoryKind, buffer_type))                                  \
  X(SyncCommand, NPU_KIND_IO(val, SyncCommandKind, command)(val, MemoryKind, buffer_type))   \
  X(TensorDmaIdentityUsingSramAndScratchPad, NPU_KIND_IO)                                   \
  X(BcqConv, (val, Index, input)(val, Index, binary_weight)(val, Index, weight)(val, Index, bias) \
                 (val, Index, output)(val, U64PairList, paddings)(val, U64List, strides)          \
                 (val, U64List, dilations)(val, Clipping, clipping)(val, U64, groups))            \
  X(BcqLinear, (val, Index, input)(val, Index, binary_weight)(val, Index, weight)                 \
                   (val, Index, bias)(val, Index, output))                                       \
  X(SingleDimRepartition, NPU_KIND_IO(val, AxisTagLabel, axis)                               \
                              (val, U64, original_axis_size))                                    \
  X(LowLevelTailCrop, NPU_KIND_IO(val, U64List, offsets))                                    \
  X(Einsum, (val, IndexList, inputs)(val, Index, output)(val, StringList, input_equations)        \
                (val, String, output_equation)(val, OptIndex, bias_opt)                           \
                (val, String, bias_equation))                                                    \
  X(LowLevelTuOps, (val, IndexList, inputs)(val, Index, output)(val, TensorUnitList, inner))      \
  X(TensorKernel, (val, IndexList, inputs)(val, Index, output)(box, TensorKernelBox, inner))      \
  X(CorvaneCommandSpec, (val, OptHalfKind, trf_mode)(box, KindBox, inner))                        \
  X(Unpack, NPU_KIND_IO)                                                                    \
  X(LowLevelTrim, NPU_KIND_IO(val, AxisTag, axis)(val, U64, valid_size)                      \
                      (val, float, mask_value))                                                  \
  X(Conv, (val, Index, input)(val, Index, filter)(val, Index, bias)(val, Index, output)           \
              (val, GeneralPaddingList, general_padding)(val, U64List, general_stride)            \
              (val, U64List, general_dilation)(val, Clipping, clipping)(val, U64, groups))        \
  X(Conv2d, (val, Index, input)(val, Index, filter)(val, Index, bias)(val, Index, output)         \
                (val, Padding, padding)(val, HeightWidth, stride)(val, HeightWidth, dilation)     \
                (val, Clipping, clipping)(val, U64, groups))                                     \
  X(LowLevelLastMask, NPU_KIND_IO(val, PadInfo, pad_info))
