// The lowering kinds' rules as tables over small tensor maps: multi-shape and split-shape label
// rules, the projection stride rule, the low-level sequencer limits and the routing of the five
// kinds, each row naming the message (or the start of it) that the operator gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ir/verify/lowering_rules.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::AxisKind;
using ir_common::MultiShape;
using ir_common::MultiShapeAxis;
using ir_common::ProjectionShape;
using ir_common::SplitShape;
using ir_common::StridedShape;
using ir_common::TagSize;
using ir_common::TagSizeStride;

// The stride here is the tag stride, the position of the axis inside its label, and not the memory
// stride that lowering_axis takes as its last argument.
AxisTag lowering_ls(const char* label, std::uint64_t stride) {
  return AxisTag::label_stride(ir_common::AxisTagLabel(label), stride);
}

// Takes any tag, so the rows can also build axes with a plain label or a broadcast tag, which
// ls_axis cannot express. The stride is signed because some rows use zero and negative memory
// strides.
TagSizeStride lowering_axis(AxisTag tag, std::uint64_t size, std::int64_t stride) {
  return {std::move(tag), size, stride};
}

// An axis tagged LabelStride {label, tag_stride}.
TagSizeStride ls_axis(const char* label, std::uint64_t tag_stride, std::uint64_t size,
                      std::int64_t stride) {
  return lowering_axis(lowering_ls(label, tag_stride), size, stride);
}

// An unlowered tensor given directly by its original strided form.
TensorLike original_of(std::vector<TagSizeStride> axes) {
  // The offset is fixed at 0, so the rows differ only in their axes; it shows up as "offset: 0" in
  // the expected messages.
  return shaped(StridedShape{std::move(axes), 0});
}

// Sets only the in-slice and tail parts and leaves the parts before them empty, which is why the
// expected messages print "0:[] | 0:[]" before the in-slice axes. The alignment of 1 is the "(1)"
// at the end of the printed shape.
TensorLike projected(std::vector<TagSizeStride> in_slice, std::vector<TagSizeStride> tail = {}) {
  ProjectionShape shape;
  shape.in_slice_shape.axes = std::move(in_slice);
  shape.tail_shape.axes = std::move(tail);
  shape.tail_shape_alignment = 1;
  return shaped(std::move(shape));
}

// An axis of kind Orig, the one kind that lowering to a MultiShape accepts. With tag stride 4 and
// size 8 it covers steps of 4 up to an extent of 32 within its label.
MultiShapeAxis orig_axis(const char* label, std::uint64_t tag_stride, std::uint64_t size) {
  return MultiShapeAxis::plain(AxisKind{ir_common::axis_kind::Orig{}},
                               lowering_ls(label, tag_stride), 0, size);
}

// Tag and size stay the same for any kind passed in, so a refusal can only come from the kind.
MultiShapeAxis kind_axis(AxisKind kind) {
  return MultiShapeAxis::plain(std::move(kind), lowering_ls("H", 1), 0, 4);
}

// Puts the whole list under the single InSlice class in the order given. That order matters to the
// rows with equal tag strides. An empty list still creates the class entry, with no axes in it.
TensorLike multi_of(std::vector<MultiShapeAxis> axes) {
  MultiShape shape;
  shape.shape.emplace(ir_common::AxisClass::InSlice, std::move(axes));
  return shaped(std::move(shape));
}

// The split part, then the inner in-slice part.
TensorLike split_of(std::vector<TagSize> split, std::vector<TagSize> in_slice) {
  SplitShape shape;
  shape.split.inner = std::move(split);
  shape.inner.in_slice_shape.inner = std::move(in_slice);
  shape.inner.tail_shape_alignment = 1;
  return shaped(std::move(shape));
}

// Prints as "[] | [] | [H=4] | [W=16](1)". It has no original form, so the rows use it both as a
// shape of the wrong kind and as a probe: if its conversion error appears, the conversion ran
// before the check under test.
TensorLike buffer_shaped() { return lowered(4, ElementKind::Float32); }

// Rows over an input 1 and an output 2; `expected` is the whole message, or its start when
// `prefix` is set ("" for success).
struct LoweringCase {
  // Printed when the row fails, as the only thing that tells one row of a table from another.
  const char* what;
  TensorLike input;
  TensorLike output;
  std::string expected;
  bool prefix = false;
};

