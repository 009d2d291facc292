// The rules of LowLevelSlice, LowLevelSplit, LowLevelTrim, LowLevelMask and LowLevelLastMask as
// tables over small lowered tensors (input 0, output 1): each message, the owner-first label
// match of the trim, the mask's cluster count under a two-cluster target, and the limits refused
// with a report (axis counts, a zero alignment, sums and products beyond 64 bits).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "ir/verify/low_level_cut_rules.h"
#include "tests/ir/verify/low_level_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using Rule = std::function<base::Status(const TensorLikeMap&)>;

// One table row: `rule` runs on `tensors` and its outcome text is compared with `expected`. A row
// carries its own shapes and closure, so rows can be added, removed or reordered freely.
struct CutCase {
  const char* what;
  TensorLikeMap tensors;
  Rule rule;
  std::string expected;  // "" for success
  // Set for rows that pin only the start of a message; the default demands the complete text.
  bool prefix_only = false;
};

// The checks are non-fatal, so a failing row does not hide the rows after it, and `what` names the
// row that failed.
void expect_cut_cases(const std::vector<CutCase>& cases) {
  for (const CutCase& c : cases) {
    const std::string text = outcome(c.rule(c.tensors));
    // Any string starts with "", so a prefix comparison against an empty `expected` would accept
    // every refusal. Success rows therefore go to the exact comparison even when prefix_only is
    // set.
    if (c.prefix_only && !c.expected.empty()) {
      EXPECT_TRUE(starts_with(text, c.expected)) << c.what << ": " << text;
    } else {
      EXPECT_EQ(text, c.expected) << c.what;
    }
  }
}

// Ids 0 and 1 are the ones the rule factories below pass as input and output, so the argument
// order here decides which shape a rule sees as its input.
TensorLikeMap pair_of(TensorLike input, TensorLike output) {
  return tensors_at({{0, std::move(input)}, {1, std::move(output)}});
}

Rule slice_at(std::uint8_t axis) {
  // The closure runs after slice_at has returned, so it must own a copy of the axis; a reference
  // capture would dangle. The same holds for the other factories with parameters.
  return [axis](const TensorLikeMap& t) { return verify_low_level_slice(t, vt(0), vt(1), {axis}); };
}
Rule split() {
  return [](const TensorLikeMap& t) { return verify_low_level_split(t, vt(0), vt(1)); };
}
Rule trim(AxisTag axis, std::uint64_t valid) {
  return [axis, valid](const TensorLikeMap& t) {
    return verify_low_level_trim(t, vt(0), vt(1), axis, valid);
  };
}

// In-slice H=1 then W=4: the slice-major axis is at position 1.
const Parts kSliceInput{{}, {}, {ax("H", 1), ax("W", 4)}, {}};

// The axis may be at most the slice-major position, which is 1 for [H=1, W=4]: 0 and 1 pass, 2 and
// 255 are refused. Axis 255 is the largest value a std::uint8_t holds.
TEST(LowLevelSliceRules, MajorAxisKindsAndInclusion) {
  const TensorLike in = buffer_tensor(kSliceInput);
  // Sizes are compared position by position and tags are ignored: W=3 under W=4 passes, X=5 over
  // W=4 does not. The last two rows fix the order of reports. [H=1, W=4] against [H=1, W=4, T=1]
  // agrees on the shared positions, so the axis count is reported; [H=1] against [H=2, W=4]
  // already fails at 2 > 1, so inclusion is reported first.
  expect_cut_cases({
      {"axis 0", pair_of(in, in), slice_at(0), ""},
      {"axis at the major position", pair_of(in, in), slice_at(1), ""},
      {"axis one past it", pair_of(in, in), slice_at(2),
       "slice target axis(2) should be major axis in input shape(", true},
      {"axis 255", pair_of(in, in), slice_at(255), "slice target axis(255) should", true},
      {"labeled input fails with the major-axis service", pair_of(labeled({{Axis::Channel, 4}}), in),
       slice_at(0), "slice_major_axis_index is not supported for this shape: ", true},
      {"buffer input, projection output", pair_of(in, projection_tensor(kSliceInput)),
       slice_at(0), "unsupported shape for LowLevelSlice"},
      {"smaller output passes", pair_of(in, buffer_tensor({{}, {}, {ax("H", 1), ax("W", 3)}, {}})),
       slice_at(1), ""},
      {"one element larger, whatever its tag",
       pair_of(in, buffer_tensor({{}, {}, {ax("H", 1), ax("X", 5)}, {}})), slice_at(1),
       "sliced output should be included in the input"},
      {"projections compare sizes only", pair_of(projection_tensor(kSliceInput),
                                                 projection_tensor({{}, {}, {ax("A", 1), ax("B", 4)}, {}})),
       slice_at(1), ""},
      {"an extra output axis is refused, not read past",
       pair_of(in, buffer_tensor({{}, {}, {ax("H", 1), ax("W", 4)}, {ax("T", 1)}})), slice_at(0),
       "input shape([] | [] | [H=1, W=4] | [](1)) and output shape([] | [] | [H=1, W=4] | [T=1](1)) "
       "of LowLevelSlice should have the same number of axes"},
      {"a larger pair is reported before the counts",
       pair_of(buffer_tensor({{}, {}, {ax("H", 1)}, {}}),
               buffer_tensor({{}, {}, {ax("H", 2), ax("W", 4)}, {}})),
       slice_at(0),
       "sliced output should be included in the input"},
  });
}

