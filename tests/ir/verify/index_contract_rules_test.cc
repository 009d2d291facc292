// The indexing and contracting kinds' rules (Gather, Scatter, their kernels, Einsum, Conv) and
// Unpack as tables over small tensor maps: each message and limit, the kernels' index check
// before the shared rule, and a sweep of extreme field values that must end in success or a
// report, never a stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/debug.h"
#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "ir/verify/join_index_rules.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using Q = ir_common::QuantizationParameter;

// One table row. The tensor map is held by value, so a row owns everything its rule reads and rows
// cannot affect each other.
struct IndexCase {
  const char* what;
  TensorLikeMap tensors;
  OperatorKind op;
  std::string expected;  // "" for success
};

// The whole report text is compared, so changing any wording or printed number in a rule fails its
// row. EXPECT rather than ASSERT lets the remaining rows run after a failure, and `what` names the
// row that broke.
void expect_index_cases(const std::vector<IndexCase>& cases) {
  for (const IndexCase& c : cases) EXPECT_EQ(verify_text(c.tensors, c.op), c.expected) << c.what;
}

// Two of the three arguments share a type, so a swap compiles silently: the order is sparse axis,
// batch axis, dummy index.
ir_common::Sparsity sparsity_of(std::uint64_t sparse_axis, std::uint64_t batch_axis,
                                std::int32_t dummy_index) {
  ir_common::Sparsity s;
  s.sparse_axis = sparse_axis;
  s.batch_axis = batch_axis;
  s.dummy_index = dummy_index;
  return s;
}

// Most rows break one condition against a valid base. The rows that break two fix the order of the
// checks, because only the first broken rule is reported.
TEST(IndexContractRules, Gather) {
  // 1: input, 2: indices, 3: dense output, 4: a wrong output, 5: sparse indices, 6: their output.
  const TensorLikeMap t = tensors_at({{1, plain({4, 5, 6})}, {2, plain({2, 3}, ElementKind::RawInt32)},
                                      {3, plain({4, 2, 3, 6})}, {4, plain({4, 6})},
                                      {5, plain({8, 16}, ElementKind::RawInt32)},
                                      {6, plain({4, 8, 16, 6})}, {7, labeled({{Axis::Batch, 4}})},
                                      {8, plain({4, 5, 6}, ElementKind::RawInt64)}});
  // Leaving out `s` gives the dense form. The sparse conditions are exercised only by rows that
  // pass a Sparsity.
  const auto gather = [](std::uint64_t input, std::uint64_t indices, std::uint64_t output,
                         std::uint64_t axis, std::optional<ir_common::Sparsity> s = std::nullopt) {
    return kind::Gather{vt(input), vt(indices), vt(output), axis, s};
  };
  // The expected output is the input with the gathered axis replaced by all index axes: [4, 5, 6]
  // on axis 1 with indices [2, 3] gives [4, 2, 3, 6], and sparse indices [8, 16] give [4, 8, 16,
  // 6]. The "sparse axis first" row also has a batch axis of 3, so it shows the sparse axis is
  // checked before the batch axis. The raw i64 kernel row uses indices of shape [4, 5, 6], which
  // do not fit the output either, yet the element type is what gets reported.
  expect_index_cases({
      {"dense", t, gather(1, 2, 3, 1), ""},
      {"the gathered axis dropped", t, gather(1, 2, 4, 1),
       "output_shape ([4, 6]) != expected_output_shape ([4, 2, 3, 6])"},
      {"sparse", t, gather(1, 5, 6, 1, sparsity_of(1, 0, 0)), ""},
      {"sparse axis first", t, gather(1, 5, 6, 1, sparsity_of(0, 3, 0)),
       "Currently, sparse_axis(0) should be the last of indices_shape([8, 16])"},
      {"batch axis last", t, gather(1, 5, 6, 1, sparsity_of(1, 1, 0)),
       "Currently, batch_axis(1) should be the first of indices_shape([8, 16])"},
      {"a dummy index", t, gather(1, 5, 6, 1, sparsity_of(1, 0, 7)),
       "Currently, dummy_index(7) should be 0"},
      {"a labeled output", t, gather(1, 2, 7, 1),
       "Condition failed: `tensors.try_get(output)?.shape.is_unlabeled()`"},
      {"labeled input and output: the input first", t, gather(7, 2, 7, 1),
       "Condition failed: `tensors.try_get(input)?.shape.is_unlabeled()`"},
      {"an axis past the input", t, gather(1, 2, 3, 3), "gather axis 3 is not below the input's 3 axes"},
      {"a kernel with raw i32 indices", t,
       kind::GatherKernel{vt(1), vt(2), std::nullopt, vt(3), 1, std::nullopt}, ""},
      {"a kernel with raw i64 indices", t,
       kind::GatherKernel{vt(1), vt(8), std::nullopt, vt(3), 1, std::nullopt},
       "Condition failed: `tensors.try_get(indices)?.element_type.is_raw_int32()`"},
      {"a kernel's sparsity", t,
       kind::GatherKernel{vt(1), vt(5), std::nullopt, vt(6), 1, sparsity_of(0, 0, 0)},
       "Currently, sparse_axis(0) should be the last of indices_shape([8, 16])"},
  });
}