// Runs a table against one kind. Input and output always sit at tensors 1 and 2, so make_kind must
// build a kind that refers to vt(1) and vt(2); it is called afresh for each row.
void run_lowering_rows(const std::vector<LoweringCase>& cases, auto make_kind) {
  for (const LoweringCase& c : cases) {
    const TensorLikeMap tensors = tensors_at({{1, c.input}, {2, c.output}});
    const std::string text = verify_text(tensors, make_kind());
    // Prefix rows suit messages that go on to print a whole shape. An empty `expected` must not be
    // paired with `prefix`, since any text starts with the empty string and the row could not
    // fail.
    if (c.prefix) {
      EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
    } else {
      EXPECT_EQ(text, c.expected) << c.what;
    }
  }
}

// 2^63, one more than the largest int64 value and the largest power of two that a uint64 holds.
// Doubling it gives 2^64, which no longer fits, so one axis of size 2 at this tag stride is enough
// to overflow an extent.
const std::uint64_t kTop = std::uint64_t{1} << 63;

TEST(LoweringRules, LowerToMultiShape) {
  // 30 is not a multiple of 4, so pieces of 4 can only cover it by overshooting: 4 * 8 = 32 passes
  // with 2 to spare, while an original size of 33 does not fit.
  const auto h30 = original_of({ls_axis("H", 1, 30, 1)});
  // The rows pin down a chain kept per label: it starts at 1, takes the pieces by ascending tag
  // stride, requires each stride to equal the running product, then multiplies by the size. For H,
  // stride 1 (x4) gives 4, stride 4 (x8) gives 32, and 32 >= 30 passes. With strides 1 (x4) and 8,
  // the product 4 meets 8 and fails. Pieces of equal stride must keep their given order: sizes 1
  // then 4 give 1, 1, 4, but 4 then 1 leaves 4 facing a stride of 1.
  const std::vector<LoweringCase> cases = {
      {"pieces 1 (x4) and 4 (x8) cover 30", h30,
       multi_of({orig_axis("H", 4, 8), orig_axis("H", 1, 4)}), ""},
      {"an extent of 32 is short of 33", original_of({ls_axis("H", 1, 33, 1)}),
       multi_of({orig_axis("H", 4, 8), orig_axis("H", 1, 4)}),
       "lowered size is smaller than original size"},
      {"a gap in the stride chain", h30, multi_of({orig_axis("H", 1, 4), orig_axis("H", 8, 8)}),
       "current_stride (4) != stride (8)"},
      {"equal strides keep their order: 1 then 4",
       original_of({ls_axis("H", 1, 4, 1)}),
       multi_of({orig_axis("H", 1, 1), orig_axis("H", 1, 4)}), ""},
      {"equal strides keep their order: 4 then 1",
       original_of({ls_axis("H", 1, 4, 1)}),
       multi_of({orig_axis("H", 1, 4), orig_axis("H", 1, 1)}), "current_stride (4) != stride (1)"},
      {"a lowered label the original lacks", h30,
       multi_of({orig_axis("H", 1, 30), orig_axis("W", 1, 2)}),
       "cannot find label W in input shape"},
      {"an original label nothing lowers",
       original_of({ls_axis("C", 1, 2, 30), ls_axis("H", 1, 30, 1)}),
       multi_of({orig_axis("H", 1, 30)}), "some axes are not lowered"},
      {"a label held twice: the later size counts",
       original_of({ls_axis("H", 1, 4, 40), ls_axis("H", 1, 40, 1)}),
       multi_of({orig_axis("H", 1, 8)}), "lowered size is smaller than original size"},
      {"a label held twice, the smaller size later",
       original_of({ls_axis("H", 1, 40, 4), ls_axis("H", 1, 4, 1)}),
       multi_of({orig_axis("H", 1, 8)}), ""},
      {"an original axis with tag stride 2",
       original_of({ls_axis("H", 2, 30, 1)}), multi_of({orig_axis("H", 1, 30)}),
       "original shape (offset: 0, [H_2=(size: 30, stride: 1)], strided: offset: 0, "
       "[H_2=(size: 30, stride: 1)]) should have stride 1"},
      {"an original axis with a plain label",
       original_of({lowering_axis(AxisTag::labelled("H"), 30, 1)}),
       multi_of({orig_axis("H", 1, 30)}),
       "original shape (", true},
      {"a stride chain past 64 bits is a report",
       original_of({ls_axis("H", 1, 4, 1)}),
       multi_of({orig_axis("H", 1, kTop), orig_axis("H", kTop, 2)}),
       "the lowered extent of label H overflows: 9223372036854775808 * 2"},
      {"an Orig axis without a label stride is refused before the input is converted",
       buffer_shaped(),
       multi_of({MultiShapeAxis::plain(AxisKind{ir_common::axis_kind::Orig{}},
                                       AxisTag::labelled("H"), 0, 4)}),
       "a lowered Orig axis needs a label-stride tag: ", true},
      {"no axes on either side", original_of({}), multi_of({}), ""},
      {"a buffer-shaped output", h30, buffer_shaped(),
       "invalid output shape: [] | [] | [H=4] | [W=16](1)"},
  };
  // Tensor 1 is the original side here and tensor 2 the lowered one; the Unlower tables put them
  // the other way round.
  run_lowering_rows(cases, [] { return kind::Lower{vt(1), vt(2)}; });
}

