// The repartition rules as tables over small buffer layouts: factorisation of one label's axes,
// the order of the aligned rule's messages, the single-dimension layout, size and SRAM alignment
// rules, and the limits refused with a report instead of a stop.
#include "ir/verify/repartition_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "tests/ir/verify/lowered_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::BufferShape;

// Input tensor 1, output tensor 2.
TensorLikeMap repartition_pair(TensorShape input, TensorShape output,
                               ElementKind input_kind = ElementKind::Float32) {
  // The kind argument applies to the input alone, so passing one other than the output's default
  // creates a type mismatch without touching the shapes.
  return tensors_at({{1, shaped(std::move(input), input_kind)}, {2, shaped(std::move(output))}});
}

// One label C held by the in-slice part as (stride 1, size 8), W in the tail.
BufferShape c_in_slice_8() { return lowered_buffer({}, {}, {{"C", 1, 8}}, {{"W", 1, 16}}); }

// Each row owns a complete map with the input at index 1 and the output at index 2, the indices
// the loop passes to the rule.
struct AlignedCase {
  const char* what;
  TensorLikeMap tensors;
  std::string expected;  // "" for success
};

// The rule compares, label by label, how input and output cut the same extent into strided axes.
// It stops at the first failure, so rows with several faults also fix the order: the last row has
// no buffer form either, yet its element types are reported.
TEST(RepartitionRules, AlignedRepartition) {
  // Printed form of the common input. The parts are cluster, partitioning, in-slice and tail, with
  // the tail alignment in parentheses; C_1=8 is label C with stride 1 and size 8.
  const std::string c8 = "[] | [] | [C_1=8] | [W_1=16](1)";
  // Stride 2^32 times size 2^32 is 2^64, one more than 64 bits can hold. Input and output are
  // identical in that row, so nothing but the overflow can fail.
  const std::uint64_t big = std::uint64_t{1} << 32;
  // In the first row the output's C_1=2 takes a factor 2 out of C_1=8, leaving size 4 at stride 2,
  // which C_2=4 matches exactly. With C_4=4 the remainder still starts at stride 2, so there is a
  // gap and no factorisation. With C_2=8 the strides meet but the output covers 16 elements
  // against 8. In the merge row C_1=4 ends where C_4=2 begins, so the two become C_1=8 before the
  // comparison.
  const std::vector<AlignedCase> cases = {
      {"one in-slice axis into a partitioning and an in-slice axis",
       repartition_pair(c_in_slice_8(),
                        lowered_buffer({}, {{"C", 2, 4}}, {{"C", 1, 2}}, {{"W", 1, 16}})),
       ""},
      {"the remainder's stride 2 meets stride 4",
       repartition_pair(c_in_slice_8(),
                        lowered_buffer({}, {{"C", 4, 4}}, {{"C", 1, 2}}, {{"W", 1, 16}})),
       "unable to perform aligned repartition: shapes are not factorizable(\ninput: " + c8 +
           ",\noutput: [] | [C_4=4] | [C_1=2] | [W_1=16](1)\n)"},
      {"output extent 16 against 8",
       repartition_pair(c_in_slice_8(),
                        lowered_buffer({}, {{"C", 2, 8}}, {{"C", 1, 2}}, {{"W", 1, 16}})),
       "unable to perform aligned repartition: axis may not be aligned(\ninput: " + c8 +
           ",\noutput: [] | [C_2=8] | [C_1=2] | [W_1=16](1)\n)"},
      {"cluster parts differ before any label",
       repartition_pair(lowered_buffer({{"N", 1, 2}}, {}, {{"C", 1, 8}}, {{"W", 1, 16}}),
                        lowered_buffer({{"N", 1, 4}}, {}, {{"C", 1, 8}}, {{"W", 1, 16}})),
       "input_shape.cluster_shape() ([N_1=2]) != output_shape.cluster_shape() ([N_1=4])"},
      {"more input labels than output labels",
       repartition_pair(lowered_buffer({}, {{"H", 1, 2}}, {{"C", 1, 8}}, {{"W", 1, 16}}),
                        lowered_buffer({}, {}, {{"C", 1, 8}}, {{"W", 1, 16}})),
       "unable to perform aligned repartition(\ninput: [] | [H_1=2] | [C_1=8] | [W_1=16](1),\n"
       "output: [] | [] | [C_1=8] | [W_1=16](1)\n)"},
      {"an input label the output lacks",
       repartition_pair(c_in_slice_8(), lowered_buffer({}, {}, {{"D", 1, 8}}, {{"W", 1, 16}})),
       "unable to perform aligned repartition: unknown label in output shape(\ninput: " + c8 +
           ",\noutput: [] | [] | [D_1=8] | [W_1=16](1)\n)"},
      {"a label held by one unit axis is not examined",
       repartition_pair(lowered_buffer({}, {{"H", 1, 1}}, {{"C", 1, 8}}, {{"W", 1, 16}}),
                        c_in_slice_8()),
       ""},
      {"a label only the output splits is not examined",
       repartition_pair(c_in_slice_8(),
                        lowered_buffer({}, {{"H", 1, 2}}, {{"C", 1, 8}}, {{"W", 1, 16}})),
       ""},
      {"neighbouring axes that continue each other are merged first",
       repartition_pair(lowered_buffer({}, {}, {{"C", 4, 2}, {"C", 1, 4}}, {{"W", 1, 16}}),
                        c_in_slice_8()),
       ""},
      {"a tag without a stride is refused",
       repartition_pair(BufferShape{{}, {}, {{{AxisTag::labelled("C"), 8}}}, {}, 1},
                        BufferShape{{}, {}, {{{AxisTag::labelled("C"), 8}}}, {}, 1}),
       "cannot factorize axis C=8 of label C: its tag has no stride (shape: [] | [] | [C=8] | "
       "[](1))"},
      {"an extent beyond 64 bits is refused",
       repartition_pair(lowered_buffer({}, {{"C", big, big}}, {{"C", 1, big}}, {}),
                        lowered_buffer({}, {{"C", big, big}}, {{"C", 1, big}}, {})),
       "axis sizes of label C overflow 64 bits (shape: [] | [C_4294967296=4294967296] | "
       "[C_1=4294967296] | [](1))"},
      {"a tail alignment of 0 is refused before merging",
       repartition_pair(lowered_buffer({}, {}, {{"C", 1, 8}}, {{"W", 1, 16}}, 0), c_in_slice_8()),
       "cannot merge the axes of a buffer shape whose tail alignment is 0 (shape: [] | [] | "
       "[C_1=8] | [W_1=16](0))"},
      {"a shape without a buffer form", repartition_pair(plain({8, 16}).shape, c_in_slice_8()),
       "cannot get BufferShape"},
      {"the element types are compared first",
       repartition_pair(plain({8, 16}).shape, c_in_slice_8(), ElementKind::Float16),
       "tensor1(Float16) should have the same type with that of tensor2(Float32)"},
  };
  for (const AlignedCase& c : cases) {
    // The whole message is compared, including both printed shapes, so a change to the way shapes
    // are printed shows up here too.
    EXPECT_EQ(outcome(verify_aligned_repartition(c.tensors, vt(1), vt(2))), c.expected) << c.what;
  }
}

