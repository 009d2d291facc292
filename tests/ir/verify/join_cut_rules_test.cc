// The join and cut kinds' rules (Concatenation, Coalesce, Slice) as tables over small tensor
// maps: each message and limit, the slice decisions on short step lists, empty axes and huge
// steps, the quantisation runs of a slice, and a stored DFG refused by the whole-graph check.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "ir/verify/join_index_rules.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

// A row pairs one operator with the tensors it refers to, because many slice rows need a map of
// their own.
struct JoinCutCase {
  const char* what;
  TensorLikeMap tensors;
  OperatorKind op;
  std::string expected;  // "" for success
};

// Compares complete messages, so a success must give exactly the empty string and a refusal its
// full text.
void expect_join_cut_cases(const std::vector<JoinCutCase>& cases) {
  for (const JoinCutCase& c : cases) EXPECT_EQ(verify_text(c.tensors, c.op), c.expected) << c.what;
}

// Changes the bulk size in a copy of the default target configuration. The rules see it only while
// a ScopedConfigOverride holding it is alive.
config::Config join_cut_bulk(std::uint32_t bulk) {
  config::Config config = config::default_target_config();
  config.size_dram_bulk = bulk;
  return config;
}

// Sizes on the joined axis add up and all others must agree: [2, 3] and [2, 5] on axis 1 give [2,
// 8]. Several rows hold a second mistake to show which check comes first.
TEST(JoinCutRules, Concatenation) {
  const TensorLikeMap two = tensors_at({{1, plain({2, 3})}, {2, plain({2, 5})}, {3, plain({2, 8})},
                                        {4, plain({8, 2})}, {5, plain({2})}});
  // An empty input list is allowed here and reaches the rule, which must refuse it before looking
  // at a first input.
  const auto concat = [](std::vector<std::uint64_t> inputs, std::uint64_t output, std::uint8_t axis) {
    return kind::Concatenation{vts(std::move(inputs)), vt(output), ir_common::AxisIndex{axis}};
  };
  // In the row with axis 2 the output is wrong as well, so its message proves that the axis is
  // checked before sizes. On axis 0 the inputs differ in the other axis, 3 against 5. In the
  // overflow row the sum 2^64 - 1 plus 1 would wrap to 0, so the addition must be checked before
  // the result is compared with the output.
  expect_join_cut_cases({
      {"joined on axis 1", two, concat({1, 2}, 3, 1), ""},
      {"the output transposed", two, concat({1, 2}, 4, 1),
       "output shape([8, 2]) of Concatenation should be [2, 8]"},
      {"no inputs", two, concat({}, 3, 0), "input of concatenation should not be empty"},
      {"inputs of other ranks", two, concat({1, 5}, 3, 0), "input shapes should have same dimension"},
      {"the axis equal to the rank, before any size", two, concat({1, 2}, 4, 2),
       "invalid axis for concatenation"},
      {"other sizes off the axis", two, concat({1, 2}, 3, 0),
       "input dimensions except concatenation axis should have same length"},
      {"one input against its own sizes", two, concat({1}, 1, 1), ""},
      {"a missing further input", two, concat({1, 9}, 3, 1), "no tensor exists for 9"},
      {"sizes on the axis past 64 bits",
       tensors_at({{1, plain({2, ~0ull})}, {2, plain({2, 1})}, {3, plain({2, 1})}}),
       concat({1, 2}, 3, 1), "the sizes on the concatenation axis overflow 64 bits"},
      {"an undetermined dynamic input", tensors_at({{1, undetermined(2)}, {2, plain({2, 5})}}),
       concat({1, 2}, 2, 1), "tensor1 has a DynamicShape shape, which has no sizes by axis position"},
  });
}