TEST(LoweringRules, EveryAxisMustBeOrigBeforeTheInputIsConverted) {
  // Two axes are needed here, because a Pack of a single axis is treated as that axis and
  // accepted, as the end of this test shows.
  ir_common::PaddedAxes two;
  two.axes = {orig_axis("H", 4, 2), orig_axis("H", 1, 4)};
  ir_common::UnSlideWindow window{orig_axis("H", 1, 4), 1};
  const std::vector<MultiShapeAxis> refused = {
      kind_axis(AxisKind{ir_common::axis_kind::Tile{false}}),
      kind_axis(AxisKind{ir_common::axis_kind::PackAlias{2}}),
      kind_axis(AxisKind{ir_common::axis_kind::Dummy{}}),
      MultiShapeAxis::pack(two),
      MultiShapeAxis::unslide({window}),
  };
  // The refused axis comes second, after a valid Orig axis, so a check that looked only at the
  // first axis would miss it.
  for (const MultiShapeAxis& axis : refused) {
    // The input has no original form: its conversion error would show if it ran first.
    const TensorLikeMap tensors =
        tensors_at({{1, buffer_shaped()}, {2, multi_of({orig_axis("H", 1, 4), axis})}});
    EXPECT_EQ(verify_text(tensors, kind::Lower{vt(1), vt(2)}),
              "Lowering to MultiShape requires all axes to be Orig")
        << base::debug_string(axis);
  }
  // A one-axis Pack stands for its axis.
  ir_common::PaddedAxes one;
  // The inner axis covers the original exactly (H, tag stride 1, size 4), so the only thing that
  // could make this fail is the Pack around it.
  one.axes = {orig_axis("H", 1, 4)};
  const TensorLikeMap packed = tensors_at({{1, original_of({ls_axis("H", 1, 4, 1)})},
                                           {2, multi_of({MultiShapeAxis::pack(one)})}});
  EXPECT_EQ(verify_text(packed, kind::Lower{vt(1), vt(2)}), "");
}

