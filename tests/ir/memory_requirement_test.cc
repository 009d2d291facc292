// Aliasing offsets, memory requirement and scratchpads: spans of shared storage, distinct inputs,
// page rounding, nested graphs, dynamic shapes, and figures beyond 64 bits reported as errors.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/ir/kind_samples.h"
#include "tests/ir/memory_fixtures.h"
#include "tu/dma/dma_command.h"

namespace npu::ir::memory_testing {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorLikeMap;

// Checks which operand buffers share storage with an operator's output in a given memory, and at
// what byte offset from the output's start. Each row asks one kind about one memory and compares
// the printed map. The same offsets matter to memory_requirement in the later tests, where
// operands lying over the output are counted as one span with it.
TEST(AliasedTensorOffsets, PerKindAndMemory) {
  // One query and its answer. The expected text lists tensor:offset pairs separated by spaces, and
  // an empty string means that nothing aliases the output in that memory.
  struct Case {
    const char* what;
    OperatorKind kind;
    MemoryKind memory;
    std::string expected;  // map_text of the offsets
  };
  // Tensors 0..4 of 100, 50, 150, 256 and 64 bytes.
  const TensorLikeMap tensors = byte_tensors({100, 50, 150, 256, 64});
  TensorLikeMap f32 = byte_tensors({100, 50, 150});
  // Only tensor 2, the output of the coalesce rows, changes type. Coalesce offsets count output
  // elements, so offset 25 becomes 25 * 4 = 100 bytes although the inputs keep byte elements.
  f32.get_mut(mt(2)).element_type = ElementType(ElementKind::Float32);
  const TensorLikeMap int4 = [] {
    TensorLikeMap m = byte_tensors({100, 50, 150});
    // Two 4-bit elements share a byte, so an element offset can fall inside one and is rounded up:
    // 3 elements are 12 bits, giving byte 2, and 5 elements are 20 bits, giving byte 3.
    m.get_mut(mt(2)).element_type = ElementType(ElementKind::RawInt4);
    return m;
  }();
  // Rows point at the maps above, which must outlive this vector. A view output starting 128 bytes
  // into its input puts that input at -128. Concatenation places inputs one after another, so 1,
  // 0, 1 gives offsets 0, 50 and 150; the repeated tensor 1 keeps a single entry with its last
  // offset, 150. Several kinds alias in one memory only, which is why they appear twice, once with
  // a result and once with an empty one.
  const std::vector<std::pair<Case, const TensorLikeMap*>> cases = {
      {{"view in DRAM", kind::View{mt(3), mt(4), 128}, MemoryKind::Dram, "3:-128"}, &tensors},
      {{"view elsewhere", kind::View{mt(3), mt(4), 128}, MemoryKind::Sram, ""}, &tensors},
      {{"concatenation", kind::LowLevelConcatenation{{mt(0), mt(1)}, mt(2), {}}, MemoryKind::Sram,
        "0:0 1:100"}, &tensors},
      {{"concatenation in any memory", kind::LowLevelConcatenation{{mt(1), mt(0), mt(1)}, mt(2), {}},
        MemoryKind::Vrf, "1:150 0:50"}, &tensors},
      {{"coalesce, f32 elements", kind::Coalesce{{mt(0), mt(1)}, mt(2), {0, 25}, true},
        MemoryKind::Dram, "0:0 1:100"}, &f32},
      {{"coalesce, packed 4-bit elements", kind::Coalesce{{mt(0), mt(1)}, mt(2), {3, 5}, true},
        MemoryKind::Dram, "0:2 1:3"}, &int4},
      {{"coalesce outside DRAM", kind::Coalesce{{mt(0)}, mt(2), {0}, true}, MemoryKind::Sram, ""}, &f32},
      {{"reshape in SRAM", kind::LowLevelReshape{mt(0), mt(1)}, MemoryKind::Sram, "0:0"}, &tensors},
      {{"reshape in DRAM", kind::LowLevelReshape{mt(0), mt(1)}, MemoryKind::Dram, ""}, &tensors},
      {{"gather shared output", kind::DmaCommandGather{mt(0), mt(1), {}, mt(3), mt(2), {}, {}, 0, false, 1, 1},
        MemoryKind::Sram, "3:0"}, &tensors},
      {{"gather without shared output", kind::DmaCommandGather{mt(0), mt(1), {}, {}, mt(2), {}, {}, 0, false, 1, 1},
        MemoryKind::Sram, ""}, &tensors},
      {{"scatter table", kind::DmaCommandScatter{mt(0), mt(1), mt(3), mt(2), {}, {}, 0, false},
        MemoryKind::Dram, "0:0"}, &tensors},
      {{"dma command shared output in its output memory",
        kind::DmaCommand{mt(0), mt(3), mt(2), tu::DmaCommand{{}, MemoryKind::Sram, MemoryKind::Vrf}},
        MemoryKind::Vrf, "3:0"}, &tensors},
      {{"dma command in its input memory",
        kind::DmaCommand{mt(0), mt(3), mt(2), tu::DmaCommand{{}, MemoryKind::Sram, MemoryKind::Vrf}},
        MemoryKind::Sram, ""}, &tensors},
      {{"dma command without shared output",
        kind::DmaCommand{mt(0), std::nullopt, mt(2), tu::DmaCommand{{}, MemoryKind::Sram, MemoryKind::Vrf}},
        MemoryKind::Vrf, ""}, &tensors},
      {{"sync to scratchpad", kind::SyncSpmTensor{mt(0), mt(1)}, MemoryKind::Spm, "0:0"}, &tensors},
      {{"cluster sync in its memory", kind::ClusterSync{mt(0), mt(1), MemoryKind::Vrf}, MemoryKind::Vrf, "0:0"},
       &tensors},
      {{"cluster sync elsewhere", kind::ClusterSync{mt(0), mt(1), MemoryKind::Vrf}, MemoryKind::Sram, ""},
       &tensors},
      {{"high level", kind::Reshape{mt(0), mt(1)}, MemoryKind::Dram, ""}, &tensors},
  };
  for (const auto& [c, map] : cases) {
    auto got = c.kind.aliased_tensor_offsets(*map, c.memory);
    // The message is streamed only when the assertion fails, so error() is not reached on a
    // successful result. A failure here ends the whole test, while the comparison below lets the
    // remaining rows run.
    ASSERT_FALSE(got.is_error()) << c.what << ": " << got.error().to_string();
    EXPECT_EQ(map_text(got.value()), c.expected) << c.what;
  }
}

// One row for expect_requirements: the bytes an operator needs in one memory. Zero is an ordinary
// answer, for a kind that keeps nothing there, and is distinct from an error.
struct RequirementCase {
  const char* what;
  OperatorKind kind;
  MemoryKind memory;
  std::uint64_t expected;
};

// Runs every row against one tensor map. ASSERT_FALSE needs a void function and returns only from
// this helper, so the calling test carries on after it. Page size is not set here; a caller whose
// figures depend on rounding must hold its own override during the call.
void expect_requirements(const ir_common::TensorLookup& tensors,
                         const std::vector<RequirementCase>& cases) {
  for (const RequirementCase& c : cases) {
    auto got = c.kind.memory_requirement(tensors, c.memory);
    ASSERT_FALSE(got.is_error()) << c.what << ": " << got.error().to_string();
    EXPECT_EQ(got.value(), c.expected) << c.what;
  }
}

TEST(MemoryRequirement, SpansInputsAndPages) {
  // Kept as a named local so that it lives through the call below. With 64-byte pages the SRAM
  // figures round up to multiples of 64, while the DRAM and scratchpad rows keep exact sizes such
  // as 200, 50 and 30.
  config::ScopedConfigOverride pages(config_with_page_size(64));
  // Tensors 0..6 of 100, 50, 150, 256, 64, 30 and 200 bytes.
  const TensorLikeMap tensors = byte_tensors({100, 50, 150, 256, 64, 30, 200});
  using MK = MemoryKind;
  // A span covers the output and the operands aliased to it, then is rounded. Concatenation fills
  // exactly its 150-byte output, giving 192. A gather with a 200-byte shared output over a
  // 150-byte output needs max(150, 200) = 200, giving 256. In the row with several outputs, output
  // 0 takes 128, input 5 takes 64 once despite being listed twice, and output 1 takes 64; input 4
  // is in DRAM and adds nothing.
  expect_requirements(tensors, {
      // low = -128, high = max(64, 128): the input lies around the output, counted once.
      {"view in DRAM", kind::View{mt(3), mt(4), 128}, MK::Dram, 256},
      // The output alone reaches further than the input.
      {"view past its input's end", kind::View{mt(4), mt(6), 0}, MK::Dram, 200},
      {"view has nothing in SRAM", kind::View{mt(3), mt(4), 128}, MK::Sram, 0},
      {"concatenation, one page-rounded span", kind::LowLevelConcatenation{{mt(0), mt(1)}, mt(2), {}},
       MK::Sram, 192},
      {"gather writes its output only", kind::DmaCommandGather{mt(0), mt(1), mt(5), {}, mt(2), {}, {}, 0, false, 1, 1},
       MK::Sram, 192},
      {"gather into a larger shared output",
       kind::DmaCommandGather{mt(0), mt(1), {}, mt(6), mt(2), {}, {}, 0, false, 1, 1}, MK::Sram, 256},
      {"gather inputs in the scratchpad are not rounded",
       kind::DmaCommandGather{mt(0), mt(1), mt(5), {}, mt(2), {}, {}, 0, false, 1, 1}, MK::Spm, 30},
      {"reshape in place", kind::LowLevelReshape{mt(0), mt(1)}, MK::Sram, 128},
      // Span of the first output, each distinct input once, each later output, all rounded.
      {"several outputs, an input twice",
       kind::ScheduledSubGraph{{mt(5), mt(5), mt(4)}, {mt(0), mt(1)}, {MK::Sram, MK::Sram, MK::Dram},
                               {MK::Sram, MK::Sram}, 0, 0, 0},
       MK::Sram, 128 + 64 + 64},
      {"first output in the memory anchors the span",
       kind::ScheduledSubGraph{{}, {mt(6), mt(0), mt(1)}, {}, {MK::Dram, MK::Sram, MK::Sram}, 0, 0, 0},
       MK::Sram, 128 + 64},
      {"low level, nothing in DRAM", kind::LowLevelSlice{mt(0), mt(1), 0, {}}, MK::Dram, 0},
      {"high level needs nothing", kind::Reshape{mt(0), mt(1)}, MK::Dram, 0},
      {"unlower in DRAM, not rounded", kind::LowLevelUnlower{mt(0), mt(1), {}}, MK::Dram, 50},
  });
}

// A kind holding a graph needs as much as its most demanding inner operator, not the sum. The two
// unlowers write 100 and 300 bytes, so the answer is 300 rather than 400, and an empty graph gives
// 0.
TEST(MemoryRequirement, NestedGraphsTakeTheirLargestOperator) {
  const Graph nested = nested_graph({byte_tensor(8), byte_tensor(100), byte_tensor(300)}, {mt(0)},
                                    {mt(1), mt(2)},
                                    {kind::LowLevelUnlower{mt(0), mt(1), {}}, kind::LowLevelUnlower{mt(0), mt(2), {}}});
  // The outer tensors are not what the nested operators are measured against.
  const TensorLikeMap outer = byte_tensors({1, 1, 1});
  // The last row nests one subgraph in another, so the maximum has to be passed up through two
  // levels.
  expect_requirements(outer, {
      {"subgraph", kind::SubGraph{{mt(0)}, {mt(1), mt(2)}, nested}, MemoryKind::Dram, 300},
      {"repeat", kind::Repeat{{mt(0)}, {mt(1), mt(2)}, nested, 1}, MemoryKind::Dram, 300},
      {"empty nested graph", kind::RepeatOverSplit{{}, {}, {}, nested_graph({}, {}, {})}, MemoryKind::Dram, 0},
      {"contraction", kind::RepeatedContraction{{mt(0)}, mt(1), nested}, MemoryKind::Dram, 300},
      {"subgraph in a subgraph",
       kind::SubGraph{{}, {}, nested_graph({}, {}, {}, {kind::SubGraph{{mt(0)}, {mt(1), mt(2)}, nested}})},
       MemoryKind::Dram, 300},
  });
}

// Each row makes memory_requirement fail in one way, or checks that a large figure still fits.
// Messages are compared in full, so their wording is part of what is tested.
TEST(MemoryRequirement, FailuresAreReported) {
  config::ScopedConfigOverride pages(config_with_page_size(64));
  // Held unsigned so that adding 1 in the table gives 2^63, one past the signed range, without
  // signed overflow.
  constexpr std::uint64_t kMaxSigned = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kQuarter = std::uint64_t{1} << 62;
  // Tensors 0..3 of 100, 50, 256 and 64 bytes, 4 dynamic, 5 of 2^62 bytes, 6 in f32.
  TensorLikeMap tensors = byte_tensors({100, 50, 256, 64});
  // Pushing appends, so the order of these three calls fixes the indices 4, 5 and 6 used by the
  // rows below.
  tensors.push(dynamic_tensor());
  tensors.push(byte_tensor(kQuarter));
  tensors.push(TensorLike::from_sizes({4}, ElementType(ElementKind::Float32)));

  // The operators with dynamic shapes are named because the expected message contains their debug
  // text; the row and its message must be built from the same value.
  const OperatorKind dynamic_input = kind::LowLevelSlice{mt(4), mt(1), 0, {}};
  const OperatorKind dynamic_output = kind::LowLevelSlice{mt(0), mt(4), 0, {}};
  // Indices 0 and 1 have static shapes in the outer map. Only the nested graph's own tensor 1 is
  // dynamic, so the failure shows that inner operators are measured against inner tensors, and the
  // message prints this operator rather than the subgraph around it.
  const OperatorKind nested_dynamic = kind::LowLevelSlice{mt(0), mt(1), 0, {}};
  const Graph dynamic_inside = nested_graph({byte_tensor(1), dynamic_tensor()}, {mt(0)}, {mt(1)}, {nested_dynamic});
  // The spec wraps a Noop where a CorvaneCommand is required. Building it succeeds; the error
  // appears only when the operator is queried.
  const OperatorKind bad_spec = kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{mt(0), mt(1)})};
  const auto dynamic_text = [](const OperatorKind& kind) {
    return "has dynamic shape:\n" + base::debug_string(kind);
  };
  // An empty message marks a row that must succeed. An empty cause means that only the outermost
  // message is checked.
  struct Case {
    const char* what;
    OperatorKind kind;
    MemoryKind memory;
    std::string message;  // the outermost message
    std::string cause;    // further down the chain, when there is one
  };
  // The view row with offset 2^63 - 1 can still negate it, but the span up to the output's end at
  // 64 is 2^63 + 63, past the signed range, and is reported as an overflow. For coalesce into f32,
  // 2^62 elements are 2^64 bytes, too many even for unsigned 64 bits, while 2^61 elements are 2^63
  // bytes, which fit unsigned but not as a signed offset.
  const std::vector<Case> cases = {
      {"dynamic input", dynamic_input, MemoryKind::Sram, dynamic_text(dynamic_input), ""},
      {"dynamic output", dynamic_output, MemoryKind::Sram, dynamic_text(dynamic_output), ""},
      {"dynamic inside a subgraph", kind::SubGraph{{mt(0)}, {mt(1)}, dynamic_inside}, MemoryKind::Sram,
       dynamic_text(nested_dynamic), ""},
      {"missing operand", kind::LowLevelSlice{mt(9), mt(1), 0, {}}, MemoryKind::Sram,
       "LowLevelSlice: operand 9 has no tensor", "no tensor exists for 9"},
      {"view offset beyond the signed range", kind::View{mt(2), mt(3), kMaxSigned + 1}, MemoryKind::Dram,
       "View: the byte offset of operand 2 is beyond the signed 64-bit range", ""},
      {"view span beyond the signed range", kind::View{mt(2), mt(3), kMaxSigned}, MemoryKind::Dram,
       "View: the memory requirement in Dram overflows 64 bits", ""},
      {"coalesce offset in bytes beyond 64 bits", kind::Coalesce{{mt(0)}, mt(6), {kQuarter}, true},
       MemoryKind::Dram, "Coalesce: the byte offset of operand 0 is beyond the signed 64-bit range", ""},
      {"coalesce offset beyond the signed range", kind::Coalesce{{mt(0)}, mt(6), {kQuarter / 2}, true},
       MemoryKind::Dram, "Coalesce: the byte offset of operand 0 is beyond the signed 64-bit range", ""},
      {"coalesce offsets of another length", kind::Coalesce{{mt(0), mt(1)}, mt(6), {0}, true},
       MemoryKind::Dram, "Coalesce: 2 inputs with 1 offsets", ""},
      {"sum beyond 64 bits",
       kind::ScheduledSubGraph{{}, {mt(5), mt(5), mt(5), mt(5)}, {}, {MemoryKind::Sram}, 0, 0, 0},
       MemoryKind::Sram, "", ""},
      {"sum of distinct outputs beyond 64 bits",
       kind::ScheduledSubGraph{{mt(5)}, {mt(5), mt(0)}, {MemoryKind::Sram}, {MemoryKind::Sram, MemoryKind::Sram}, 0, 0, 0},
       MemoryKind::Sram, "", ""},
      {"malformed spec", bad_spec, MemoryKind::Sram, "inner must be CorvaneCommand", ""},
      {"malformed spec inside a subgraph", kind::SubGraph{{}, {}, nested_graph({}, {}, {}, {bad_spec})},
       MemoryKind::Sram, "inner must be CorvaneCommand", ""},
  };
  for (const Case& c : cases) {
    auto got = c.kind.memory_requirement(tensors, c.memory);
    if (c.message.empty()) {
      // Figures that fit: a repeated output is one map entry.
      ASSERT_FALSE(got.is_error()) << c.what << ": " << got.error().to_string();
      continue;
    }
    ASSERT_TRUE(got.is_error()) << c.what << " gave " << got.value();
    EXPECT_EQ(got.error().message(), c.message) << c.what;
    // The outer message names the operator and operand; the underlying lookup failure is found
    // only in the full text of the chain.
    if (!c.cause.empty()) {
      EXPECT_NE(got.error().to_string().find(c.cause), std::string::npos) << c.what;
    }
  }
}

