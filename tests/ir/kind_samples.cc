/*
 * Builds operator kinds as plain data from brace lists, without registering tensors or verifying
 * anything, so the operand ids name no real tensors. The kinds that hold a nested graph take it
 * from small_graph, and a few local tags, shapes and ratios are shared between samples. The brace
 * lists are positional: when a payload gains, loses or reorders a member, its line here must
 * follow, because a value of a fitting type can land in the wrong member without a compile error.
 */
#include "tests/ir/kind_samples.h"

#include <limits>

#include "aten/aten.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/primitive_op.h"
#include "tu/dma/dma_command.h"

namespace npu::ir::testing {

using namespace ir_common;

// The two ids are only listed. No tensor is added under them, so code that looks up a nested
// tensor or its producer needs a fuller graph than this one.
Graph small_graph() {
  Graph g;
  g.inputs = {t(0)};
  g.outputs = {t(1)};
  return g;
}

std::vector<OperatorKind> buildable_kind_samples() {
  // One tag is a bare label and the other carries a stride of 4, so a form that drops the stride
  // shows up wherever w4 is used.
  const AxisTag h = AxisTag::labelled("H");
  const AxisTag w4 = AxisTag::label_stride("W", 4);
  // The numbers all differ and one is negative, which exposes swapped members and lost signs. The
  // ratios 0.5 and 0.25 are exact in binary, so their text form involves no rounding.
  const Sparsity sparsity{-1, 2, 0, 8, SparseRatio{0.5f, 0.25f, true}};
  const TaggedShape split{{TagSize{h, 2}, TagSize{AxisTag::dummy(), 3}}};
  const StridedShape strided{{TagSizeStride{w4, 8, -2}}, 16};
  std::vector<OperatorKind> kinds;
  kinds.emplace_back(kind::Noop{t(1), t(2)});
  kinds.emplace_back(kind::SubGraph{{t(1)}, {t(2), t(3)}, small_graph()});
  kinds.emplace_back(kind::Aten{{t(1), t(2)}, {t(3)}, aten::Aten(aten::op::Cat{{t(1), t(2)}, 1})});
  kinds.emplace_back(kind::Primitive{{t(1), t(2)}, t(3), PrimitiveOp(primitive_op::Concat{1})});
  kinds.emplace_back(kind::Lower{t(1), t(2)});
  kinds.emplace_back(kind::Unlower{t(1), t(2)});
  kinds.emplace_back(kind::Concatenation{{t(1), t(2)}, t(3), AxisIndex{1}});
  kinds.emplace_back(kind::Slice{t(1), t(2), {0, 3}, {1, -1}});
  kinds.emplace_back(kind::Reshape{t(1), t(2)});
  kinds.emplace_back(kind::Coalesce{{t(1), t(2)}, t(3), {0, 64}, true});
  kinds.emplace_back(kind::Gather{t(1), t(2), t(3), 1, std::nullopt});
  kinds.emplace_back(kind::Scatter{t(1), t(2), t(3), t(4), 2});
  kinds.emplace_back(kind::Bridge{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelLower{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelUnlower{t(1), t(2), {{AxisTagLabel("H"), 7}}});
  kinds.emplace_back(kind::LowLevelIntraPad{t(1), t(2), {{h, {1, 2}}}, PadValue::custom(0x7f)});
  kinds.emplace_back(kind::LowLevelMask{t(1), t(2), {{0, 5}, {5, 9}}, PadValue::min()});
  kinds.emplace_back(kind::LowLevelSlice{t(1), t(2), 8, AxisIndex{0}});
  kinds.emplace_back(kind::LowLevelReshape{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelConcatenation{{t(1), t(2)}, t(3), AxisIndex{2}});
  kinds.emplace_back(kind::AlignedRepartition{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelTranspose2{t(1), t(2), {{h, {0, 4}}}, {}, {w4}});
  kinds.emplace_back(kind::View{t(1), t(2), 64});
  kinds.emplace_back(kind::HaloExchange{t(1), t(2), LoweredSlide{3, 1, 3, 1, 1, 1}, 10});
  kinds.emplace_back(kind::Repeat{{t(1), t(2)}, {t(3)}, small_graph(), 4});
  // The memory lists differ in length from the operand lists: two inputs have one kind and one
  // output has two. Code that pairs them by position must stop at the shorter list.
  kinds.emplace_back(kind::ScheduledSubGraph{
      {t(1), t(2)}, {t(3)}, {MemoryKind::Dram}, {MemoryKind::Sram, MemoryKind::Vrf}, 5, 100, 4096});
  kinds.emplace_back(kind::RepeatedContraction{{t(1)}, t(2), small_graph()});
  kinds.emplace_back(kind::RepeatOverSplit{{t(1)}, {t(2)}, split, small_graph()});
  kinds.emplace_back(kind::LowLevelSplit{t(1), t(2), 16, AxisIndex{1}});
  kinds.emplace_back(kind::LowLevelJoin{{t(1), t(2)}, t(3), AxisIndex{0}});
  kinds.emplace_back(kind::LowLevelTypecast{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelCustomBroadcast{t(1), t(2)});
  kinds.emplace_back(kind::TacticRestride{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelRestride{t(1), t(2)});
  // The operator holds ids 5 and 6 of its own, apart from operands 1 and 2, so the two sets cannot
  // be confused in a printed form.
  kinds.emplace_back(kind::ModelRewriter{
      {t(1)}, t(2),
      ModelRewriterOp{model_rewriter_op::SparseSelect{{t(5), t(6)}, 0, -1, 4, 1, SparseRatio{0.5f, 0.25f, true}}}});
  kinds.emplace_back(kind::ModelCompression{
      {t(1)}, t(2),
      ModelCompressionOp{model_compression_op::TypeEmulationCastIn{ElementType(ElementKind::Bfloat16), "blk"}}});
  kinds.emplace_back(kind::Cast{t(1), t(2)});
  // JSON has no number for infinity, so this sample takes a written form through its non-finite
  // case. The absent optional sits between present operands, where skipping it would shift the ids
  // that follow.
  kinds.emplace_back(kind::DmaCommandGather{t(1), t(2), std::nullopt, t(3), t(4),
                                            kind::SizeStride{6, -3}, {}, 1, true,
                                            std::numeric_limits<float>::infinity(), 0.5f});
  kinds.emplace_back(kind::DmaCommandScatter{t(1), t(2), t(3), t(4), strided, {}, 0, false});
  kinds.emplace_back(kind::DmaCommandSramToSpm{t(1), t(2)});
  kinds.emplace_back(kind::DmaCommandDramToSpm{t(1), t(2)});
  // The ids run 1, 3, 2 because the second member is the optional shared output, which the command
  // also reads, and the plain output comes last.
  kinds.emplace_back(kind::DmaCommand{
      t(1), t(3), t(2),
      tu::DmaCommand{{DmaBundle{{0, 64}, {DmaBundleAxis{h, 4, {64, 128}}, DmaBundleAxis{w4, 1, {8, 8}}}}},
                     MemoryKind::Dram, MemoryKind::Sram}});
  kinds.emplace_back(kind::GatherKernel{t(1), t(2), t(3), t(4), 0, sparsity});
  kinds.emplace_back(kind::ScatterKernel{t(1), t(2), t(3), t(4), 1});
  kinds.emplace_back(kind::SyncSpmTensor{t(1), t(2)});
  kinds.emplace_back(kind::TensorDmaGather{t(1), t(2), std::nullopt, t(3), 2, std::nullopt, 7,
                                           std::nullopt});
  kinds.emplace_back(kind::TensorDmaScatter{t(1), t(2), t(3), t(4), strided, 3});
  kinds.emplace_back(kind::ClusterSync{t(1), t(2), MemoryKind::Sram});
  kinds.emplace_back(kind::SyncCommand{t(1), t(2), SyncCommandKind::recv(SyncKind::Core),
                                       MemoryKind::Spm});
  kinds.emplace_back(kind::TensorDmaIdentityUsingSramAndScratchPad{t(1), t(2)});
  kinds.emplace_back(kind::BcqConv{t(1), t(2), t(3), t(4), t(5), {{1, 1}, {0, 2}}, {1, 2}, {1, 1},
                                   Clipping{0.0, 6.0}, 1});
  kinds.emplace_back(kind::BcqLinear{t(1), t(2), t(3), t(4), t(5)});
  kinds.emplace_back(kind::SingleDimRepartition{t(1), t(2), AxisTagLabel("C"), 30});
  kinds.emplace_back(kind::LowLevelTailCrop{t(1), t(2), {4, 0}});
  kinds.emplace_back(kind::Einsum{{t(1), t(2)}, t(3), {"ij", "jk"}, "ik", std::nullopt, "k"});
  kinds.emplace_back(kind::LowLevelTuOps{{t(1)}, t(2), {}});
  // The payload contains another OperatorKind, so code that walks, prints or compares kinds has to
  // recurse here.
  kinds.emplace_back(kind::CorvaneCommandSpec{isa::HalfKind::Full, OperatorKind(kind::Noop{t(1), t(2)})});
  kinds.emplace_back(kind::Unpack{t(1), t(2)});
  kinds.emplace_back(kind::LowLevelTrim{t(1), t(2), w4, 3, -0.5f});
  // The upper bound 1e20 lies beyond the range of 64-bit integers, so a form that passes through
  // an integer would spoil it.
  kinds.emplace_back(kind::Conv{t(1), t(2), t(3), t(4), {GeneralPadding{1, 2}}, {2}, {1},
                                Clipping{-1.5, 1e20}, 2});
  kinds.emplace_back(kind::Conv2d{t(1), t(2), t(3), t(4), ir_common::Padding{1, 2, 3, 4},
                                  HeightWidth{1, 2}, HeightWidth{3, 4}, Clipping{0.0, 6.0}, 1});
  kinds.emplace_back(kind::LowLevelLastMask{t(1), t(2), PadInfo{PadValue::zero(), {}}});
  return kinds;
}

}  // namespace npu::ir::testing