// Table [10, 4] scattered on axis 0 with three indices expects updates [3, 4]: the size on the
// axis becomes the number of indices and the other sizes stay.
TEST(IndexContractRules, Scatter) {
  // 1: table, 2: updates, 3: i32 indices, 4: output, 5: i64 indices, 6: quantised i32 indices.
  const TensorLikeMap t = tensors_at(
      {{1, plain({10, 4})}, {2, plain({3, 4})}, {3, plain({3}, ElementKind::RawInt32)},
       {4, plain({10, 4})}, {5, plain({3}, ElementKind::RawInt64)},
       {6, typed(plain({3}), quantized(ElementKind::Int32, {Q{-1, 1}}))},
       {7, plain({3, 4}, ElementKind::Float16)}, {8, plain({2, 4})}, {9, plain({40})}});
  // The table is tensor 1 in each row. The output defaults to tensor 4, which has the table's
  // shape and type, so only the rank row has to name another.
  const auto scatter = [](std::uint64_t updates, std::uint64_t indices, std::uint64_t axis,
                          std::uint64_t output = 4) {
    return kind::Scatter{vt(1), vt(updates), vt(indices), vt(output), axis};
  };
  // Scatter takes raw i32 and raw i64 indices but refuses a quantised i32, so the bare integer
  // width is not enough. ScatterKernel accepts only raw i32. Its failing row also has Float16
  // updates and axis 2 of a rank 2 table, both of which the shared rule would refuse, so the index
  // message proves that the kernel's own check runs first.
  expect_index_cases({
      {"raw i32 indices", t, scatter(2, 3, 0), ""},
      {"raw i64 indices", t, scatter(2, 5, 0), ""},
      {"quantised i32 indices", t, scatter(2, 6, 0), "indices must be i32 or i64 type"},
      {"updates of another type", t, scatter(7, 3, 0),
       "tensor7(Float16) should have the same type with that of tensor4(Float32)"},
      {"an axis past the table", t, scatter(2, 3, 2), "axis out of range"},
      {"an output of another rank", t, scatter(2, 3, 0, 9),
       "tensor1([10, 4]) should have a same dimension with that of tensor9([40])"},
      {"updates of other sizes", t, scatter(8, 3, 0),
       "updates_shape ([2, 4]) != expected_updates_shape ([3, 4])"},
      {"a kernel with raw i64 indices, before the scatter rule", t,
       kind::ScatterKernel{vt(1), vt(7), vt(5), vt(4), 2},
       "Condition failed: `tensors.try_get(indices)?.element_type.is_raw_int32()`"},
      {"a kernel with raw i32 indices", t, kind::ScatterKernel{vt(1), vt(2), vt(3), vt(4), 0}, ""},
  });
}