// The chain is the same as for Lower, but the pieces come from the input and the original from the
// output. Pieces in the split part and the in-slice part count towards one chain: H at stride 4
// (x8) and H at stride 1 (x4) together reach 32. Seven pieces of 4 reach only 28 and fail against
// 30. The missing-label message says "input shape" although the label is looked up in the output,
// so the expected text must keep that wording.
TEST(LoweringRules, UnlowerFromSplitShape) {
  const auto h30 = original_of({ls_axis("H", 1, 30, 1)});
  const std::vector<LoweringCase> cases = {
      {"pieces across the split and in-slice parts; broadcast and dummy axes skipped",
       split_of({{lowering_ls("H", 4), 8}, {AxisTag::broadcast(), 3}},
                {{AxisTag::dummy(), 2}, {lowering_ls("H", 1), 4}}),
       h30, ""},
      {"an extent short of the original",
       split_of({{lowering_ls("H", 4), 7}}, {{lowering_ls("H", 1), 4}}), h30,
       "lowered size is smaller than original size"},
      {"a plain label in the split shape",
       split_of({{AxisTag::labelled("H"), 8}}, {{lowering_ls("H", 1), 4}}), h30,
       "Condition failed: `axis.tag.is_label_stride()`"},
      {"an untagged axis in the split shape",
       split_of({}, {{AxisTag::none(), 8}}), h30,
       "Condition failed: `axis.tag.is_label_stride()`"},
      {"a gap in the stride chain, in the unlowering wording",
       split_of({{lowering_ls("H", 8), 8}}, {{lowering_ls("H", 1), 4}}), h30,
       "current_stride (4) != axis.tag.stride() (8)"},
      {"a lowered label the output lacks",
       split_of({{lowering_ls("W", 1), 2}}, {{lowering_ls("H", 1), 30}}), h30,
       "cannot find label W in input shape"},
      {"an output label nothing lowers", split_of({}, {}), h30, "some axes are not lowered"},
      {"an output axis with tag stride 2", split_of({}, {{lowering_ls("H", 1), 30}}),
       original_of({ls_axis("H", 2, 30, 1)}), "original shape (", true},
      {"a multi-shape input", multi_of({orig_axis("H", 1, 30)}), h30, "invalid input shape: ",
       true},
  };
  run_lowering_rows(cases, [] { return kind::Unlower{vt(1), vt(2)}; });
}

// Contiguous because the memory stride of H, 16, equals the size of W times its stride, 16 * 1.
// Rows that want a mismatch change one stride, for example H to 32, which leaves a gap after each
// run of W.
const auto kContiguousHW = std::vector{ls_axis("H", 1, 8, 16),
                                       ls_axis("W", 1, 16, 1)};

// The rule gives a copy of the projection the strides that the original implies, normalises both
// lists and compares them. Normalising joins pieces that continue each other, so X_4=2:4 with
// X_1=4:1 equals X_1=8:1 and a different split alone is no error. H and W stay apart even when
// contiguous, as their labels differ. Restriding divides tag strides, so an original tag stride of
// 3 against a projection tag stride of 2 fails with its own message before any comparison.
TEST(LoweringRules, ProjectionStrides) {
  const std::vector<LoweringCase> cases = {
      {"the original layout, part by part", original_of(kContiguousHW),
       projected({kContiguousHW[0]}, {kContiguousHW[1]}), ""},
      {"a projection splitting a contiguous axis",
       original_of({ls_axis("X", 1, 8, 1)}),
       projected({ls_axis("X", 4, 2, 4)}, {ls_axis("X", 1, 4, 1)}), ""},
      {"a projection whose restrided copy is split where it is not",
       original_of({ls_axis("X", 4, 2, 4), ls_axis("X", 1, 4, 1)}),
       projected({}, {ls_axis("X", 1, 8, 1)}), ""},
      {"a wrong memory stride", original_of(kContiguousHW),
       projected({ls_axis("H", 1, 8, 32)}, {kContiguousHW[1]}),
       "Unsupported strides for ProjectionShape at Lower/Unlower.\n0:[] | 0:[] | 0:[H_1=8:32] | "
       "0:[W_1=16:1](1) vs 0:[] | 0:[] | 0:[H_1=8:16] | 0:[W_1=16:1](1): projection_original (0: "
       "[H_1=(size: 8, stride: 32), W_1=(size: 16, stride: 1)]) != projection_restrided (0: "
       "[H_1=(size: 8, stride: 16), W_1=(size: 16, stride: 1)])"},
      {"a restriding error passes through",
       original_of({ls_axis("X", 3, 2, 1)}),
       projected({ls_axis("X", 2, 8, 0)}), "cannot exactly div 3 / 2"},
      {"an input without an original form", buffer_shaped(), projected(kContiguousHW),
       "cannot convert into OriginalShape from ", true},
  };
  run_lowering_rows(cases, [] { return kind::Lower{vt(1), vt(2)}; });

  // The unlowering direction swaps the tensors.
  std::vector<LoweringCase> swapped;
  // The expected texts are reused as they are, so the message must print the projection first and
  // the restrided copy second in both directions. The row whose input is buffer-shaped is left out
  // of the mirrored table.
  for (const LoweringCase& c : cases) {
    if (c.input.shape.get_if<ir_common::BufferShape>() == nullptr) {
      swapped.push_back({c.what, c.output, c.input, c.expected, c.prefix});
    }
  }
  run_lowering_rows(swapped, [] { return kind::Unlower{vt(1), vt(2)}; });
}