// Pins the exact limit of the total. Every size is a multiple of the 64-byte page, so rounding
// changes nothing and only the addition can overflow.
TEST(MemoryRequirement, SumsBeyond64BitsAreReported) {
  config::ScopedConfigOverride pages(config_with_page_size(64));
  constexpr std::uint64_t kQuarter = std::uint64_t{1} << 62;
  const TensorLikeMap tensors = byte_tensors({kQuarter, kQuarter, kQuarter, kQuarter, 64});
  using MK = MemoryKind;
  const OperatorKind three = kind::ScheduledSubGraph{{}, {mt(0), mt(1), mt(2)}, {}, {MK::Sram, MK::Sram, MK::Sram}, 0, 0, 0};
  // The fourth quarter comes in as an input, so inputs and outputs go into the same checked sum: 4
  // * 2^62 = 2^64, one more than the largest unsigned value.
  const OperatorKind four = kind::ScheduledSubGraph{{mt(3)}, {mt(0), mt(1), mt(2)}, {MK::Sram}, {MK::Sram, MK::Sram, MK::Sram}, 0, 0, 0};
  auto fits = three.memory_requirement(tensors, MK::Sram);
  ASSERT_FALSE(fits.is_error());
  // 3 * 2^62 is above the signed maximum yet must be returned, so totals use the full unsigned
  // range, unlike aliasing offsets.
  EXPECT_EQ(fits.value(), 3 * kQuarter);
  auto beyond = four.memory_requirement(tensors, MK::Sram);
  ASSERT_TRUE(beyond.is_error());
  EXPECT_EQ(beyond.error().message(), "ScheduledSubGraph: the memory requirement in Sram overflows 64 bits");
}

