// The rules of LowLevelConcatenation, LowLevelJoin, LowLevelIntraPad and LowLevelTranspose2, and
// the axis walks they use, as tables over small lowered tensors: each message in rule order, the
// join's late output lookup, unit axes ignored by the transpose, its repeated tags counted,
// sorted sets in its messages, and the limits refused with a report (kinds without positional
// sizes, sums beyond 64 bits).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ir/verify/axis_walks.h"
#include "ir/verify/low_level_join_rules.h"
#include "tests/ir/verify/low_level_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using JoinRule = std::function<base::Status(const TensorLikeMap&)>;

// One table row, matched on the complete message. There is no prefix option here, so a change in a
// message's wording or shape form fails the row.
struct JoinCase {
  const char* what;
  TensorLikeMap tensors;
  JoinRule rule;
  std::string expected;  // "" for success
};

void expect_join_cases(const std::vector<JoinCase>& cases) {
  // An empty `expected` means the rule must succeed, as `outcome` gives "" for that. The check is
  // non-fatal, so later rows still run.
  for (const JoinCase& c : cases) EXPECT_EQ(outcome(c.rule(c.tensors)), c.expected) << c.what;
}

// Partitioning N=1, H=h, in-slice W=w: sizes [1, h, w], slice-major axis at position 2.
TensorLike rows(std::uint64_t h, std::uint64_t w = 8) {
  // The unit N axis puts H at position 1 and W at position 2, so a test can concatenate along a
  // middle position: rows(4) has sizes [1, 4, 8].
  return buffer_tensor({{}, {ax("N", 1), ax("H", h)}, {ax("W", w)}, {}});
}

JoinRule concat(std::vector<std::uint64_t> inputs, std::uint64_t output, std::uint8_t axis) {
  // Copies the ids and the axis, since the closure is called after the factory's parameters are
  // gone.
  return [=](const TensorLikeMap& t) {
    return verify_low_level_concatenation(t, vts(inputs), vt(output), {axis});
  };
}
// Takes the same arguments as `concat` but calls the join rule, so a table can run equal inputs
// through both and show where they differ.
JoinRule join(std::vector<std::uint64_t> inputs, std::uint64_t output, std::uint8_t axis) {
  return [=](const TensorLikeMap& t) {
    return verify_low_level_join(t, vts(inputs), vt(output), {axis});
  };
}

// Concatenation sums the sizes at the axis and needs equal sizes elsewhere: [1, 4, 8] and [1, 6,
// 8] along 1 give [1, 10, 8]. Along 2 the sizes 4 and 6 at position 1 clash, and that is reported
// before the output is compared.
TEST(LowLevelConcatenationRules, SizesAlongTheAxis) {
  // Ids 0 and 1 are the inputs, id 2 is their correct result along H (4 + 6 = 10), and id 3 is a
  // wrong one. Id 9, used by two rows, is absent on purpose.
  const TensorLikeMap four_six = tensors_at({{0, rows(4)}, {1, rows(6)}, {2, rows(10)}, {3, rows(12)}});
  const TensorLikeMap typed_apart =
      tensors_at({{0, rows(4)}, {1, rows(4, 8)}, {2, rows(4)}});
  TensorLikeMap f32_second = typed_apart;
  // Only the middle tensor changes type. The row that uses it also passes axis 200, far past the
  // major axis, so it shows that element types are compared before the axis is checked.
  f32_second.inner.map.at(vt(1)).element_type = ElementType(ElementKind::Float32);
  const TensorLikeMap labeled_inputs = tensors_at(
      {{0, typed(labeled({{Axis::Channel, 4}}), ElementType(ElementKind::RawInt8))},
       {1, typed(labeled({{Axis::Channel, 4}}), ElementType(ElementKind::RawInt8))}});
  // A join has no major-axis limit. With axis 3 no position of [1, 4, 8] is summed, so inputs {0,
  // 0} match output 0 unchanged. Labeled shapes pass a join for the same reason, while a
  // concatenation fails looking up their major axis. The last two rows show that a join tests for
  // empty inputs before it looks up the output.
  expect_join_cases({
      {"[1, 4, 8] and [1, 6, 8] along 1", four_six, concat({0, 1}, 2, 1), ""},
      {"output [1, 12, 8]", four_six, concat({0, 1}, 3, 1),
       "output shape([1, 12, 8]) of Concatenation should be [1, 10, 8]"},
      {"along 2 fails at position 1", four_six, concat({0, 1}, 2, 2),
       "input dimensions except concatenation axis should have same length: "
       "expected[AxisIndex::from(n)] (4) != reset_input_tensor.shape[AxisIndex::from(n)] (6)"},
      {"axis past the major axis", four_six, concat({0, 0}, 2, 3),
       "concatenated axis(3) should be major axis in output shape([] | [N=1, H=10] | [W=8] | [](1))"},
      {"a join has no major-axis rule", four_six, join({0, 0}, 0, 3), ""},
      {"empty concatenation", four_six, concat({}, 2, 0), "inputs of concatenation should not be empty"},
      {"empty join", four_six, join({}, 2, 0), "input of concatenation should not be empty"},
      {"single input equals output", four_six, concat({1}, 1, 1), ""},
      {"element type of the second input first", f32_second, concat({0, 1, 0}, 2, 200),
       "tensor1(Float32) should have the same type with that of tensor2(RawInt8)"},
      {"labeled first input: the major-axis service", labeled_inputs, concat({0, 1}, 1, 0),
       "slice_major_axis_index is not supported for this shape: [4] C"},
      {"labeled inputs under a join", labeled_inputs, join({0}, 1, 0), ""},
      {"join output missing", four_six, join({0, 1}, 9, 1), "no tensor exists for 9"},
      {"empty join, output missing", four_six, join({}, 9, 1),
       "input of concatenation should not be empty"},
  });
}