// The whole projection message, with each normalised list as its offset and axes.
TEST(LoweringRules, ProjectionMessagePrintsBothNormalisedLists) {
  // Calls the rule directly, without the kind's routing, so the original is a bare StridedShape
  // and not a tensor.
  const auto original = StridedShape{{ls_axis("X", 1, 4, 1)}, 0};
  ProjectionShape projection;
  // The broadcast axis appears in both printed shapes but in neither normalised list, so the
  // message shows that normalising drops it. What remains differs only in the stride of X, 2
  // against 1.
  projection.tail_shape.axes = {ls_axis("X", 1, 4, 2),
                                lowering_axis(AxisTag::broadcast(), 1, 0)};
  projection.tail_shape_alignment = 1;
  const auto result = verify_projection_strides(projection, original);
  // Must be an ASSERT: the next statement reads the error, which exists only when the result is
  // one.
  ASSERT_TRUE(result.is_error());
  EXPECT_EQ(result.error().message(),
            "Unsupported strides for ProjectionShape at Lower/Unlower.\n0:[] | 0:[] | 0:[] | "
            "0:[X_1=4:2, Broadcast=1:0](1) vs 0:[] | 0:[] | 0:[] | 0:[X_1=4:1, Broadcast=1:0](1): "
            "projection_original (0: [X_1=(size: 4, stride: 2)]) != projection_restrided (0: "
            "[X_1=(size: 4, stride: 1)])");
}

// Adds two limits to the projection rule and fixes the order of the checks: projection strides,
// then a continuous tail, then the stride bound. Rows that break two rules at once show this
// order. ab(2^32) has both a gap in the tail and a stride beyond i32, and the tail message is the
// one expected.
TEST(LoweringRules, LowLevelLowerLimits) {
  const auto one_axis = [](std::uint64_t size, std::int64_t stride) {
    return ls_axis("X", 1, size, stride);
  };
  // B is 8 long with stride 1, so the tail is continuous exactly when a_stride is 8. A stride of
  // 16 leaves 8 unused positions after each run of B.
  const auto ab = [](std::int64_t a_stride) {
    return std::vector{ls_axis("A", 1, 4, a_stride),
                       ls_axis("B", 1, 8, 1)};
  };
  // The bound is 2^31 - 1 = 2147483647 and applies only from above and only to axes longer than 1:
  // 2147483648 fails at size 2 but passes at size 1, and -2^40 passes. With X of size 2^63
  // innermost, A would need a memory stride of 2^63, which an int64 cannot hold, so the answer has
  // to be "not continuous" and not a wrapped product that happens to match. Equal buffer shapes
  // pass although they have no original form, but their element types must still agree.
  const std::vector<LoweringCase> cases = {
      {"the largest sequencer stride", original_of({one_axis(2, 2147483647)}),
       projected({one_axis(2, 2147483647)}), ""},
      {"one past it", original_of({one_axis(2, 2147483648)}), projected({one_axis(2, 2147483648)}),
       "Sequencer stride should be fit in i32"},
      {"one past it on an axis of size 1", original_of({one_axis(1, 2147483648)}),
       projected({one_axis(1, 2147483648)}), ""},
      {"a negative stride is not bounded", original_of({one_axis(2, -(std::int64_t{1} << 40))}),
       projected({one_axis(2, -(std::int64_t{1} << 40))}), ""},
      {"a continuous tail", original_of(ab(8)), projected({}, ab(8)), ""},
      {"a tail with a gap", original_of(ab(16)), projected({}, ab(16)),
       "All tail axes should be continuous"},
      {"a tail of one axis with any stride", original_of({one_axis(4, 7)}),
       projected({}, {one_axis(4, 7)}), ""},
      {"the projection rule comes before the tail rule", original_of(ab(8)), projected({}, ab(16)),
       "Unsupported strides for ProjectionShape at Lower/Unlower.", true},
      {"the tail rule comes before the stride bound", original_of(ab(std::int64_t{1} << 32)),
       projected({}, ab(std::int64_t{1} << 32)), "All tail axes should be continuous"},
      {"a tail size past 63 bits is not continuous",
       original_of({ls_axis("A", 1, 2, 1), one_axis(kTop, 1)}),
       projected({}, {ls_axis("A", 1, 2, 1), one_axis(kTop, 1)}),
       "All tail axes should be continuous"},
      {"equal buffer shapes pass at once", buffer_shaped(), buffer_shaped(), ""},
      {"equal buffer shapes of two element types", lowered(4, ElementKind::RawInt8),
       buffer_shaped(), "tensor1(RawInt8) should have the same type with that of tensor2(Float32)"},
      {"a buffer-shaped output of another shape", original_of(kContiguousHW), buffer_shaped(),
       "invalid output shape: ", true},
      {"a multi-shape output takes the label rules", original_of({one_axis(30, 1)}),
       multi_of({orig_axis("X", 1, 4), orig_axis("X", 8, 8)}), "current_stride (4) != stride (8)"},
  };
  run_lowering_rows(cases, [] { return kind::LowLevelLower{vt(1), vt(2)}; });
}