// The original size may be smaller than the input's extent but not larger. The default 30 fits the
// 32 elements that a tail of 8 gives, leaving two as padding.
struct SingleDimCase {
  const char* what;
  TensorLikeMap tensors;
  std::uint64_t original_axis_size = 30;
  std::string expected;  // "" for success
};

// C split over partitioning (4) and tail, H in the in-slice part: C's extent is 4 * tail.
BufferShape c_pt(std::uint64_t tail, std::uint64_t h = 2) {
  // The partitioning stride equals the tail size, so the two C axes continue each other without a
  // gap: a tail of 8 gives C_8=4 over C_1=8, which covers 32 elements. The second argument changes
  // H alone.
  return lowered_buffer({}, {{"C", tail, 4}}, {{"H", 1, h}}, {{"C", 1, tail}});
}

TEST(RepartitionRules, SingleDimRepartition) {
  config::Config config = config::default_target_config();
  // The width is in bytes, so one access holds 8 elements of 4-byte Float32. A tail of 16 is two
  // accesses, while 12 is one and a half and is refused.
  config.sram_access_width = 32;
  // Held in a named local so that it lives through the loop; a temporary would be destroyed at the
  // semicolon, before any row is checked.
  const config::ScopedConfigOverride scoped(config);
  const std::string in8 = "[] | [C_8=4] | [H_1=2] | [C_1=8](1)";
  // The axis must appear once in the partitioning part and once in the tail, and its partitioning
  // size may not change. In the row going from 4 to 2, the extent stays 16 * 2 = 32, so the extent
  // rule is met and the partitioning size is what fails. The extent rule is original <= input <=
  // output for the chosen axis: 33 fails against 32, and shrinking the tail from 16 to 8 fails as
  // 64 > 32. Other labels must keep their extent exactly, so H going from 2 to 4 fails.
  const std::vector<SingleDimCase> cases = {
      {"a tail of 16 f32 is two SRAM accesses", repartition_pair(c_pt(8), c_pt(16)), 30, ""},
      {"a tail of 12 f32 is not", repartition_pair(c_pt(8), c_pt(12)), 30,
       "output inner axis should be aligned by sram access width (output: [] | [C_12=4] | "
       "[H_1=2] | [C_1=12](1))"},
      {"the element types are compared first",
       repartition_pair(c_pt(8), c_pt(16), ElementKind::RawInt4), 30,
       "tensor1(RawInt4) should have the same type with that of tensor2(Float32)"},
      {"the axis held twice in the input's partitioning part",
       repartition_pair(lowered_buffer({}, {{"C", 32, 2}, {"C", 8, 2}}, {}, {{"C", 1, 8}}),
                        c_pt(16)),
       30,
       "currently, only PT is supported (axis: C, input_shape: [] | [C_32=2, C_8=2] | [] | "
       "[C_1=8](1))"},
      {"the axis missing from the output's tail",
       repartition_pair(c_pt(8), lowered_buffer({}, {{"C", 8, 4}}, {{"H", 1, 2}}, {{"W", 1, 8}})),
       30,
       "currently, only PT is supported (axis: C, output_shape: [] | [C_8=4] | [H_1=2] | "
       "[W_1=8](1))"},
      {"another label only in the output",
       repartition_pair(
           c_pt(8), lowered_buffer({}, {{"C", 16, 4}, {"D", 1, 2}}, {{"H", 1, 2}}, {{"C", 1, 16}})),
       30,
       "shapes should be compatible (input: " + in8 +
           ", output: [] | [C_16=4, D_1=2] | [H_1=2] | [C_1=16](1))"},
      {"a partitioning size of the axis changes",
       repartition_pair(c_pt(8), lowered_buffer({}, {{"C", 16, 2}}, {{"H", 1, 2}}, {{"C", 1, 16}})),
       30,
       "shapes should be compatible (input: " + in8 +
           ", output: [] | [C_16=2] | [H_1=2] | [C_1=16](1))"},
      {"original_axis_size above the input's extent", repartition_pair(c_pt(8), c_pt(16)), 33,
       "Condition failed: `if label0 == *label\n{ original_axis_size <= input_size && input_size "
       "<= output_size } else\n{ input_size == output_size }`"},
      {"an output extent below the input's", repartition_pair(c_pt(16), c_pt(8)), 30,
       "Condition failed: `if label0 == *label\n{ original_axis_size <= input_size && input_size "
       "<= output_size } else\n{ input_size == output_size }`"},
      {"another label's extent changes", repartition_pair(c_pt(8), c_pt(16, 4)), 30,
       "Condition failed: `if label0 == *label\n{ original_axis_size <= input_size && input_size "
       "<= output_size } else\n{ input_size == output_size }`"},
      {"a strided input", repartition_pair(plain({8, 16}).shape, c_pt(16)), 30,
       "cannot get BufferShape"},
  };
  for (const SingleDimCase& c : cases) {
    EXPECT_EQ(
        outcome(verify_single_dim_repartition(c.tensors, vt(1), vt(2), "C", c.original_axis_size)),
        c.expected)
        << c.what;
  }
}