TEST(LowLevelConcatenationRules, LimitsAreReports) {
  // An alignment of 0 leaves the tail without a padded size, so this buffer is reported like a
  // kind that has no sizes by position.
  const TensorLike no_alignment = buffer_tensor({{}, {ax("H", 4)}, {ax("W", 8)}, {}, 0});
  // The size is 2^64 - 8, already a multiple of 8, so this tensor alone can still be padded.
  // Adding the 7 of the next tensor gives 2^64 - 1, which fits, but rounding that up to 8 does
  // not. The row thus reaches the padding limit and not the sum limit.
  const TensorLike near_max = buffer_tensor({{}, {}, {}, {ax("W", kMaxU64 - 7)}, 8});
  const TensorLike seven = buffer_tensor({{}, {}, {}, {ax("W", 7)}, 8});
  // The sum row needs no alignment: 2^64 - 1 plus 1 overflows by itself. In the axis-count row the
  // first input sets the expected count of 2, and the second input, with 1, is the one reported.
  expect_join_cases({
      {"split first input", tensors_at({{0, split_tensor(2)}, {1, split_tensor(2)}}),
       join({0}, 1, 0), "tensor0 has a SplitShape shape, whose sizes cannot be concatenated by position"},
      {"buffer of alignment 0", tensors_at({{0, rows(4)}, {1, no_alignment}, {2, rows(8)}}),
       join({0, 1}, 2, 1),
       "tensor1 has a BufferShape shape, whose sizes cannot be concatenated by position"},
      {"dynamic output", tensors_at({{0, plain({2})}, {1, determined({2})}}), join({0}, 1, 0),
       "tensor1 has a DynamicShape shape, whose sizes cannot be concatenated by position"},
      {"sum beyond 64 bits", tensors_at({{0, plain({kMaxU64})}, {1, plain({1})}, {2, plain({1})}}),
       join({0, 1}, 2, 0), "concatenated size: 18446744073709551615 + 1 exceeds 64 bits"},
      {"aligned tail beyond 64 bits", tensors_at({{0, near_max}, {1, seven}, {2, seven}}),
       join({0, 1}, 2, 0),
       "padded sizes of the concatenated shape([] | [] | [] | [W=18446744073709551615](8)) exceed "
       "64 bits"},
      {"axis count", tensors_at({{0, plain({2, 3})}, {1, plain({2})}, {2, plain({2})}}),
       join({0, 1}, 2, 0),
       "input shapes should have same dimension: reset_input_tensor.shape.ndim() (1) != ndim (2)"},
  });
}

JoinRule intra_pad(kind::AxisPairList pads) {
  return [pads](const TensorLikeMap& t) { return verify_low_level_intra_pad(t, vt(0), vt(1), pads); };
}