// Covers where each piece lands in the output and whether its offset, counted in bytes, is a
// multiple of the configured bulk size.
TEST(JoinCutRules, CoalesceAgainstTheBulkSize) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> inputs;
    std::vector<std::uint64_t> offset;
    bool safe;
    std::uint32_t bulk;
    std::string expected;
    // Comes last with a default, so rows can leave it out. Only the four-bit rows name output 6,
    // whose element type matches theirs.
    std::uint64_t output = 2;
  };
  // 1: 16 f32, 2: 96 f32 output, 3: 16 f16, 4: rank 2, 5: 96 raw_i5, 6: 64 i4 output.
  const TensorLikeMap tensors =
      tensors_at({{1, plain({16})}, {2, plain({96})}, {3, plain({16}, ElementKind::Float16)},
                  {4, plain({4, 4})}, {5, plain({96}, ElementKind::RawInt5)},
                  {6, plain({64}, ElementKind::RawInt4)}, {7, plain({16}, ElementKind::RawInt4)}});
  // Offsets count elements. Offset 80 of f32 is 320 bytes, a multiple of 32, and 80 + 16 ends
  // exactly at 96. Offset 88 is aligned too but ends at 104, which only the safe form refuses.
  // Offset 4 is 16 bytes and unaligned, even as a surplus offset without a piece. Sixty-three
  // four-bit elements round up to 32 bytes. An offset of 2^64 - 16 plus 16 wraps to 0, yet must
  // still count as out of range; its 2^63 - 8 bytes divide by 8 but not by 32, hence that row's
  // bulk size.
  const std::vector<Case> cases = {
      {"a safe piece that ends at the end", {1}, {80}, true, 32, ""},
      {"a safe piece past the end", {1}, {88}, true, 32, "input must be within the range of output"},
      {"an unsafe piece past the end", {1}, {88}, false, 32, ""},
      {"an unaligned offset", {1}, {4}, true, 32, "Given offset should align dram bulk size."},
      {"an unaligned offset beyond the pieces", {1}, {0, 4}, true, 32,
       "Given offset should align dram bulk size."},
      {"another element type, before the empty list", {3}, {0}, true, 32,
       "tensor3(Float16) should have the same type with that of tensor2(Float32)"},
      {"no pieces", {}, {}, true, 32, "input of coalesce should not be empty"},
      {"pieces of other ranks", {1, 4}, {0, 0}, false, 32, "input shapes should have same dimension"},
      {"more pieces than offsets", {1, 1}, {0}, true, 32, ""},
      {"four-bit elements round up", {7}, {63}, false, 32, "", 6},
      {"an offset whose end wraps", {7}, {std::numeric_limits<std::uint64_t>::max() - 15}, true, 8,
       "input must be within the range of output", 6},
      {"a bulk size of 0", {1}, {0}, true, 0,
       "size_dram_bulk of the target configuration is 0, so no coalesce offset can be aligned to "
       "it"},
      {"an offset whose bytes overflow", {1}, {std::numeric_limits<std::uint64_t>::max()}, true, 32,
       "the byte size of offset 18446744073709551615 overflows 64 bits"},
  };
  for (const Case& c : cases) {
    // Must be in place before the rule runs and lasts for one row, so a bulk size of 0 or 8 cannot
    // leak into the next.
    const config::ScopedConfigOverride config(join_cut_bulk(c.bulk));
    EXPECT_EQ(outcome(verify_coalesce(tensors, vts(c.inputs), vt(c.output), c.offset, c.safe)),
              c.expected)
        << c.what;
  }
  const config::ScopedConfigOverride config(join_cut_bulk(32));
  // The same tensor is input and output, so type and rank agree and nothing else can be reported
  // first. The byte size is needed even for offset 0 and an unsafe piece.
  EXPECT_EQ(outcome(verify_coalesce(tensors_at({{5, plain({96}, ElementKind::RawInt5)}}), vts({5}),
                                    vt(5), {0}, false)),
            "coalesce output element type RawInt5 has no byte size, so its offsets cannot be aligned");
}

// Input and output are fixed as tensors 1 and 2, which is the numbering `slice_pair` uses. The two
// helpers have to be changed together.
OperatorKind slice(std::vector<std::uint64_t> offset, std::vector<std::int64_t> steps) {
  return kind::Slice{vt(1), vt(2), std::move(offset), std::move(steps)};
}

TensorLikeMap slice_pair(TensorLike input, TensorLike output) {
  return tensors_at({{1, std::move(input)}, {2, std::move(output)}});
}