// Split shares the inclusion check of the slice, which is why the expected messages name
// LowLevelSlice. Without an axis there is no major-axis lookup, so labeled shapes are refused for
// their kind instead.
TEST(LowLevelSplitRules, KindsAndInclusionWithoutAxis) {
  const TensorLike in = buffer_tensor(kSliceInput);
  expect_cut_cases({
      {"equal shapes", pair_of(in, in), split(), ""},
      {"labeled shapes are no slice kinds", pair_of(labeled({{Axis::Channel, 4}}), labeled({{Axis::Channel, 4}})),
       split(), "unsupported shape for LowLevelSlice"},
      {"larger output", pair_of(in, buffer_tensor({{}, {}, {ax("H", 2), ax("W", 4)}, {}})), split(),
       "sliced output should be included in the input"},
      {"fewer output axes", pair_of(in, buffer_tensor({{}, {}, {ax("H", 1)}, {}})), split(),
       "input shape(", true},
  });
  // Through the dispatch, extreme axis and offset values are not read.
  const TensorLikeMap tensors = pair_of(in, in);
  // The slice table refuses axis 255 on this same pair of shapes, so an empty outcome here shows
  // that the split applies no axis check.
  EXPECT_EQ(verify_text(tensors, kind::LowLevelSplit{vt(0), vt(1), kMaxU64, {255}}), "");
}

// The extent of a tag is the product of the sizes of the axes it matches, starting from 1. A tag
// that matches nothing therefore has extent 1: valid size 1 passes and 2 is refused.
TEST(LowLevelTrimRules, OwnerFirstLabelExtent) {
  // C appears in the cluster part and in the slice, so its extent is 2 x 8 = 16; W=4 must not
  // enter the product.
  const Parts cluster_and_slice{{ax("C", 2)}, {}, {ax("C", 8)}, {ax("W", 4)}};
  // The match runs one way: asking for C takes in C/o and C/i, 2 x 4 = 8, while asking for C/o
  // does not take in a plain C.
  const Parts outer_inner{{}, {}, {ax("C/o", 2), ax("C/i", 4)}, {}};
  const Parts plain_c{{}, {}, {ax("C", 4)}, {}};
  const TensorLike p16 = projection_tensor(cluster_and_slice);
  // Same sizes as p16 but with label-stride tags. Asking for the label C still gives 2 x 8 = 16,
  // whereas a label-stride tag asked of the plain labels in p16 gives 1.
  const TensorLike ps =
      projection_tensor({{strided_ax("C", 8, 2)}, {}, {strided_ax("C", 1, 8)}, {ax("W", 4)}});
  const TensorLike po = projection_tensor(outer_inner);
  const TensorLike pc = projection_tensor(plain_c);
  // 2^32 x 2^32 is 2^64, one more than 64 bits hold. A wrapped product would be 0, so the overflow
  // has to be reported by its own message.
  const TensorLike huge = projection_tensor({{}, {}, {ax("C", 1ull << 32), ax("C/i", 1ull << 32)}, {}});
  // Shape equality is tested before the shape kind: a buffer against a projection of the same
  // parts reports a difference, and only two equal buffers reach the unsupported-kind message.
  expect_cut_cases({
      {"extent 16, valid 16", pair_of(p16, p16), trim(AxisTag::labelled("C"), 16), ""},
      {"extent 16, valid 17", pair_of(p16, p16), trim(AxisTag::labelled("C"), 17),
       "invalid trim size(17 > 16)"},
      {"a label counts label-stride axes", pair_of(ps, ps), trim(AxisTag::labelled("C"), 16), ""},
      {"a label-stride tag does not count label axes", pair_of(p16, p16),
       trim(AxisTag::label_stride("C", 4), 2), "invalid trim size(2 > 1)"},
      {"C counts C/o and C/i", pair_of(po, po), trim(AxisTag::labelled("C"), 9),
       "invalid trim size(9 > 8)"},
      {"C/o does not count C", pair_of(pc, pc), trim(AxisTag::labelled("C/o"), 2),
       "invalid trim size(2 > 1)"},
      {"no axis carries the label: extent 1", pair_of(pc, pc), trim(AxisTag::labelled("H"), 1), ""},
      {"a label with + matches nothing", pair_of(pc, pc), trim(AxisTag::labelled("C+H"), 2),
       "invalid trim size(2 > 1)"},
      {"largest valid size", pair_of(p16, p16), trim(AxisTag::labelled("C"), kMaxU64),
       "invalid trim size(18446744073709551615 > 16)"},
      {"different shapes before kinds", pair_of(buffer_tensor(plain_c), pc),
       trim(AxisTag::labelled("C"), 1), "input/output should be same."},
      {"equal buffer shapes", pair_of(buffer_tensor(plain_c), buffer_tensor(plain_c)),
       trim(AxisTag::labelled("C"), 1), "unsupported input/output shapes"},
      {"extent beyond 64 bits", pair_of(huge, huge), trim(AxisTag::labelled("C"), 1),
       "trim extent: 4294967296 x 4294967296 exceeds 64 bits"},
  });
}