// The pad must name exactly one axis, that axis must be in the in-slice part, and its two amounts
// together may not exceed the axis size. On H=16, 6 + 10 = 16 passes and 7 + 10 = 17 is refused.
TEST(LowLevelIntraPadRules, OneInSlicePadWithinItsAxis) {
  const Parts parts{{}, {ax("P", 2)}, {ax("H", 16)}, {ax("W", 4)}, 4};
  const TensorLike padded = buffer_tensor(parts);
  // Copies the parts and changes the alignment alone, so the two shapes have equal axes and sizes.
  // The rule must still see them as different.
  Parts other_alignment = parts;
  other_alignment.alignment = 8;
  const TensorLikeMap same = tensors_at({{0, padded}, {1, padded}});
  const AxisTag h = AxisTag::labelled("H");
  // Each refused row breaks one rule and keeps the others: the two entries would fit one by one,
  // and (0, 1) would fit P=2 if P were an in-slice axis. In the last row the amounts would wrap to
  // 0, which fits 16, so the sum has to be checked for overflow.
  expect_join_cases({
      {"(6, 10) on 16", same, intra_pad({{h, {6, 10}}}), ""},
      {"(7, 10) on 16", same, intra_pad({{h, {7, 10}}}),
       "output_pad([(Label { inner: AxisTagLabel { inner: \"H\" } }, (7, 10))]) should be valid with input([] | [P=2] | [H=16] | [W=4](4)) and "
       "output([] | [P=2] | [H=16] | [W=4](4))"},
      {"two entries", same, intra_pad({{h, {0, 1}}, {h, {0, 1}}}),
       "Only one output_pad axis is allowed, since there is a bug at dunmark codegen"},
      {"no entry", same, intra_pad({}),
       "Only one output_pad axis is allowed, since there is a bug at dunmark codegen"},
      {"partitioning axis", same, intra_pad({{AxisTag::labelled("P"), {0, 1}}}),
       "output_pad([(Label { inner: AxisTagLabel { inner: \"P\" } }, (0, 1))]) should be in in-slice axes(output shape: [] | [P=2] | [H=16] | "
       "[W=4](4))"},
      {"only the alignment differs", tensors_at({{0, padded}, {1, buffer_tensor(other_alignment)}}),
       intra_pad({{h, {0, 1}}}),
       "LowLevelIntraPad input_shape([] | [P=2] | [H=16] | [W=4](4)) == output_shape([] | [P=2] | "
       "[H=16] | [W=4](8))"},
      {"labeled input", tensors_at({{0, labeled({{Axis::Channel, 4}})}, {1, padded}}),
       intra_pad({{h, {0, 1}}}), "input_shape([4] C) should be convertible to buffer shape"},
      {"labeled output", tensors_at({{0, padded}, {1, labeled({{Axis::Channel, 4}})}}),
       intra_pad({{h, {0, 1}}}), "output_shape([4] C) should be convertible to buffer shape"},
      {"amounts beyond 64 bits", same, intra_pad({{h, {kMaxU64, 1}}}),
       "pad amounts: 18446744073709551615 + 1 exceeds 64 bits"},
  });
}

JoinRule transpose(kind::AxisPairList in_slice, kind::AxisPairList out_slice,
                   kind::AxisTagList broadcast = {}) {
  // Captures the three lists by copy, because the rule runs later than this call. An omitted
  // `broadcast` means that no axis is broadcast.
  return [=](const TensorLikeMap& t) {
    return verify_low_level_transpose_2(t, vt(0), vt(1), in_slice, out_slice, broadcast);
  };
}

TensorLikeMap transposed(const Parts& in, const Parts& out) {
  // The parts leave the alignment at its default of 1, so the tail sizes in these tables are not
  // padded.
  return tensors_at({{0, buffer_tensor(in)}, {1, buffer_tensor(out)}});
}

