// The verification entry's pre-checks and routing over small tensor maps: which
// operands must be lowered, empty outputs, and the rows of every kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "aten/aten.h"
#include "ir/verify/verify_operator.h"
#include "ir_common/tensor/buffer.h"
#include "tests/ir/kind_samples.h"
#include "tests/ir/verify/verify_fixtures.h"
#include "tu/dma/dma_command.h"

namespace npu::ir::verify_testing {
namespace {

TensorLike with_bytes(std::vector<std::uint8_t> bytes) {
  const std::uint64_t n = bytes.size();
  return TensorLike::from_sizes_with_buffer({n}, ElementType(ElementKind::RawUint8),
                                            ir_common::Buffer::from_values(std::move(bytes)))
      .value();
}

std::string one_byte_output_text() {
  std::string text = "output tensor(";
  ir_common::display(text, with_bytes({7}));
  return text + ") should have the empty buffer";
}

TEST(VerifyDispatch, PreChecksAndBuiltRows) {
  struct Case {
    const char* what;
    TensorLikeMap tensors;
    OperatorKind op;
    std::string expected;  // "" for success
  };
  const aten::Aten relu(aten::op::Relu{});
  const std::vector<Case> cases = {
      {"a low-level kind reading an SRAM unlabeled tensor",
       tensors_at({{1, plain({4, 16}, ElementKind::RawInt8)}, {2, lowered()}}),
       kind::LowLevelReshape{vt(1), vt(2)}, "low level operators should use lowered tensors"},
      {"a low-level kind writing an SRAM unlabeled tensor",
       tensors_at({{1, lowered()}, {2, plain({4, 16}, ElementKind::RawInt8)}}),
       kind::LowLevelReshape{vt(1), vt(2)}, "low level operators should use lowered tensors"},
      {"LowLevelLower reads an unlowered DRAM input, then its own rules run",
       tensors_at({{1, plain({4, 16}, ElementKind::RawInt8)}, {2, lowered()}}),
       kind::LowLevelLower{vt(1), vt(2)}, "invalid output shape: [] | [] | [H=4] | [W=16](1)"},
      {"a missing DRAM operand escapes the lowered-tensor check, not the rules' lookup",
       tensors_at({{2, lowered()}}), kind::LowLevelLower{vt(1), vt(2)}, "no tensor exists for 1"},
      {"a missing SRAM operand fails the lowered-tensor check", tensors_at({{2, lowered()}}),
       kind::LowLevelReshape{vt(1), vt(2)}, "no tensor exists for 1"},
      {"a missing SPM output escapes the first check and fails the second",
       tensors_at({{1, plain({4, 16})}}), kind::DmaCommandDramToSpm{vt(1), vt(2)},
       "no tensor exists for 2"},
      {"a missing output of a high-level kind", tensors_at({{1, plain({2})}}),
       kind::Reshape{vt(1), vt(2)}, "no tensor exists for 2"},
      {"an Aten operator passes the lowered-tensor check with any shapes",
       tensors_at({{1, plain({2, 3})}, {3, labeled({{Axis::Batch, 2}, {Axis::Channel, 3}})}}),
       kind::Aten{{vt(1)}, {vt(3)}, relu}, ""},
      {"an output holding one byte", tensors_at({{1, plain({1})}, {2, with_bytes({7})}}),
       kind::Reshape{vt(1), vt(2)}, one_byte_output_text()},
      {"an output with a buffer of zero length", tensors_at({{1, plain({0})}, {2, with_bytes({})}}),
       kind::Cast{vt(1), vt(2)}, ""},
      {"Bridge of one element type", tensors_at({{1, plain({2})}, {2, plain({5})}}),
       kind::Bridge{vt(1), vt(2)}, ""},
      {"Bridge changing the element type",
       tensors_at({{1, plain({2})}, {2, plain({2}, ElementKind::Float16)}}),
       kind::Bridge{vt(1), vt(2)},
       "tensor1(Float32) should have the same type with that of "
       "tensor2(Float16)"},
      {"LowLevelReshape changing the element type",
       tensors_at({{1, lowered(4, ElementKind::RawInt8)}, {2, lowered(2, ElementKind::RawInt16)}}),
       kind::LowLevelReshape{vt(1), vt(2)},
       "tensor1(RawInt8) should have the same type with that of "
       "tensor2(RawInt16)"},
      {"Cast between equal sizes of two types",
       tensors_at({{1, plain({2, 3})}, {2, plain({2, 3}, ElementKind::Int32)}}),
       kind::Cast{vt(1), vt(2)}, ""},
      {"Cast changing the sizes", tensors_at({{1, plain({2, 3})}, {2, plain({3, 2})}}),
       kind::Cast{vt(1), vt(2)},
       "tensor1([2, 3]) should have a same dimension with that of tensor2([3, "
       "2])"},
      {"DmaCommandDramToSpm checks the element type first",
       tensors_at({{1, plain({2})}, {2, plain({3}, ElementKind::RawInt32)}}),
       kind::DmaCommandDramToSpm{vt(1), vt(2)},
       "tensor1(Float32) should have the same type with that of "
       "tensor2(RawInt32)"},
      {"DmaCommandDramToSpm then the sizes", tensors_at({{1, plain({2})}, {2, plain({3})}}),
       kind::DmaCommandDramToSpm{vt(1), vt(2)},
       "tensor1([2]) should have a same dimension with that of tensor2([3])"},
      // DRAM operands escape the lowered-tensor check; the dispatch looks the operands up, then
      // the command is checked.
      {"DmaCommand with a missing shared output", tensors_at({{1, plain({2})}, {2, plain({2})}}),
       kind::DmaCommand{vt(1), vt(3), vt(2), tu::DmaCommand{{}, MemoryKind::Dram, MemoryKind::Dram}},
       "no tensor exists for 3"},
      {"DmaCommand runs its check",
       tensors_at({{1, plain({2})}, {2, plain({3})}, {3, plain({2})}}),
       kind::DmaCommand{vt(1), vt(3), vt(2), tu::DmaCommand{{}, MemoryKind::Dram, MemoryKind::Dram}},
       "shared_output_size (8) != output_size (12)"},
      {"ScheduledSubGraph adds nothing", tensors_at({{1, lowered(1)}, {2, lowered(9)}}),
       kind::ScheduledSubGraph{{vt(1)}, {vt(2)}, {}, {}, 0, 0, 0}, ""},
      {"ScheduledSubGraph still needs lowered SRAM operands",
       tensors_at({{1, plain({1})}, {2, lowered(9)}}),
       kind::ScheduledSubGraph{{vt(1)}, {vt(2)}, {}, {}, 0, 0, 0},
       "low level operators should use lowered tensors"},
      {"BcqLinear adds nothing",
       tensors_at(
           {{1, plain({1})}, {2, plain({2})}, {3, plain({3})}, {4, plain({4})}, {5, plain({5})}}),
       kind::BcqLinear{vt(1), vt(2), vt(3), vt(4), vt(5)}, ""},
      {"a command spec around another kind is refused, not stopped",
       tensors_at({{1, lowered()}, {2, lowered()}}),
       kind::CorvaneCommandSpec{isa::HalfKind::Full, OperatorKind(kind::Noop{vt(1), vt(2)})},
       "inner must be CorvaneCommand"},
  };
  for (const Case& c : cases) EXPECT_EQ(verify_text(c.tensors, c.op), c.expected) << c.what;
}

// Every buildable kind walks through the dispatch against lowered tensors of
// one type: nothing stops, and exactly the kinds listed fail. No kind is
// pending: the dispatch does not compile with a kind that has neither rules
// nor a place among the kinds that check nothing.
TEST(VerifyDispatch, EveryKindIsRouted) {
  TensorLikeMap tensors;
  for (std::uint64_t i = 0; i <= 5; ++i) tensors.inner.map.emplace(vt(i), lowered());
  std::vector<std::string> failures;
  for (const OperatorKind& sample : testing::buildable_kind_samples()) {
    const std::string text = verify_text(tensors, sample);
    if (!text.empty()) failures.push_back(std::string(sample.name()) + ": " + text);
  }
  // The samples' nested graphs do not match their operand lists (refused by the
  // memory-kind map of the lowered-tensor check), the aten sample names Cat's
  // tensors twice, the custom operators' operands do not fit their payloads,
  // the command wrapper holds a Noop, the primitive operator and the
  // convolution tails need unlabeled / labeled operands, the restrides need
  // shapes with an original form, the tail-crop sample carries two offsets for
  // four tails, the low-level mask sample has two ranges for one cluster, the
  // concatenation's axis lies past the major axis, the join's output is one input, the custom
  // broadcast's unpartitioned output covers one slice of several, a trim needs projections, and
  // the lowering kinds other than LowLevelLower (whose equal shapes pass) refuse buffer shapes.
  const std::vector<std::string> expected_failures = {
      "SubGraph: SubGraph: nested input 0 is read by none of the nested "
      "operators",
      "Aten: Input tensors of `Aten::Cat` must be empty",
      "Primitive: input/output shape for primitive operators should be "
      "unlabeled shape",
      "Lower: invalid output shape: [] | [] | [H=4] | [W=16](1)",
      "Unlower: invalid input shape: [] | [] | [H=4] | [W=16](1)",
      "Concatenation: output shape([4, 16]) of Concatenation should be [4, 32]",
      "Slice: sliced output should be included in the input",
      "Coalesce: input must be within the range of output",
      "Gather: Condition failed: `tensors.try_get(input)?.shape.is_unlabeled()`",
      "Scatter: Condition failed: `tensors.try_get(table)?.shape.is_unlabeled()`",
      "LowLevelUnlower: cannot convert into OriginalShape from BufferShape {\n    inner: [] | [] | "
      "[H=4] | [W=16](1),\n}",
      "LowLevelMask: ranges_per_cluster.len() (2) != num_clusters (1)",
      "LowLevelConcatenation: concatenated axis(2) should be major axis in "
      "output shape([] | [] "
      "| [H=4] | [W=16](1))",
      "AlignedRepartition: cannot factorize axis H=4 of label H: its tag has no stride (shape: [] "
      "| [] | [H=4] | [W=16](1))",
      "HaloExchange: tensor shape([] | [] | [H=4] | [W=16](1)) should be a projection.",
      "Repeat: Repeat: `inputs` has 2 entries where the nested graph gives 4",
      "RepeatedContraction: RepeatedContraction: nested input 0 is read by "
      "none of the nested "
      "operators",
      "RepeatOverSplit: RepeatOverSplit: nested output 1 has no tensor",
      "LowLevelJoin: output shape([4, 16]) of Concatenation should be [8, 16]",
      "LowLevelCustomBroadcast: Condition failed: "
      "`target_partitioning_shape.iter_axes().map(|axis|\n"
      "axis.size()).product::<usize>() == global_config().num_slices()`",
      "TacticRestride: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "LowLevelRestride: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "ModelRewriter: only one index should be provided, but got 2",
      "ModelCompression: the output element type(raw_i8) for type_emulation_in "
      "should be float64 "
      "or float32",
      "DmaCommandGather: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "DmaCommandScatter: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "DmaCommandSramToSpm: cannot convert into OriginalShape from BufferShape {\n    inner: [] | "
      "[] | [H=4] | [W=16](1),\n}",
      "GatherKernel: Condition failed: `tensors.try_get(indices)?.element_type.is_raw_int32()`",
      "ScatterKernel: Condition failed: `tensors.try_get(indices)?.element_type.is_raw_int32()`",
      "TensorDmaGather: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "TensorDmaScatter: cannot convert into OriginalShape from BufferShape {\n"
      "    inner: [] | [] | [H=4] | [W=16](1),\n}",
      "SingleDimRepartition: currently, only PT is supported (axis: C, input_shape: [] | [] | "
      "[H=4] | [W=16](1))",
      "LowLevelTailCrop: input_shape.volume() / input_tail_volume (4) != "
      "offsets.len() (2)",
      "CorvaneCommandSpec: inner must be CorvaneCommand",
      "Unpack: tensor shape([] | [] | [H=4] | [W=16](1)) should be a projection.",
      "LowLevelTrim: unsupported input/output shapes",
      "Conv: Labeled Conv is currently supported by Conv2d.",
      "Conv2d: tensor shape([] | [] | [H=4] | [W=16](1)) should be a labeled "
      "shape.",
  };
  EXPECT_EQ(failures, expected_failures);
}

}  // namespace
}  // namespace npu::ir::verify_testing