// The alignment step against element types and SRAM widths, the output's and input's types
// kept equal so that only step 8 decides.
TEST(RepartitionRules, SingleDimAlignmentLimits) {
  // The width is given in bytes and the tail in elements; the element type's size in bits links
  // the two.
  struct Case {
    ElementKind kind;
    std::uint32_t width;
    std::uint64_t tail;
    std::string expected;
  };
  const std::string out64 = "[] | [C_64=4] | [H_1=2] | [C_1=64](1)";
  // Elements per access are width * 8 / bits. At 32 bytes RawInt4 has 64, so a tail of 64 passes
  // and 32 fails; Float16 has 16, so 32 passes and 24 fails. RawInt5 and RawInt9 do not divide 256
  // bits evenly, a width of 0 holds no element, and 4 bytes are too few for a Float64. Those four
  // are refused for the type and width themselves, whatever the tail.
  const std::vector<Case> cases = {
      {ElementKind::RawInt4, 32, 64, ""},
      {ElementKind::RawInt4, 32, 32,
       "output inner axis should be aligned by sram access width (output: [] | [C_32=4] | [H_1=2] "
       "| [C_1=32](1))"},
      {ElementKind::Float16, 32, 24,
       "output inner axis should be aligned by sram access width (output: [] | [C_24=4] | [H_1=2] "
       "| [C_1=24](1))"},
      {ElementKind::Float16, 32, 32, ""},
      {ElementKind::RawInt5, 32, 64,
       "element type RawInt5 does not fill sram_access_width (32 bytes) with whole elements"},
      {ElementKind::RawInt9, 32, 64,
       "element type RawInt9 does not fill sram_access_width (32 bytes) with whole elements"},
      {ElementKind::Float32, 0, 64,
       "element type Float32 does not fill sram_access_width (0 bytes) with whole elements"},
      {ElementKind::Float64, 4, 64,
       "element type Float64 does not fill sram_access_width (4 bytes) with whole elements"},
  };
  for (const Case& c : cases) {
    // Starts from the default target for each row, so a width set by one row does not carry over
    // into the next.
    config::Config config = config::default_target_config();
    config.sram_access_width = c.width;
    const config::ScopedConfigOverride scoped(config);
    const TensorLikeMap tensors =
        tensors_at({{1, shaped(c_pt(8), c.kind)}, {2, shaped(c_pt(c.tail), c.kind)}});
    // The extents are 32 for the input and at least 4 * 24 = 96 for the output, so with an
    // original size of 30 the earlier checks pass in every row.
    EXPECT_EQ(outcome(verify_single_dim_repartition(tensors, vt(1), vt(2), "C", 30)), c.expected)
        << c.width << " " << c.tail;
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
