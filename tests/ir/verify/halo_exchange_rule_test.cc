// The halo exchange rule over the worked slide (axis 10, pads 1 and 1, window 3, stride 1,
// dilation 1, two partitions): the compact input, the frame count, the slide layout of the
// output, and the slides and tags refused with a report instead of a stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ir/verify/repartition_rules.h"
#include "tests/ir/verify/lowered_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::ProjectionShape;

// H over `partitions` partitions of tag stride `outer_stride`, the first in-slice axis `inner`
// long, W in the tail.
ProjectionShape halo_projection(std::uint64_t outer_stride, std::uint64_t inner,
                                std::uint64_t partitions = 2) {
  // The partition stride and the in-slice length together say how the axis is shared out. With 5
  // and 5, two partitions hold elements 0 to 4 and 5 to 9 of an axis of 10, which is the compact
  // form. With 5 and 7 they still start 5 apart but hold 7 each, so neighbours overlap by 2.
  return lowered_projection({{"H", outer_stride, partitions, 64}}, {{"H", 1, inner, 16}},
                            {{"W", 1, 16, 1}});
}

// Over the axis of 10 the pads give 12 elements, and a window of 3 makes 12 - 3 + 1 = 10 frames,
// or 5 for each of two partitions. Five frames read (5 - 1) * 1 + 3 = 7 elements, the in-slice
// length of the output.
LoweredSlide worked_slide(std::uint64_t frame_per_partition = 5) {
  return LoweredSlide{frame_per_partition, 1, 3, 1, 1, 1};
}

struct HaloCase {
  const char* what;
  ProjectionShape input;
  ProjectionShape output;
  LoweredSlide slide;
  // The axis before padding and before it is divided among the partitions.
  std::uint64_t original_axis_size = 10;
  std::string expected;  // the message's beginning; "" for success
};