// In-slice and tail axes are compared together, without regard to order or to which of the two
// parts holds an axis. Axes of size 1 or 0 are dropped first, so W=1 or X=0 may stand on one side
// only.
TEST(LowLevelTranspose2Rules, AxesSlicesTailsAndBroadcast) {
  const AxisTag w = AxisTag::labelled("W");
  const AxisTag c = AxisTag::labelled("C");
  // One tail axis on both sides. A slice on W must start at 0 and end within 16: (0, 16) passes,
  // (1, 15) ends in time but starts at 1, and (0, 17) runs past the end.
  const TensorLikeMap tail16 = transposed({{}, {}, {ax("H", 8)}, {ax("W", 16)}},
                                          {{}, {}, {ax("H", 8)}, {ax("W", 16)}});
  // Both sides hold A=2 and W=16, so the axis comparison passes and the row gets as far as the
  // tail check, which wants a single input tail axis for the slice on W.
  const TensorLikeMap two_tails = transposed({{}, {}, {}, {ax("A", 2), ax("W", 16)}},
                                             {{}, {}, {ax("A", 2), ax("W", 16)}, {}});
  // The mirror of two_tails: here the output has the two tail axes, and an output slice triggers
  // the check.
  const TensorLikeMap out_two_tails = transposed({{}, {}, {ax("A", 2), ax("W", 16)}, {}},
                                                 {{}, {}, {}, {ax("A", 2), ax("W", 16)}});
  // C and W trade places between slice and tail. W is the input's tail tag and C the output's, so
  // broadcasting C is accepted and adding W to the list is refused.
  const TensorLikeMap swapped = transposed({{}, {}, {ax("C", 16)}, {ax("W", 16)}},
                                           {{}, {}, {ax("W", 16)}, {ax("C", 16)}});
  // Comparing sets of (tag, size) alone would lose repeats: W=16 twice and W=16 once give the same
  // set. So the counts of repeated tags are compared as well, 2 against none. Counts go by tag,
  // not by size: W=16, W=8 against W=8, W=16, W=8 have equal sets but counts 2 and 3. Unit axes
  // are dropped before counting.
  expect_join_cases({
      {"C 64, W 1 against W 1, C 64",
       transposed({{}, {}, {ax("C", 64), ax("W", 1)}, {}}, {{}, {}, {ax("W", 1), ax("C", 64)}, {}}),
       transpose({}, {}), ""},
      {"unit axes only on one side",
       transposed({{}, {}, {ax("C", 64), ax("W", 1)}, {}}, {{}, {}, {ax("C", 64)}, {ax("X", 0)}}),
       transpose({}, {}), ""},
      {"whole tail slice", tail16, transpose({{w, {0, 16}}}, {{w, {0, 16}}}), ""},
      {"tail slice at offset 1", tail16, transpose({{w, {1, 15}}}, {{w, {0, 15}}}),
       "*offset (1) != 0 (0)"},
      {"one element past the tail axis", tail16, transpose({{w, {0, 17}}}, {}),
       "invalid input slice"},
      {"output slice past its axis", tail16, transpose({}, {{w, {8, 9}}}), "invalid output slice"},
      {"two input tail axes", two_tails, transpose({{w, {0, 16}}}, {}),
       "input_shape.tail_shape().len() (2) != 1 (1)"},
      {"two output tail axes", out_two_tails, transpose({}, {{w, {0, 16}}}),
       "output_shape.tail_shape().len() (2) != 1 (1)"},
      {"broadcast of an output tail tag only", swapped, transpose({}, {}, {c}), ""},
      {"broadcast of an input tail tag", swapped, transpose({}, {}, {c, w}),
       "broadcast_axes([Label { inner: AxisTagLabel { inner: \"C\" } }, Label { inner: AxisTagLabel { inner: \"W\" } }]) should not contain "
       "input_tail_axes({Label { inner: AxisTagLabel { inner: \"W\" } }})"},
      {"slice of a partitioning axis is ignored",
       transposed({{}, {ax("P", 2)}, {ax("H", 8)}, {}}, {{}, {ax("P", 2)}, {ax("H", 8)}, {}}),
       transpose({{AxisTag::labelled("P"), {5, 5}}}, {}), ""},
      {"partitioning parts differ",
       transposed({{}, {ax("P", 2)}, {ax("H", 8)}, {}}, {{}, {ax("P", 4)}, {ax("H", 8)}, {}}),
       transpose({}, {}),
       "partitioning shape should be same to use `LowLevelTranspose2`: "
       "input_shape.partitioning_shape() ([P=2]) != output_shape.partitioning_shape() ([P=4])"},
      {"axes differ, sets sorted",
       transposed({{}, {}, {ax("W", 16), ax("H", 8)}, {}}, {{}, {}, {ax("W", 16), ax("H", 4)}, {}}),
       transpose({}, {}),
       "in-slice axes should be same to use `LowLevelTranspose2`: input_in_slice_tail_shape ({("
       "Label { inner: AxisTagLabel { inner: \"H\" } }, 8), (Label { inner: AxisTagLabel { inner: \"W\" } }, 16)}) != output_in_slice_tail_shape ({("
       "Label { inner: AxisTagLabel { inner: \"H\" } }, 4), (Label { inner: AxisTagLabel { inner: \"W\" } }, 16)})"},
      {"a repeated axis against a single one",
       transposed({{}, {}, {ax("W", 16), ax("W", 16)}, {}}, {{}, {}, {ax("W", 16)}, {}}),
       transpose({}, {}),
       "in-slice axes should be same to use `LowLevelTranspose2`: input_repeated_axis_counts ({"
       "Label { inner: AxisTagLabel { inner: \"W\" } }: 2}) != output_repeated_axis_counts ({})"},
      {"a tag repeated three times against twice",
       transposed({{}, {}, {ax("W", 16), ax("W", 8)}, {}},
                  {{}, {}, {ax("W", 8), ax("W", 16)}, {ax("W", 8)}}),
       transpose({}, {}),
       "in-slice axes should be same to use `LowLevelTranspose2`: input_repeated_axis_counts ({"
       "Label { inner: AxisTagLabel { inner: \"W\" } }: 2}) != output_repeated_axis_counts ({"
       "Label { inner: AxisTagLabel { inner: \"W\" } }: 3})"},
      {"the same repeats in another order",
       transposed({{}, {}, {ax("W", 16), ax("H", 8), ax("W", 8)}, {}},
                  {{}, {}, {ax("W", 8), ax("H", 8)}, {ax("W", 16)}}),
       transpose({}, {}), ""},
      {"a repeat of a unit axis does not count",
       transposed({{}, {}, {ax("W", 16), ax("W", 1)}, {}}, {{}, {}, {ax("W", 16)}, {}}),
       transpose({}, {}), ""},
      {"slice beyond 64 bits", tail16, transpose({{w, {kMaxU64, 1}}}, {}),
       "slice: 18446744073709551615 + 1 exceeds 64 bits"},
      {"labeled input", tensors_at({{0, labeled({{Axis::Channel, 4}})}, {1, rows(4)}}),
       transpose({}, {}), "input_shape([4] C) should be convertible to buffer shape"},
  });
}