TEST(LoweringRules, LowLevelUnlowerLimitsAndInputs) {
  // The label "H/i" has base label "H". Limits are matched by the base label, while the label
  // chain of a multi-shape input uses the full "H/i"; this one output serves both kinds of row.
  const auto hw = original_of({ls_axis("H/i", 1, 4, 16),
                               ls_axis("W", 1, 16, 1)});
  const auto hw_projection = projected({ls_axis("H/i", 1, 4, 16)},
                                       {ls_axis("W", 1, 16, 1)});
  // A separate row type is needed because the limits are part of the kind and change from row to
  // row, whereas run_lowering_rows builds its kind without seeing the row.
  struct Case {
    const char* what;
    TensorLike input;
    TensorLike output;
    kind::LabelLimitList limits;
    std::string expected;
    bool prefix = false;
  };
  // A limit on H is accepted for H/i, but one on H/i itself is refused. The accepted limit is 3
  // while the axis is 4 long, so this check looks at the name and not at the size. One unknown
  // name is enough to refuse the list, and the message prints the whole list, including the valid
  // W. In the last row W has pieces of 4 at strides 1 and 4, which reach 16, and H/i reaches 4, so
  // both labels are covered exactly.
  const std::vector<Case> cases = {
      {"a limit on the base label of H/i", hw_projection, hw, {{"H", 3}}, ""},
      {"a limit naming no output axis", hw_projection, hw, {{"W", 1}, {"Z", 3}},
       "invalid limits for output shape(limits: [(AxisTagLabel { inner: \"W\" }, 1), "
       "(AxisTagLabel { inner: \"Z\" }, 3)], output_shape: offset: 0, [H/i_1=(size: 4, "
       "stride: 16), W_1=(size: 16, stride: 1)])"},
      {"a limit naming the suffixed label", hw_projection, hw, {{"H/i", 3}},
       "invalid limits for output shape(limits: ", true},
      {"limits are checked before the input is read", split_of({}, {}), hw, {{"Z", 3}},
       "invalid limits for output shape(limits: ", true},
      {"a split-shape input", split_of({}, {{lowering_ls("W", 1), 16}}), hw, {},
       "invalid input shape: ", true},
      {"a wrong projection", projected({ls_axis("H/i", 1, 4, 32)},
                                       {ls_axis("W", 1, 16, 1)}),
       hw, {}, "Unsupported strides for ProjectionShape at Lower/Unlower.", true},
      {"the stride bound on the input",
       projected({ls_axis("X", 1, 2, 2147483648)}),
       original_of({ls_axis("X", 1, 2, 2147483648)}), {},
       "Sequencer stride should be fit in i32"},
      {"a multi-shape input against the output, in the lowering wording",
       multi_of({orig_axis("W", 1, 4), orig_axis("W", 8, 2), orig_axis("H/i", 1, 4)}), hw, {},
       "current_stride (4) != stride (8)"},
      {"a multi-shape input covering the output",
       multi_of({orig_axis("W", 1, 4), orig_axis("W", 4, 4), orig_axis("H/i", 1, 4)}), hw, {}, ""},
  };
  // Same comparison as run_lowering_rows, with the row's limits passed into the kind.
  for (const Case& c : cases) {
    const TensorLikeMap tensors = tensors_at({{1, c.input}, {2, c.output}});
    const std::string text =
        verify_text(tensors, kind::LowLevelUnlower{vt(1), vt(2), c.limits});
    if (c.prefix) {
      EXPECT_TRUE(text.starts_with(c.expected)) << c.what << ": " << text;
    } else {
      EXPECT_EQ(text, c.expected) << c.what;
    }
  }
}