// Every position the output would read, offset plus index times step, has to lie inside the input
// axis. The rows cover clamped offsets, steps of zero, backward steps and products too large for
// 64 bits.
TEST(JoinCutRules, SliceInclusion) {
  // Chosen so that the last of five positions lands on 4 * 2^62 = 2^64, which wraps to 0 and would
  // look like a valid position. The rule must notice the overflow instead of testing the wrapped
  // value.
  constexpr std::int64_t kHugeStep = std::int64_t{1} << 62;
  const std::string outside = "sliced output should be included in the input";
  // Offset 7 on an axis of 5 is clamped to 4, so one position fits and a second does not. From 4
  // with step -1 the positions are 4, 3, 2, 1, 0, and a sixth would be -1. A zero step is refused
  // for a single position but accepted for an empty output, which reads nothing. With the lowest
  // int64 as step, the third position is -2^64, which also wraps to 0. A short step list must be
  // refused by length, since its second axis, 8 out of 4, would otherwise go unexamined.
  expect_join_cut_cases({
      {"an offset past the end, clamped", slice_pair(plain({5}), plain({1})), slice({7}, {1}), ""},
      {"two positions from the clamped offset", slice_pair(plain({5}), plain({2})), slice({7}, {1}),
       outside},
      {"backwards over the whole axis", slice_pair(plain({5}), plain({5})), slice({4}, {-1}), ""},
      {"backwards one too many", slice_pair(plain({5}), plain({6})), slice({4}, {-1}), outside},
      {"a zero step", slice_pair(plain({5}), plain({1})), slice({0}, {0}), outside},
      {"an empty output with a zero step", slice_pair(plain({5}), plain({0})), slice({0}, {0}), ""},
      {"a step list shorter than the axes", slice_pair(plain({4, 4}), plain({4, 8})),
       slice({0, 0}, {1}), "invalid dimensions"},
      {"an offset list of another rank", slice_pair(plain({4, 4}), plain({4, 4})), slice({0}, {1}),
       "invalid dimensions"},
      {"a non-empty slice of an empty axis", slice_pair(plain({0}), plain({1})), slice({0}, {-1}),
       outside},
      {"a huge step over five positions", slice_pair(plain({5}), plain({5})), slice({0}, {kHugeStep}),
       outside},
      {"a huge backward step", slice_pair(plain({5}), plain({3})),
       slice({0}, {std::numeric_limits<std::int64_t>::min()}), outside},
  });
}

// Besides the element type, a slice has to keep the quantisation: per-tensor parameters unchanged,
// per-axis parameters cut to the same run of positions as the data.
TEST(JoinCutRules, SliceElementTypes) {
  using Q = ir_common::QuantizationParameter;
  std::vector<Q> eight;
  // Every position gets its own range, -1 to 1 up to -8 to 8. With equal parameters a run taken
  // one position off would go unnoticed.
  for (int i = 0; i < 8; ++i) eight.push_back(Q{-1.0 - i, 1.0 + i});
  // Elements 2 to 5, the run that offset 2 and output size 4 select. Their ranges start at -3 to
  // 3. The next list is the same length but starts one position earlier.
  const std::vector<Q> two_to_five(eight.begin() + 2, eight.begin() + 6);
  const std::vector<Q> one_to_four(eight.begin() + 1, eight.begin() + 5);
  // Quantises along axis 1 unless told otherwise. The number of parameters is not tied to the axis
  // size here, and the row with six parameters for an axis of 8 relies on that.
  const auto per_axis = [](std::vector<std::uint64_t> sizes, std::vector<Q> params,
                           std::vector<std::uint8_t> axes = {1}) {
    return typed(plain(std::move(sizes)), quantized(ElementKind::Int8, std::move(params), std::move(axes)));
  };
  const TensorLike per_tensor = typed(plain({4}), quantized(ElementKind::Int8, {Q{-1, 1}}));
  const TensorLike other_tensor = typed(plain({4}), quantized(ElementKind::Int8, {Q{-2, 2}}));
  // Equal types alone are not enough: f16 to f16 is refused while raw i64 to raw i64 passes. The
  // quantisation axes are compared before the values. In the row with six parameters, offset 4 and
  // size 4 ask for parameters 4 to 7, so the run has to be checked against the list before it is
  // read. A quantisation axis of 2 with two offsets has no start for its run and is reported too.
  expect_join_cut_cases({
      {"f16 to f16", slice_pair(plain({4}, ElementKind::Float16), plain({4}, ElementKind::Float16)),
       slice({0}, {1}), "not implemented: input_element_type: Float16, output_element_type: Float16"},
      {"f32 to bf16", slice_pair(plain({4}), plain({4}, ElementKind::Bfloat16)), slice({0}, {1}),
       "not implemented: input_element_type: Float32, output_element_type: Bfloat16"},
      {"raw i64 kept", slice_pair(plain({4}, ElementKind::RawInt64), plain({4}, ElementKind::RawInt64)),
       slice({0}, {1}), ""},
      {"the same per-tensor parameters", slice_pair(per_tensor, per_tensor), slice({0}, {1}), ""},
      {"other per-tensor parameters", slice_pair(per_tensor, other_tensor), slice({0}, {1}),
       "the per-tensor quantization parameters, [QuantizationParameter { min: -1.0, max: 1.0 }], for "
       "Slice's input tensor at index 1 are different from the quantization parameters, "
       "[QuantizationParameter { min: -2.0, max: 2.0 }], for its output tensor at index 2"},
      {"the slice's own parameters", slice_pair(per_axis({3, 8}, eight), per_axis({3, 4}, two_to_five)),
       slice({0, 2}, {1, 1}), ""},
      {"parameters one position off",
       slice_pair(per_axis({3, 8}, eight), per_axis({3, 4}, one_to_four)), slice({0, 2}, {1, 1}),
       "the quantization parameters, {AxisIndex(1): [QuantizationParameter { min: -3.0, max: 3.0 }, "
       "QuantizationParameter { min: -4.0, max: 4.0 }, QuantizationParameter { min: -5.0, max: 5.0 "
       "}, QuantizationParameter { min: -6.0, max: 6.0 }]}, for the slice of Slice's input tensor at "
       "index 1 are different from the quantization parameters, {AxisIndex(1): "
       "[QuantizationParameter { min: -2.0, max: 2.0 }, QuantizationParameter { min: -3.0, max: 3.0 "
       "}, QuantizationParameter { min: -4.0, max: 4.0 }, QuantizationParameter { min: -5.0, max: "
       "5.0 }]}, for its output tensor at index 2"},
      {"other quantisation axes", slice_pair(per_axis({3, 8}, eight), per_axis({3, 4}, two_to_five, {0})),
       slice({0, 2}, {1, 1}),
       "the quantization axes, [AxisIndex(1)], for Slice's input tensor at index 1 are different "
       "from the quantization axes, [AxisIndex(0)], for its output tensor at index 2"},
      {"a run past the input's parameters",
       slice_pair(per_axis({3, 8}, std::vector<Q>(eight.begin(), eight.begin() + 6)),
                  per_axis({3, 4}, two_to_five)),
       slice({0, 4}, {1, 1}),
       "tensor1: the quantization parameters of axis 1 from 4 for 4 lie outside its 6 parameters"},
      {"a quantisation axis past the offsets",
       slice_pair(per_axis({3, 8}, eight, {2}), per_axis({3, 4}, two_to_five, {2})),
       slice({0, 2}, {1, 1}), "quantization axis 2 of the sliced tensor has no offset (offsets: 2)"},
  });
}