TEST(LowLevelAxisWalks, SetsAndRanges) {
  const AxisTag a = AxisTag::labelled("A");
  const AxisTag b = AxisTag::labelled("B");
  const TagSet only_a{a};
  // The tag `a` occurs twice, so the expected result shows that the walk keeps the order and both
  // values, not just the first.
  const std::vector<TaggedPair> pairs{{a, {1, 2}}, {b, {3, 4}}, {a, {5, 6}}};
  EXPECT_EQ(values_of_tags_in_set(pairs, only_a),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, 2}, {5, 6}}));
  // An empty list passes whatever the set holds, even an empty set; the next line shows that one
  // tag against an empty set does not.
  EXPECT_TRUE(all_tags_in_set({}, {}));
  EXPECT_FALSE(all_tags_in_set(std::vector<AxisTag>{a}, {}));
  // One missing tag is enough to fail: `a` is in the set but `b` is not. For no_tag_in_set below,
  // one present tag is enough, even in last place.
  EXPECT_FALSE(all_tags_in_set(std::vector<AxisTag>{a, b}, only_a));
  EXPECT_TRUE(no_tag_in_set(std::vector<AxisTag>{b}, only_a));
  EXPECT_FALSE(no_tag_in_set(std::vector<AxisTag>{b, a}, only_a));
  // Two shapes with an in-slice A=5, one of them also with a partitioning A=4 in front. The range
  // (2, 3) ends at 5, so it fits the in-slice axis but not the partitioning one.
  const BufferShape five = buffer_of_parts({{}, {ax("A", 4)}, {ax("A", 5)}, {}});
  const BufferShape in_slice_five = buffer_of_parts({{}, {}, {ax("A", 5)}, {}});
  EXPECT_TRUE(ranges_fit_axes(std::vector<TaggedPair>{{a, {2, 3}}}, in_slice_five));
  // The first axis of the tag in part order decides: the partitioning axis of 4.
  EXPECT_FALSE(ranges_fit_axes(std::vector<TaggedPair>{{a, {2, 3}}}, five));
  // A tag without an axis is refused even for the empty range (0, 0); a missing axis does not
  // count as nothing to check.
  EXPECT_FALSE(ranges_fit_axes(std::vector<TaggedPair>{{b, {0, 0}}}, five));
  // In 64 bits this sum would wrap to 1, which is below 5. The range must be refused for
  // overflowing and not accepted for its wrapped end.
  EXPECT_FALSE(ranges_fit_axes(std::vector<TaggedPair>{{a, {kMaxU64, 2}}}, in_slice_five));
}