TEST(HaloExchangeRule, Table) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  LoweredSlide dilated = worked_slide(3);
  dilated.dilation = 2;  // frames of 5 over 12: 8 frames, 4 per partition at least
  // So many frames pass the test against the compact share, and the overflow comes only with the
  // span, where (kMax - 1) * 2 does not fit.
  LoweredSlide huge_step = worked_slide(kMax);
  huge_step.stride = 2;
  // Also used with an input of partition stride 6 over 5 elements; that row reports the input, so
  // its form is checked before the window.
  LoweredSlide no_window = worked_slide();
  no_window.window = 0;
  // The stride divides when frames are counted, so 0 has to be refused first.
  LoweredSlide no_stride = worked_slide();
  no_stride.stride = 0;
  LoweredSlide long_window = worked_slide();
  // The padded axis has 12 elements, and 12 - 13 would wrap in unsigned arithmetic instead of
  // giving no frames.
  long_window.window = 13;
  // The output must fit the slide's own frame count: 6 frames read 5 + 3 = 8 elements, hence
  // partition stride 6 and length 8. The rows below the compact share keep to this too, with 4
  // frames reading 3 + 3 = 6 and 3 dilated frames reading 2 + 5 = 7, so the share alone is at
  // fault there. Where the message goes on to print a shape or tag, the row gives just the part
  // before it.
  const std::vector<HaloCase> cases = {
      {"the worked example", halo_projection(5, 5), halo_projection(5, 7), worked_slide(), 10, ""},
      {"more frames per partition than the compact share", halo_projection(5, 5),
       halo_projection(6, 8), worked_slide(6), 10, ""},
      {"a dilated window needs its compact share", halo_projection(5, 5), halo_projection(3, 7),
       dilated, 10,
       "frame per partition should be greater or equal to its compact version "
       "(frame per partition: 3, compact: 4)"},
      {"one frame short of the compact share", halo_projection(5, 5), halo_projection(4, 6),
       worked_slide(4), 10,
       "frame per partition should be greater or equal to its compact version (frame per "
       "partition: 4, compact: 5)"},
      {"frame_per_partition 0", halo_projection(5, 5), halo_projection(5, 7), worked_slide(0), 10,
       "frame per partition should be greater or equal to its compact version (frame per "
       "partition: 0, compact: 5)"},
      {"an input partition stride one off its in-slice size", halo_projection(6, 5),
       halo_projection(5, 7), no_window, 10,
       "input shape should be in the form of compact lowered projection (shape: "},
      {"window 0", halo_projection(5, 5), halo_projection(5, 7), no_window, 10,
       "lowered slide has window 0: a frame reads no element"},
      {"stride 0", halo_projection(5, 5), halo_projection(5, 7), no_stride, 10,
       "lowered slide has stride 0: its frames do not advance"},
      {"a padded axis shorter than the window", halo_projection(5, 5), halo_projection(5, 7),
       long_window, 10, "padded axis length 12 is shorter than one frame of 13 elements"},
      {"no partitions", halo_projection(5, 5, 0), halo_projection(5, 7, 0), worked_slide(), 10,
       "an axis of 0 partitions has no frame share"},
      {"padding beyond 64 bits", halo_projection(5, 5), halo_projection(5, 7), worked_slide(), kMax,
       "lowered slide arithmetic overflows 64 bits"},
      {"a span beyond 64 bits", halo_projection(5, 5), halo_projection(5, 7), huge_step, 10,
       "lowered slide arithmetic overflows 64 bits"},
      {"another number of output partitions", halo_projection(5, 5), halo_projection(5, 7, 4),
       worked_slide(), 10, "input and output shape should be in same lowered projection (input: "},
      {"an output in-slice axis of another label", halo_projection(5, 5),
       lowered_projection({{"W", 5, 2, 64}}, {{"W", 1, 7, 16}}, {}), worked_slide(), 10,
       "input and output shape should be in same lowered projection (input: "},
      {"an output span one short", halo_projection(5, 5), halo_projection(5, 6), worked_slide(), 10,
       "output shape should be in the form of slide lowered projection (shape: "},
      {"an output partition stride one long", halo_projection(5, 5), halo_projection(6, 7),
       worked_slide(), 10,
       "output shape should be in the form of slide lowered projection (shape: "},
      {"an in-slice axis without a tag stride",
       ProjectionShape{{}, {}, {{{AxisTag::labelled("H"), 5, 16}}}, {}, 1}, halo_projection(5, 7),
       worked_slide(), 10, "halo exchange needs a strided tag on axis "},
      {"an inner tag of stride 2", lowered_projection({{"H", 5, 2}}, {{"H", 2, 5}}, {}),
       halo_projection(5, 7), worked_slide(), 10, "inner axis tag should have stride 1(tag: "},
      {"an unstrided partitioning axis is not the outer part",
       ProjectionShape{{},
                       {{{AxisTag::labelled("H"), 2, 64}}},
                       {{{AxisTag::label_stride("H", 1), 5, 16}}},
                       {},
                       1},
       halo_projection(5, 7), worked_slide(), 10,
       "shape should have outer axis at partitioning position (shape: 0:[] | 0:[H=2:64] | "
       "0:[H_1=5:16] | 0:[](1))"},
      {"no partitioning axis for the label", lowered_projection({}, {{"H", 1, 5}}, {}),
       halo_projection(5, 7), worked_slide(), 10,
       "shape should have outer axis at partitioning position (shape: "},
      {"no in-slice axis", lowered_projection({{"H", 5, 2}}, {}, {}), halo_projection(5, 7),
       worked_slide(), 10, "in-slice shape should have at least one axis (shape: "},
  };
  for (const HaloCase& c : cases) {
    const TensorLikeMap tensors = tensors_at({{1, shaped(c.input)}, {2, shaped(c.output)}});
    const std::string text =
        outcome(verify_halo_exchange(tensors, vt(1), vt(2), c.slide, c.original_axis_size));
    // Any text starts with the empty string, so a success case has to be compared in full or an
    // unexpected error would pass.
    if (c.expected.empty()) {
      EXPECT_EQ(text, "") << c.what;
    } else {
      EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
    }
  }
}

TEST(HaloExchangeRule, LooksUpTheInputFirstAndNeedsProjections) {
  const LoweredSlide slide = worked_slide();
  // Both tensors are missing and the input is named; the next check supplies a valid input, so
  // that the output's lookup is reached.
  EXPECT_EQ(outcome(verify_halo_exchange(tensors_at({}), vt(1), vt(2), slide, 10)),
            "no tensor exists for 1");
  EXPECT_EQ(outcome(verify_halo_exchange(tensors_at({{1, shaped(halo_projection(5, 5))}}), vt(1),
                                         vt(2), slide, 10)),
            "no tensor exists for 2");
  // The output is the one from the worked example, so the unlabeled input is the one operand that
  // can be refused.
  const TensorLikeMap plain_input =
      tensors_at({{1, plain({10})}, {2, shaped(halo_projection(5, 7))}});
  EXPECT_EQ(outcome(verify_halo_exchange(plain_input, vt(1), vt(2), slide, 10)),
            "tensor shape([10]) should be a projection.");
}

}  // namespace
}  // namespace npu::ir::verify_testing
