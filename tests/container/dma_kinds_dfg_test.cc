// A DFG holding the three DMA command kinds with their command and request lists survives the
// container bytes.
#include <gtest/gtest.h>

#include <vector>

#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "tu/dma/dma_command.h"
#include "tu/dma/request.h"

namespace npu::container {
namespace {

using ir_common::AxisTag;
using ir_common::MemoryKind;
using ir_common::TensorIndex;
using ir_common::TensorLike;

TensorIndex dma_ti(std::uint64_t n) { return TensorIndex{n}; }

// Two requests that share a descriptor and a walk and differ in the optional last part: the first
// has none, the second a SparseAxisInfo. Both states therefore go through the container, for the
// gather as well as the scatter.
ir::kind::DmaRequestList dma_requests() {
  isa::TensorDmaDescriptor descriptor;
  descriptor.metadata = 7;
  // Setting one entry well inside the array makes a lost or shifted position visible, as its
  // neighbours are not set here.
  descriptor.indirect_indices[31] = 9;
  const ir_common::AxesBase walk{{ir_common::TagSizeStride{AxisTag::labelled("W"), 4, 1}}, 16};
  ir::kind::DmaRequestList requests;
  requests.emplace_back(tu::PeIndex{1}, descriptor, walk, std::nullopt);
  requests.emplace_back(
      tu::PeIndex{3}, descriptor, walk,
      tu::SparseAxisInfo{ir_common::TagSize{AxisTag::dummy(), 2}, AxisTag::labelled("B"), 0, 1, 5});
  return requests;
}

TEST(DmaKindsDfg, RoundTripThroughTheContainer) {
  ir::SerializedGraph stored;
  // Six identical tensors take indices 0 to 5, and the operators below refer to them by those
  // numbers. Index 2 links dma to gather, 3 links gather to scatter, and 5 is the graph's output;
  // 4 is used by no operator.
  for (int i = 0; i < 6; ++i) {
    stored.tensors.push(TensorLike::from_sizes({16}, ir_common::ElementType(ir_common::ElementKind::Float32)));
  }
  stored.inputs = {dma_ti(0), dma_ti(1)};
  stored.outputs = {dma_ti(5)};
  // The negative stride here and the -1 in the gather check that signs survive.
  const ir_common::DmaBundle bundle{
      {0, 64}, {ir_common::DmaBundleAxis{AxisTag::labelled("H"), 4, {16, -16}},
                ir_common::DmaBundleAxis{AxisTag::labelled("W"), 1, {8, 8}}}};
  stored.operators.add_operator(ir::Operator{
      "dma", ir::kind::DmaCommand{dma_ti(0), dma_ti(1), dma_ti(2),
                                  tu::DmaCommand{{bundle, bundle}, MemoryKind::Dram, MemoryKind::Sram}}});
  // The fractions 0.25 and 0.5 are exact in binary, so comparing them for equality after the round
  // trip is sound.
  stored.operators.add_operator(ir::Operator{
      "gather", ir::kind::DmaCommandGather{dma_ti(2), dma_ti(1), std::nullopt, std::nullopt,
                                           dma_ti(3), ir::kind::SizeStride{4, -1}, dma_requests(),
                                           0, true, 0.25f, 0.5f}});
  stored.operators.add_operator(ir::Operator{
      "scatter", ir::kind::DmaCommandScatter{dma_ti(3), dma_ti(0), dma_ti(1), dma_ti(5), {},
                                             dma_requests(), 1, false}});
  const VelmoraIR ir{ir::Graph::from_serialized(std::move(stored))};
  auto bytes = ir.to_bytes();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  auto read = VelmoraIR::from_bytes(*bytes);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  EXPECT_EQ(std::get<ir::Graph>(read->value), std::get<ir::Graph>(ir.value));
  // Comparing with a literal also catches operators lost before writing, when both graphs would be
  // equally short.
  EXPECT_EQ(std::get<ir::Graph>(read->value).operators.size(), 3u);
}

}  // namespace
}  // namespace npu::container