// Starts from the default target and changes the cluster count alone, so the other settings the
// rules may read keep their default values.
config::Config with_clusters(std::uint32_t clusters) {
  config::Config config = config::default_target_config();
  config.num_clusters = clusters;
  return config;
}

Rule mask(kind::U64PairList ranges) {
  return [ranges](const TensorLikeMap& t) {
    return verify_low_level_mask(t, vt(0), vt(1), ranges);
  };
}

TEST(LowLevelMaskRules, CountKindPartitioningAndRanges) {
  // The override must be a named local: an unnamed temporary would be destroyed at the end of this
  // statement, before the table runs. The mask compares its number of ranges with this count of
  // two.
  const config::ScopedConfigOverride two_clusters(with_clusters(2));
  // Partitioning H of 3 matches the first in-slice axis H of 4: L = 12.
  const TensorLike p12 = projection_tensor({{}, {ax("H", 3)}, {ax("H", 4), ax("W", 8)}, {}});
  // Same parts as p12, but a kind the mask refuses. With one range the count is reported, with two
  // ranges the kind, which fixes the order of those checks.
  const TensorLike b12 = buffer_tensor({{}, {ax("H", 3)}, {ax("H", 4), ax("W", 8)}, {}});
  // Both partitioning axes carry the label of the first in-slice axis, so no single factor for the
  // limit exists and the rule refuses.
  const TensorLike twice = projection_tensor(
      {{}, {strided_ax("H", 1, 3), strided_ax("H", 3, 2)}, {strided_ax("H", 6, 4)}, {}});
  const TensorLike none = projection_tensor({{}, {ax("W", 3)}, {ax("H", 4)}, {}});
  // The limit is built from the first in-slice axis, so an empty in-slice part has to be refused
  // before that axis is read.
  const TensorLike empty_slice = projection_tensor({{}, {ax("H", 3)}, {}, {ax("W", 4)}});
  const TensorLike huge = projection_tensor({{}, {ax("H", 1ull << 32)}, {ax("H", 1ull << 32)}, {}});
  // A range is an offset and a size whose sum may reach the limit of 12: 4 + 8 = 12 passes, 5 + 8
  // = 13 does not, and (0, 0) is accepted. The element-type row passes no ranges at all, so it
  // also shows that types are compared before the range count.
  expect_cut_cases({
      {"(4, 8) ends at L", pair_of(p12, p12), mask({{4, 8}, {0, 0}}), ""},
      {"(5, 8) ends past L", pair_of(p12, p12), mask({{5, 8}, {0, 0}}),
       "invalid ranges([(5, 8), (0, 0)])"},
      {"one range too few, buffer shapes", pair_of(b12, b12), mask({{0, 1}}),
       "ranges_per_cluster.len() (1) != num_clusters (2)"},
      {"buffer shape once the count matches", pair_of(b12, b12), mask({{0, 1}, {0, 1}}),
       "unsupported tensor shape(", true},
      {"two matching partitioning axes", pair_of(twice, twice), mask({{0, 1}, {0, 1}}),
       "invalid input partitioning shape(0:[H_1=3:1, H_3=2:1])"},
      {"no matching partitioning axis", pair_of(none, none), mask({{0, 1}, {0, 1}}),
       "invalid input partitioning shape(", true},
      {"empty in-slice part", pair_of(empty_slice, empty_slice), mask({{0, 1}, {0, 1}}),
       "invalid input in-slice shape(0:[])"},
      {"different shapes", pair_of(p12, none), mask({{0, 1}, {0, 1}}), "input shape(", true},
      {"different element types first", pair_of(p12, projection_tensor({}, ElementKind::Float32)),
       mask({}), "tensor", true},
      {"range sum beyond 64 bits", pair_of(p12, p12), mask({{kMaxU64, 1}, {0, 0}}),
       "mask range: 18446744073709551615 + 1 exceeds 64 bits"},
      {"limit beyond 64 bits", pair_of(huge, huge), mask({{0, 1}, {0, 1}}),
       "mask limit: 4294967296 x 4294967296 exceeds 64 bits"},
  });
}