// These rows compare the number of equation letters with the number of axes. Sizes are not what
// fails here: the refused rows differ in counts of inputs, letters or axes.
TEST(IndexContractRules, EinsumShapes) {
  // Tensor 3, of rank 2, is the output of every row, so "ac" fits it and "acd" does not. Tensor 4
  // has one axis and serves as the bias, which fits "c" but not "ac".
  const TensorLikeMap t = tensors_at({{1, plain({2, 3})}, {2, plain({3, 4, 5})}, {3, plain({2, 4})},
                                      {4, plain({4})}});
  // Without a bias its equation stays empty. A row that passes a bias must pass the equation too,
  // or the two would not agree in rank.
  const auto einsum = [](std::vector<std::uint64_t> inputs, std::vector<std::string> equations,
                         std::string output_equation, std::optional<TensorIndex> bias = std::nullopt,
                         std::string bias_equation = "") {
    return kind::Einsum{vts(std::move(inputs)), vt(3), std::move(equations), std::move(output_equation),
                        bias, std::move(bias_equation)};
  };
  // In the "short equation" row "bc" has two letters for tensor 2, which has three axes. The last
  // row gives one input and one equation, so the counts agree, but a bias scale is judged against
  // an input and a filter and there is no filter.
  expect_index_cases({
      {"two inputs, one equation", t, einsum({1, 2}, {"ab"}, "ac"),
       "invalid number of inputs(2) for equation(1)"},
      {"a short equation", t, einsum({1, 2}, {"ab", "bc"}, "ac"),
       "invalid input ndims([2, 3]) for input equations([\"ab\", \"bc\"])"},
      {"a long output equation", t, einsum({1, 2}, {"ab", "bcd"}, "acd"),
       "invalid output ndim(2) for equation(acd)"},
      {"no bias", t, einsum({1, 2}, {"ab", "bcd"}, "ac"), ""},
      {"a bias of another rank", t, einsum({1, 2}, {"ab", "bcd"}, "ac", vt(4), "ac"),
       "invalid bias ndim(1) for equation(ac)"},
      {"an unquantised bias", t, einsum({1, 2}, {"ab", "bcd"}, "ac", vt(4), "c"), ""},
      {"a bias with one input", t, einsum({1}, {"ab"}, "ac", vt(4), "c"),
       "an einsum with a bias needs an input and a filter, but has 1 inputs"},
  });
}

