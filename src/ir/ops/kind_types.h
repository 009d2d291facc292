#pragma once
// The field types of the operator kinds under the short names that the kind table uses. Payloads
// owned by other parts are held in erased boxes (payloads.h); the nested graph of a composite
// kind and the inner kind of CorvaneCommandSpec in plain boxes, complete where kinds are copied,
// compared or released (include ir/graph/graph.h there).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/box.h"
#include "ir/ops/lowered_slide.h"
#include "ir/ops/payloads.h"
#include "ir/ops/sync.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/padding.h"
#include "ir_common/types/sparsity.h"
#include "isa/dma_descriptor.h"
#include "isa/params.h"

namespace npu::ir {

struct Graph;
struct OperatorKind;

namespace kind {

using U64 = std::uint64_t;
using OptU64 = std::optional<U64>;
using U64List = std::vector<U64>;
using I64List = std::vector<std::int64_t>;
using U64Pair = std::pair<U64, U64>;
using U64PairList = std::vector<U64Pair>;
using String = std::string;
using StringList = std::vector<std::string>;

// Operands.
using Index = ir_common::TensorIndex;
using IndexList = std::vector<Index>;
using OptIndex = std::optional<Index>;

// Axes and shapes.
using ir_common::AxisIndex;
using ir_common::AxisTag;
using ir_common::AxisTagLabel;
using ir_common::MemoryKind;
using ir_common::StridedShape;
using ir_common::TaggedShape;
using AxisTagList = std::vector<AxisTag>;
// An axis with two numbers (a padding, or a slice's offset and size).
using AxisPairList = std::vector<std::pair<AxisTag, U64Pair>>;
using LabelLimitList = std::vector<std::pair<AxisTagLabel, U64>>;
using SlidingList = std::vector<std::pair<AxisTag, std::tuple<U64, U64, U64, U64>>>;
using MemoryKindList = std::vector<MemoryKind>;
using SizeStride = std::pair<U64, std::int64_t>;
using OptSizeStride = std::optional<SizeStride>;

// Padding, clipping, sparsity and zero points.
using ir_common::Clipping;
using ir_common::HeightWidth;
using ir_common::PadInfo;
using ir_common::Padding;
using ir_common::PadValue;
using GeneralPaddingList = std::vector<ir_common::GeneralPadding>;
using OptSparsity = std::optional<ir_common::Sparsity>;
using ZeroPoint = ir_common::ZeroPointSource;

using OptHalfKind = std::optional<isa::HalfKind>;

// One DMA transfer: the processing element, the descriptor, the strided axes with their base,
// and the sparse-axis information of a sparse transfer.
using DmaRequest = std::tuple<base::ErasedBox<tu::PeIndex>, isa::TensorDmaDescriptor,
                              ir_common::AxesBase, std::optional<base::ErasedBox<tu::SparseAxisInfo>>>;
using DmaRequestList = std::vector<DmaRequest>;

// Nested graphs and kinds.
using GraphBox = base::Box<Graph>;
using KindBox = base::Box<OperatorKind>;

// Payloads of other parts.
using AtenBox = base::ErasedBox<aten::Aten>;
using PrimitiveOpBox = base::ErasedBox<PrimitiveOp>;
using TacticKernelBox = base::ErasedBox<ir::TacticKernel>;
using TensorKernelBox = base::ErasedBox<ir::TensorKernel>;
using ModelRewriterBox = base::ErasedBox<ModelRewriterOp>;
using ModelCompressionBox = base::ErasedBox<ModelCompressionOp>;
using VectorOpsBox = base::ErasedBox<VectorOps>;
using OptVectorOps = std::optional<base::ErasedBox<VectorOps>>;
using InstructionBox = base::ErasedBox<Instruction>;
using VeMultiPassBox = base::ErasedBox<VeMultiPass>;
using TuContractionBox = base::ErasedBox<TuContraction>;
using ReduceModeBox = base::ErasedBox<ReduceMode>;
using AccMajorModeBox = base::ErasedBox<AccMajorMode>;
using EinsumSegmentInfoBox = base::ErasedBox<EinsumSegmentInfo>;
using CommandBox = base::ErasedBox<Command>;
using CommandContextBox = base::ErasedBox<CommandContext>;
using CommandOutputsBox = base::ErasedBox<CommandOutputs>;
using TensorUnitList = std::vector<base::ErasedBox<TensorUnit>>;
using DmaCommandBox = base::ErasedBox<tu::DmaCommand>;

}  // namespace kind
}  // namespace npu::ir