// A DFG stored as container bytes holding a slice with a short step list: read back, it is
// refused by the whole-graph check.
TEST(JoinCutRules, StoredSliceRefusedByTheGraphCheck) {
  SerializedGraph stored;
  // The pushes assign indices 0 and 1, and the inputs, outputs and operator below refer to the
  // tensors by these numbers, so the order of pushes matters.
  stored.tensors.push(plain({2, 3}));
  stored.tensors.push(plain({2, 3}));
  stored.inputs = {vt(0)};
  stored.outputs = {vt(1)};
  // Two offsets but only one step for tensors of two axes. This is the only defect in the graph,
  // so the cause at the end of the chain can only come from the slice rule.
  stored.operators.add_operator(Operator{"cut", kind::Slice{vt(0), vt(1), {0, 0}, {1}}});
  // Building the graph and writing it do not apply the slice rule: the bytes are produced although
  // the operator is invalid. Reading them back succeeds as well, so the refusal is left to
  // verify().
  const auto bytes = container::VelmoraIR{Graph::from_serialized(std::move(stored))}.to_bytes();
  // ASSERT is needed because the next step dereferences the result. The same holds for the read
  // below.
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  const auto read = container::VelmoraIR::from_bytes(*bytes);
  ASSERT_TRUE(read.has_value()) << read.error().message();
  const base::Status result = std::get<Graph>(read->value).verify();
  ASSERT_FALSE(result.has_value());
  const std::vector<std::string> chain = result.error().chain();
  // The size is asserted before the entries are indexed. The chain runs from the outermost context
  // to the cause: graph, operator, rule.
  ASSERT_EQ(chain.size(), 3u) << result.error().to_string();
  EXPECT_EQ(chain[0], "operator 'cut' at index 0 failed to pass the validity check");
  // Only the heading is compared, because the operator's context continues after these 32
  // characters.
  EXPECT_EQ(chain[1].substr(0, 32), "verification of operator failed:");
  EXPECT_EQ(chain[2], "invalid dimensions");
}

}  // namespace
}  // namespace npu::ir::verify_testing