// For a quantised einsum with a bias, the bias scale has to equal input scale times filter scale
// within a small tolerance. The test covers both sides of that tolerance and then the cases where
// the number of scales does not allow the comparison.
TEST(IndexContractRules, EinsumBiasScales) {
  // An Int8 range from -1 to 1 spans 2 over 255 steps, hence 2/255. The filter's range from -2 to
  // 2 gives 4/255. These constants must follow the ranges of `input` and `filter` below.
  const double input_scale = 2.0 / 255;
  const double filter_scale = 4.0 / 255;
  // Builds a bias whose scale is the exact product times `factor`, so a factor of 1 is a perfect
  // match and the distance from 1 is the relative error.
  const auto bias_with = [&](double factor) {
    const double scale = input_scale * filter_scale * factor;
    // Int32 has 4294967295 steps between its lowest and highest value, so a range of that many
    // scales, starting at 0, yields the wanted scale when it is divided back.
    return typed(plain({4}), quantized(ElementKind::Int32, {Q{0, scale * 4294967295.0}}));
  };
  const TensorLike input = typed(plain({2, 3}), quantized(ElementKind::Int8, {Q{-1, 1}}));
  const TensorLike filter = typed(plain({3, 4}), quantized(ElementKind::Int8, {Q{-2, 2}}));
  // Two parameters along axis 1 make two filter scales. They are equal to each other, so a refusal
  // can only come from their number, not from their values.
  const TensorLike per_channel_filter =
      typed(plain({3, 4}), quantized(ElementKind::Int8, {Q{-2, 2}, Q{-2, 2}}, {1}));
  const TensorLike per_channel_input =
      typed(plain({2, 3}), quantized(ElementKind::Int8, {Q{-1, 1}, Q{-1, 1}}, {1}));
  // The equations multiply [2, 3] by [3, 4] into [2, 4], and the bias runs along the output's last
  // axis. The shape rules therefore pass and the scale rules are reached.
  const OperatorKind op = kind::Einsum{vts({1, 2}), vt(3), {"ab", "bc"}, "ac", vt(4), "c"};
  const auto run = [&](TensorLike in, TensorLike f, TensorLike b) {
    return verify_text(tensors_at({{1, std::move(in)}, {2, std::move(f)}, {3, plain({2, 4})},
                                   {4, std::move(b)}}),
                       op);
  };
  // A relative error of 1e-12 is accepted, since the product and the stored range go through
  // floating-point rounding. An error of 1e-3 is refused below.
  EXPECT_EQ(run(input, filter, bias_with(1 + 1e-12)), "");
  const std::string gap = run(input, filter, bias_with(1 + 1e-3));
  // Only the fixed first 14 and last 11 characters are compared. The scales printed between them
  // are computed floating-point values, which the test does not pin.
  EXPECT_EQ(gap.substr(0, 14), "filter_scales(") << gap;
  EXPECT_EQ(gap.substr(gap.size() - 11), ") * f == b)") << gap;
  // The numbers of scales are compared before their values: two on the filter against one on the
  // bias is refused even though each filter scale would match.
  EXPECT_EQ(run(input, per_channel_filter, bias_with(1)), "einsum filter has 2 scales but its bias has 1");
  // The input must have a single scale for the product to be defined, so a per-channel input is
  // refused with its tensor named, even though both of its parameters are equal.
  EXPECT_EQ(run(per_channel_input, filter, bias_with(1)).substr(0, 8), "tensor1 ");
  EXPECT_NE(run(per_channel_input, filter, bias_with(1)).find("which has no single scale"),
            std::string::npos);
}

// Calls the convolution rule directly with the counts of pads, strides and dilations. The filter
// shape is fixed, so each case varies the input's rank, the three counts or the bias.
TEST(IndexContractRules, Conv) {
  const auto conv = [](TensorLike input, std::size_t pads, std::size_t strides, std::size_t dilations,
                       TensorLike bias = plain({4})) {
    return outcome(verify_conv(tensors_at({{1, std::move(input)}, {2, plain({4, 3, 3, 3, 3})},
                                           {3, std::move(bias)}}),
                               vt(1), vt(2), vt(3), pads, strides, dilations));
  };
  const std::string lengths = "length of stride: {}, dilation: {}, and padding {} should be same "
                              "as kernel ndim {}";
  // A rank 4 input has two kernel axes. It gets the same answer as the labeled shape below,
  // although its own shape is unlabeled and its counts agree.
  EXPECT_EQ(conv(plain({1, 3, 8, 8}), 2, 2, 2), "Labeled Conv is currently supported by Conv2d.");
  EXPECT_EQ(conv(labeled({{Axis::Batch, 1}, {Axis::Channel, 3}, {Axis::Height, 8}}), 1, 1, 1),
            "Labeled Conv is currently supported by Conv2d.");
  EXPECT_EQ(conv(plain({1, 3, 8, 8, 8}), 3, 3, 3), "");
  // The number of kernel axes is the input's rank less two: rank 5 gives 3, so all three counts
  // must be 3. The next case shows that one differing count is enough to be refused.
  EXPECT_EQ(conv(plain({1, 3, 8, 8, 8}), 2, 2, 2),
            "length of stride: 2, dilation: 2, and padding 2 should be same as kernel ndim 3");
  EXPECT_EQ(conv(plain({1, 3, 8, 8, 8}), 2, 3, 3),
            "length of stride: 3, dilation: 3, and padding 2 should be same as kernel ndim 3");
  // With rank 1 the subtraction 1 - 2 wraps in unsigned 64-bit arithmetic to 18446744073709551615.
  // No list has that length, so the input ends in a report.
  EXPECT_EQ(conv(plain({3}), 0, 0, 0),
            "length of stride: 0, dilation: 0, and padding 0 should be same as kernel ndim "
            "18446744073709551615");
  // Rank 3 means one kernel axis, so counts of 1 pass the length rule and the quantisation rule is
  // reached. The bias has two parameters while the filter is not quantised.
  EXPECT_EQ(conv(plain({1, 3, 8}), 1, 1, 1,
                 typed(plain({4}), quantized(ElementKind::Int32, {Q{0, 1}, Q{0, 1}}, {0}))),
            "the numbers of quantization parameters of filter and bias should match");
}