// Both scratchpad queries must succeed with an empty list for the sample kinds, and must pass on
// the error of a malformed spec instead of returning an empty list.
TEST(Scratchpads, NoneBeforeCommandsAndMalformedSpecsReported) {
  for (const OperatorKind& kind : testing::buildable_kind_samples()) {
    if (kind.is<kind::CorvaneCommandSpec>()) continue;  // the sample wraps a Noop: malformed
    auto compile_time = kind.compile_time_scratchpads();
    auto all = kind.scratchpads();
    ASSERT_FALSE(compile_time.is_error()) << kind.name();
    ASSERT_FALSE(all.is_error()) << kind.name();
    EXPECT_TRUE(compile_time.value().empty()) << kind.name();
    EXPECT_TRUE(all.value().empty()) << kind.name();
  }
  const OperatorKind bad_spec = kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{mt(0), mt(1)})};
  EXPECT_EQ(bad_spec.compile_time_scratchpads().error().message(), "inner must be CorvaneCommand");
  EXPECT_EQ(bad_spec.scratchpads().error().message(), "inner must be CorvaneCommand");
  // The map holds tensor 0 only, although the wrapped Noop also names tensor 1. The expected error
  // is still about the spec, not about a missing operand.
  EXPECT_EQ(bad_spec.aliased_tensor_offsets(byte_tensors({1}), MemoryKind::Sram).error().message(),
            "inner must be CorvaneCommand");
}

}  // namespace
}  // namespace npu::ir::memory_testing