TEST(LowLevelAxisWalks, RepeatsExtentsAndBaseTags) {
  const AxisTag a = AxisTag::labelled("A");
  const AxisTag b = AxisTag::labelled("B");
  // Counts of 0 and 1 are both removed and those of 2 and more stay unchanged, so {a: 2, b: 1,
  // broadcast: 0, C: 5} becomes {a: 2, C: 5}.
  AxisCounts counts{{a, 2}, {b, 1}, {AxisTag::broadcast(), 0}, {AxisTag::labelled("C"), 5}};
  keep_repeated_axis_counts(counts);
  EXPECT_EQ(counts, (AxisCounts{{a, 2}, {AxisTag::labelled("C"), 5}}));
  // With no repeats the map ends up empty, so two shapes with different single axes compare equal
  // here; telling them apart is left to the set comparison.
  AxisCounts singles{{a, 1}, {b, 1}};
  keep_repeated_axis_counts(singles);
  EXPECT_TRUE(singles.empty());

  const TagSize strided = strided_ax("H", 4, 3);        // 12
  const TagSize broadcast{AxisTag::broadcast(), 8};    // stride 1: 8
  // The record's own stride, not its sparse axis's: 5 x 2.
  const TagSize sparse{AxisTag::sparse_label_stride({{"s"}, 4, 3}, "S", 5), 2};
  const TagSize huge = strided_ax("H", kMaxU64, 2);    // past 64 bits
  const std::vector<const TagSize*> group{&strided, &broadcast, &sparse};
  // The first argument is a floor: an empty group returns it unchanged, and 20 below wins over the
  // group's largest extent of 12.
  EXPECT_EQ(max_axis_extent(7, {}), 7u);
  EXPECT_EQ(max_axis_extent(7, group), 12u);
  EXPECT_EQ(max_axis_extent(20, group), 20u);
  // Leaving out `strided` lets the sparse record decide: 5 x 2 = 10 beats the broadcast's 8. A
  // stride of 4 or 3 taken from the sparse axis would leave the result at 8.
  EXPECT_EQ(max_axis_extent(7, std::vector<const TagSize*>{&broadcast, &sparse}), 10u);
  // The extent saturates at the largest 64-bit value. A wrapped product would be smaller and could
  // lose to the floor or to another axis.
  EXPECT_EQ(max_axis_extent(7, std::vector<const TagSize*>{&huge}), kMaxU64);

  // The tag's label is cut before its first "/"; the records' tags are compared whole.
  using Sliding = std::pair<AxisTag, int>;
  // One record is a plain label and one a label-stride tag of stride 1, so the checks can tell the
  // two tag kinds apart.
  const std::vector<Sliding> slidings{{AxisTag::labelled("H"), 0},
                                      {AxisTag::label_stride("W", 1), 1}};
  EXPECT_TRUE(contains_tag<Sliding>(slidings, AxisTag::labelled("H/o")));
  EXPECT_TRUE(contains_tag<Sliding>(slidings, AxisTag::labelled("H")));
  // The searched tag W/i of stride 4 matches the record W of stride 1, so the stride of the
  // searched tag does not have to equal the record's.
  EXPECT_TRUE(contains_tag<Sliding>(slidings, AxisTag::label_stride("W/i", 4)));
  // The kind has to agree as well: a label-stride H does not find the plain H, and a plain W does
  // not find the label-stride W.
  EXPECT_FALSE(contains_tag<Sliding>(slidings, AxisTag::label_stride("H", 1)));
  EXPECT_FALSE(contains_tag<Sliding>(slidings, AxisTag::labelled("W")));
  const std::vector<TagSize> axes{ax("C", 4)};
  EXPECT_TRUE(contains_tag<TagSize>(axes, AxisTag::labelled("C/f")));
  // Labels are compared in full after the cut at "/", not by prefix: C/f becomes C and matches,
  // while CC has nothing to cut and stays different.
  EXPECT_FALSE(contains_tag<TagSize>(axes, AxisTag::labelled("CC")));
  EXPECT_FALSE(contains_tag<TagSize>({}, AxisTag::labelled("C")));
}

}  // namespace
}  // namespace npu::ir::verify_testing