ir_common::TagSizeStride unpack_axis(const char* label, std::uint64_t size, std::int64_t stride) {
  return ir_common::TagSizeStride{AxisTag::labelled(ir_common::AxisTagLabel{label}), size, stride};
}

// The partitioning axis and the tail alignment are the same for every shape built here, so two
// projections differ only in how axes are divided between the slice and the tail.
TensorLike projection(std::vector<ir_common::TagSizeStride> in_slice,
                      std::vector<ir_common::TagSizeStride> tail) {
  ir_common::ProjectionShape shape;
  shape.partitioning_shape.axes = {unpack_axis("P", 2, 64)};
  shape.in_slice_shape.axes = std::move(in_slice);
  shape.tail_shape.axes = std::move(tail);
  shape.tail_shape_alignment = 1;
  return shaped(std::move(shape), ElementKind::RawInt8);
}

// Unpacking moves axes from the front of the tail to the end of the in-slice part. The joined axis
// list must stay the same: [H] with [C, W] becomes [H, C] with [W], and both read H, C, W.
TEST(IndexContractRules, Unpack) {
  // The strides nest: W covers 8 at stride 1, C steps by 8 and covers 16, H steps by 16 and covers
  // 64, and the partitioning axis steps by 64.
  const auto h = unpack_axis("H", 4, 16);
  const auto c = unpack_axis("C", 2, 8);
  const auto w = unpack_axis("W", 8, 1);
  const TensorLike packed = projection({h}, {c, w});
  const TensorLike unpacked = projection({h, c}, {w});
  const auto run = [](const TensorLike& in, const TensorLike& out) {
    return verify_text(tensors_at({{1, in}, {2, out}}), kind::Unpack{vt(1), vt(2)});
  };
  EXPECT_EQ(run(packed, unpacked), "");
  // A move of no axes is accepted: the in-slice part may stay as it is but may not shrink, which
  // the reversed pair below shows.
  EXPECT_EQ(run(packed, packed), "");
  // Takes the expected text from the shape's own debug output, so this test does not fix that
  // format. The pointer from get_if is dereferenced unchecked, so call it only with tensors made
  // by `projection`.
  const auto in_slice_of = [](const TensorLike& t) {
    return base::debug_string(t.shape.get_if<ir_common::ProjectionShape>()->in_slice_shape);
  };
  EXPECT_EQ(run(unpacked, packed), "output shape is not unpacked than input: " +
                                       in_slice_of(unpacked) + " " + in_slice_of(packed));
  // The same three axes in the order H, W, C are a mismatch, so order counts as well as
  // membership. The following case drops W altogether and gets the same kind of report.
  const std::string reordered = run(packed, projection({h}, {w, c}));
  EXPECT_EQ(reordered.substr(0, 15), "axes mismatch: ") << reordered;
  const std::string shorter = run(packed, projection({h, c}, {}));
  EXPECT_EQ(shorter.substr(0, 15), "axes mismatch: ") << shorter;
  EXPECT_EQ(run(packed, typed(unpacked, ElementType(ElementKind::RawUint8))),
            "tensor1(RawInt8) should have the same type with that of tensor2(RawUint8)");
  // Copies the valid output and changes only the partitioning base. The axes still agree, so the
  // refusal shows that the base is part of the comparison.
  ir_common::ProjectionShape other = *unpacked.shape.get_if<ir_common::ProjectionShape>();
  other.partitioning_shape.base = 1;
  const std::string partitioning = run(packed, shaped(other, ElementKind::RawInt8));
  EXPECT_EQ(partitioning.substr(0, 30), "partitioning shape mismatch: i") << partitioning;
  // A plain shape has no split between slice and tail. The rule reports this instead of reading a
  // projection that is not there.
  EXPECT_EQ(run(packed, plain({4, 2, 8}, ElementKind::RawInt8)).substr(0, 12), "low level op");
}