ir_common::PadInfo pads(std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges) {
  ir_common::PadInfo info;
  std::uint64_t slice = 0;
  for (const auto& [offset, size] : ranges) {
    // Entry i gets the pair {i, i + 1}: pads({{3, 5}}) yields the single entry {3, 5, {0, 1}}. An
    // empty list yields no entries, which the rows aimed at the shape checks use.
    info.pad_axis_infos.inner.push_back({offset, size, {slice, slice + 1}});
    ++slice;
  }
  return info;
}

Rule last_mask(ir_common::PadInfo info) {
  return [info](const TensorLikeMap& t) {
    return verify_low_level_last_mask(t, vt(0), vt(1), info);
  };
}

TEST(LowLevelLastMaskRules, BufferFormsTailAndAlignedRanges) {
  // The tail size 5 is rounded up to the alignment 4, giving 8, and ranges are held against 8, not
  // 5. That is why (0, 8) and (3, 5) pass while 4 + 5 = 9 is refused.
  const TensorLike tail5 = buffer_tensor({{}, {}, {ax("H", 2)}, {ax("W", 5)}, 4});
  const TensorLike two_tails = buffer_tensor({{}, {}, {}, {ax("H", 2), ax("W", 5)}, 4});
  const TensorLike no_tail = buffer_tensor({{}, {}, {ax("H", 2)}, {}, 4});
  // Rounding up to an alignment of 0 would divide by zero, so the rule must refuse it even when
  // there is no pad entry to check.
  const TensorLike unaligned = buffer_tensor({{}, {}, {}, {ax("W", 5)}, 0});
  // Rounding up adds alignment - 1, here 3, to the largest 64-bit value, so the sum overflows
  // before any range is looked at.
  const TensorLike huge_tail = buffer_tensor({{}, {}, {}, {ax("W", kMaxU64)}, 4});
  // Rows with pads({}) show that the conversion, equality, tail-count and alignment checks do not
  // depend on entries being present.
  expect_cut_cases({
      {"3 + 5 within 8", pair_of(tail5, tail5), last_mask(pads({{3, 5}})), ""},
      {"4 + 5 past 8", pair_of(tail5, tail5), last_mask(pads({{4, 5}})),
       "LowLevelLastMask: offset + size (9) should not exceed last_axis size (8)"},
      {"projection input converts", pair_of(projection_tensor({{}, {}, {ax("H", 2)}, {ax("W", 5)}, 4}),
                                            tail5),
       last_mask(pads({{0, 8}})), ""},
      {"no entries, two tail axes", pair_of(two_tails, two_tails), last_mask(pads({})),
       "LowLevelLastMask: exactly one tail axis should exist"},
      {"no entries, no tail axis", pair_of(no_tail, no_tail), last_mask(pads({})),
       "LowLevelLastMask: exactly one tail axis should exist"},
      {"labeled input", pair_of(typed(labeled({{Axis::Channel, 4}}), ElementType(ElementKind::RawInt8)), tail5),
       last_mask(pads({})),
       "TensorShape should be convertible to BufferShape"},
      {"different buffer forms", pair_of(tail5, no_tail), last_mask(pads({})),
       "input shape([] | [] | [H=2] | [W=5](4)) should be the same as output shape([] | [] | [H=2] "
       "| [](4))"},
      {"zero alignment", pair_of(unaligned, unaligned), last_mask(pads({})),
       "LowLevelLastMask: tail_shape_alignment should not be 0"},
      {"aligned tail beyond 64 bits", pair_of(huge_tail, huge_tail), last_mask(pads({})),
       "aligned tail: 18446744073709551615 + 3 exceeds 64 bits"},
      {"pad range beyond 64 bits", pair_of(tail5, tail5), last_mask(pads({{kMaxU64, 1}})),
       "pad range: 18446744073709551615 + 1 exceeds 64 bits"},
  });
}

}  // namespace
}  // namespace npu::ir::verify_testing