// The second row breaks both sides at once: the split-shape input would be refused and the
// buffer-shaped output has no original form. The conversion error is expected, so the output must
// be converted before the input's kind is looked at.
TEST(LoweringRules, DmaCommandSramToSpmIsAnUnlowerWithoutLimits) {
  const auto hw = original_of(kContiguousHW);
  const std::vector<LoweringCase> cases = {
      {"a matching projection", projected({kContiguousHW[0]}, {kContiguousHW[1]}), hw, ""},
      {"an output without an original form, before the input's kind",
       split_of({}, {}), buffer_shaped(), "cannot convert into OriginalShape from ", true},
      {"a split-shape input", split_of({}, {}), hw, "invalid input shape: ", true},
  };
  run_lowering_rows(cases, [] { return kind::DmaCommandSramToSpm{vt(1), vt(2)}; });
}

// Extreme sizes and strides in every field the rules read end in an answer, never a stop.
TEST(LoweringRules, ExtremeFieldsNeverStop) {
  const std::uint64_t max_size = std::numeric_limits<std::uint64_t>::max();
  // These strides probe negation and products at both ends of int64: the minimum has no positive
  // counterpart, and zero is a possible divisor.
  const std::int64_t extremes[] = {std::numeric_limits<std::int64_t>::min(), -1, 0,
                                   std::numeric_limits<std::int64_t>::max()};
  for (const std::int64_t stride : extremes) {
    // Size 0 empties an axis and, through tensor 3 below, also becomes a tag stride; 2^63 and 2^64
    // - 1 do not fit in an int64.
    for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{2}, kTop, max_size}) {
      // The first axis already sits at tag stride 2^63, so even size 2 takes its extent to 2^64,
      // past what 64 bits hold.
      const auto axes = std::vector{ls_axis("X", kTop, size, stride),
                                    ls_axis("X", 1, size, stride)};
      // Tensor 1 is the original side in the kinds below; 2, 3 and 4 are its projection,
      // multi-shape and split-shape counterparts. The projection holds the first axis twice, in
      // the in-slice part and again in the tail, so repeated pieces are covered too.
      const TensorLikeMap tensors = tensors_at(
          {{1, original_of(axes)},
           {2, projected({axes[0]}, axes)},
           {3, multi_of({orig_axis("X", 1, size), orig_axis("X", size, size)})},
           {4, split_of({{lowering_ls("X", max_size), size}}, {{lowering_ls("X", 1), size}})}});
      // The texts are discarded because only the absence of an exception is checked here; which
      // message a combination gives is left to the tables above. The size and stride are printed
      // on failure, since the loops run 16 combinations through this one statement.
      EXPECT_NO_THROW({
        (void)verify_text(tensors, kind::Lower{vt(1), vt(2)});
        (void)verify_text(tensors, kind::Lower{vt(1), vt(3)});
        (void)verify_text(tensors, kind::LowLevelLower{vt(1), vt(2)});
        (void)verify_text(tensors, kind::Unlower{vt(2), vt(1)});
        (void)verify_text(tensors, kind::Unlower{vt(4), vt(1)});
        (void)verify_text(tensors, kind::LowLevelUnlower{vt(2), vt(1), {{"X", max_size}}});
        (void)verify_text(tensors, kind::LowLevelUnlower{vt(3), vt(1), {}});
      }) << size << " " << stride;
    }
  }
}

}  // namespace
}  // namespace npu::ir::verify_testing