// Extreme field values reach every rule: each ends in success or a report, never a stop.
TEST(IndexContractRules, ExtremeFieldValuesNeverStop) {
  // Zero, the top bit and the maximum are the values at which unsigned sums, products, divisions
  // and axis lookups break down; 1 and 2 keep some combinations ordinary.
  const std::vector<std::uint64_t> values = {0, 1, 2, std::uint64_t{1} << 63,
                                             std::numeric_limits<std::uint64_t>::max()};
  // The lowest int64 has no positive counterpart, so negating it or taking its absolute value
  // overflows. Zero is a step that never moves.
  const std::vector<std::int64_t> steps = {0, 1, -1, std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()};
  // Includes an empty axis in tensor 4 and shapes in several forms, so rules that read sizes by
  // axis position also meet shapes they may not be able to read.
  const TensorLikeMap t = tensors_at(
      {{1, plain({4, 5})}, {2, plain({2}, ElementKind::RawInt32)}, {3, plain({4, 5})},
       {4, plain({0, 5})}, {5, determined({4, 5})}, {6, undetermined(2)}, {7, split_tensor(2)},
       {8, lowered()}});
  for (const std::uint64_t v : values) {
    // The override belongs to the loop body, so each value gets its own bulk size and the previous
    // one is withdrawn first.
    const config::ScopedConfigOverride config([&] {
      config::Config c = config::default_target_config();
      // The cast keeps the low 32 bits: 2^63 becomes 0 and the maximum becomes 4294967295, so a
      // bulk size of zero is tried twice.
      c.size_dram_bulk = static_cast<std::uint32_t>(v);
      return c;
    }());
    for (const std::int64_t s : steps) {
      // Every ordered pair of the eight tensors is tried, a tensor with itself included. With five
      // values and five steps that makes 5 * 5 * 64 = 1600 rounds.
      for (std::uint64_t a = 1; a <= 8; ++a) {
        for (std::uint64_t b = 1; b <= 8; ++b) {
          // `a` and `b` stand in for inputs, outputs, updates and bias in turn. The concatenation
          // axis is narrowed to 8 bits, so 2^63 becomes 0 and the maximum becomes 255. Only the
          // slice uses `s`.
          const std::vector<OperatorKind> ops = {
              kind::Slice{vt(a), vt(b), {v, v}, {s, s}},
              kind::Concatenation{vts({a, b}), vt(3), ir_common::AxisIndex{static_cast<std::uint8_t>(v)}},
              kind::Gather{vt(a), vt(2), vt(b), v, sparsity_of(v, v, 0)},
              kind::Scatter{vt(a), vt(b), vt(2), vt(3), v},
              kind::Einsum{vts({a, b}), vt(3), {"ab", "cd"}, "ef", vt(b), "gh"},
              kind::Unpack{vt(a), vt(b)},
          };
          for (const OperatorKind& op : ops) {
            // The verdict is dropped on purpose, since many combinations are legitimately refused.
            // Only an exception or a stop of the process fails here, and the streamed name and
            // values identify the combination.
            EXPECT_NO_THROW((void)verify_text(t, op)) << op.name() << " " << v << " " << s;
          }
          // Coalesce is called directly, with `safe` set so that the range check on offset plus
          // length also runs with the extreme offsets.
          EXPECT_NO_THROW((void)verify_coalesce(t, vts({a, b}), vt(3), {v, v}, true)) << v;
        }
      }
    }
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
