// The low-level copy, restride, synchronisation, tail-crop and custom-broadcast rules as tables
// over small tensor maps: one row per message, the first broken rule reported, and the sizes a
// stored record may carry (no byte size, overflowing volumes, a zero tail) refused with a report,
// never a stop.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "config/global_config.h"
#include "ir/ops/sync.h"
#include "ir/verify/low_level_copy_rules.h"
#include "ir_common/types/display.h"
#include "tests/ir/ops/custom_broadcast_fixtures.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

using ir_common::BufferShape;
using ir_common::StridedShape;
using ir_common::TaggedShape;
using ir_common::TagSize;
using ir_common::TagSizeStride;

// Used as a size or offset that overflows as soon as anything is added to it or it is rounded up.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// Each row carries its own copy of the map, so a table may share one map or build a small one for
// each row.
struct CopyRuleCase {
  const char* what;
  TensorLikeMap tensors;
  OperatorKind op;
  std::string expected;  // "" for success
};

// Exact comparison of the report, including line breaks and printed shapes, so a rule that reports
// its second broken condition instead of its first fails here.
void expect_copy_rule_cases(const std::vector<CopyRuleCase>& cases) {
  for (const CopyRuleCase& c : cases) EXPECT_EQ(verify_text(c.tensors, c.op), c.expected) << c.what;
}

// The stride given here is part of the tag's identity and prints as a suffix, as in C_1. It is
// separate from the memory stride that a strided shape adds to each axis.
AxisTag restride_tag(const char* label, std::uint64_t stride) {
  return AxisTag::label_stride(ir_common::AxisTagLabel{label}, stride);
}

// A buffer of `rows` in-slice rows over the given tail axes.
TensorLike copy_buffer_of(std::uint64_t rows, std::vector<TagSize> tail, ElementKind kind,
                     std::uint64_t alignment = 1) {
  // The other axis groups stay empty, which is why expected messages print a buffer as [] | [] |
  // [H=2] | [W=4](1), with the tail alignment in the parentheses.
  BufferShape shape;
  shape.in_slice_shape.inner = {{AxisTag::labelled("H"), rows}};
  shape.tail_shape.inner = std::move(tail);
  // The tail volume is rounded up to a multiple of this, so an alignment above 1 can change the
  // counted size or push it past 64 bits.
  shape.tail_shape_alignment = alignment;
  return shaped(std::move(shape), kind);
}

// One tail axis, so the element count is rows times tail at the default alignment of 1. The
// defaults keep most rows at four bytes per element.
TensorLike copy_tail_buffer(std::uint64_t rows, std::uint64_t tail, ElementKind kind = ElementKind::Float32,
                       std::uint64_t alignment = 1) {
  return copy_buffer_of(rows, {{AxisTag::labelled("W"), tail}}, kind, alignment);
}

// A tail_buffer with one cluster axis of the given size in front.
TensorLike copy_clustered(std::uint64_t clusters, std::uint64_t rows, std::uint64_t tail) {
  TensorLike tensor = copy_tail_buffer(rows, tail);
  // get_if cannot return null here, because the tensor was just built with a BufferShape. A change
  // to the form made by `copy_tail_buffer` would break this dereference.
  tensor.shape.get_if<BufferShape>()->cluster_shape.inner = {
      {AxisTag::labelled("K"), clusters}};
  return tensor;
}

// Gives axes without memory strides, so the restride rule has no sorting to check on this side and
// looks only at tags and sizes.
TensorLike restride_tagged(std::vector<TagSize> axes) { return shaped(TaggedShape{std::move(axes)}); }

// Axes are kept in the order given, not sorted, so a row can present strides in an order that the
// rule refuses.
TensorLike restride_strided(std::vector<TagSizeStride> axes) { return shaped(StridedShape{std::move(axes), 0}); }

// The limit is 128 KiB inclusive, counted in bytes over the aligned volume. Shapes are compared
// before element types, and any size that cannot be computed in 64 bits is reported.
TEST(LowLevelCopyRules, ScratchPadCopy) {
  using Copy = kind::TensorDmaIdentityUsingSramAndScratchPad;
  // 2048 * 16 * 4 is exactly 131072 bytes and passes. One byte more is refused, though the message
  // prints whole kilobytes and so still says 128. Four-bit elements give 16384 * 17 / 2 = 139264
  // bytes, or 136 KB. Three clusters count as four: 4 * 1024 * 32 * 4 is 512 KB. The products 2^32
  // * 2^31 * 4 and 2^32 * 2^32 do not fit; the latter would wrap to 0 and slip under the limit if
  // it were not checked. Rounding 2^63 + 1 up to a power of two, or 2^64 - 1 up to a multiple of
  // 16, overflows as well.
  expect_copy_rule_cases({
      {"exactly 128 KiB", tensors_at({{1, copy_tail_buffer(2048, 16)}, {2, copy_tail_buffer(2048, 16)}}),
       Copy{vt(1), vt(2)}, ""},
      {"one byte more",
       tensors_at({{1, copy_tail_buffer(131073, 1, ElementKind::RawInt8)},
                   {2, copy_tail_buffer(131073, 1, ElementKind::RawInt8)}}),
       Copy{vt(1), vt(2)}, "input volume must be smaller than 128 KB but 128 KB"},
      {"kilobytes rounded down",
       tensors_at({{1, copy_tail_buffer(2048, 32, ElementKind::Float16)},
                   {2, copy_tail_buffer(2048, 32, ElementKind::Float16)}}),
       Copy{vt(1), vt(2)}, ""},
      {"four-bit elements count half bytes",
       tensors_at({{1, copy_tail_buffer(16384, 17, ElementKind::RawInt4)},
                   {2, copy_tail_buffer(16384, 17, ElementKind::RawInt4)}}),
       Copy{vt(1), vt(2)}, "input volume must be smaller than 128 KB but 136 KB"},
      {"differing element types",
       tensors_at({{1, copy_tail_buffer(2, 4)}, {2, copy_tail_buffer(2, 4, ElementKind::RawInt8)}}),
       Copy{vt(1), vt(2)},
       "element_type mismatch: input_element_type (Float32) != output_element_type (RawInt8)"},
      {"differing shapes reported before types",
       tensors_at({{1, copy_tail_buffer(2, 4)}, {2, copy_tail_buffer(3, 4, ElementKind::RawInt8)}}),
       Copy{vt(1), vt(2)},
       "shape mismatch: input_shape (BufferShape { inner: [] | [] | [H=2] | [W=4](1) }) != "
       "output_shape (BufferShape { inner: [] | [] | [H=3] | [W=4](1) })"},
      {"an element type without a byte size",
       tensors_at({{1, copy_tail_buffer(2, 4, ElementKind::RawInt9)},
                   {2, copy_tail_buffer(2, 4, ElementKind::RawInt9)}}),
       Copy{vt(1), vt(2)}, "tensor1 has the element type RawInt9, which has no byte size"},
      {"a byte size beyond 64 bits",
       tensors_at({{1, copy_tail_buffer(1ULL << 32, 1ULL << 31)}, {2, copy_tail_buffer(1ULL << 32, 1ULL << 31)}}),
       Copy{vt(1), vt(2)}, "the volume or byte size of tensor1 does not fit in 64 bits"},
      {"a volume that wraps to 0 in 64 bits",
       tensors_at({{1, copy_tail_buffer(1ULL << 32, 1ULL << 32, ElementKind::RawInt8)},
                   {2, copy_tail_buffer(1ULL << 32, 1ULL << 32, ElementKind::RawInt8)}}),
       Copy{vt(1), vt(2)}, "the volume or byte size of tensor1 does not fit in 64 bits"},
      {"a cluster axis rounded up beyond 64 bits",
       tensors_at({{1, copy_clustered((1ULL << 63) + 1, 1, 1)}, {2, copy_clustered((1ULL << 63) + 1, 1, 1)}}),
       Copy{vt(1), vt(2)}, "the volume or byte size of tensor1 does not fit in 64 bits"},
      {"a cluster axis rounded up to a power of two counts",
       tensors_at({{1, copy_clustered(3, 1024, 32)}, {2, copy_clustered(3, 1024, 32)}}),
       Copy{vt(1), vt(2)}, "input volume must be smaller than 128 KB but 512 KB"},
      {"a tail alignment beyond 64 bits",
       tensors_at({{1, copy_tail_buffer(1, kMaxU64, ElementKind::RawInt8, 16)},
                   {2, copy_tail_buffer(1, kMaxU64, ElementKind::RawInt8, 16)}}),
       Copy{vt(1), vt(2)}, "the volume or byte size of tensor1 does not fit in 64 bits"},
  });
}

// Both shapes are equal and undetermined, so the shape comparison passes and the failure comes
// from counting elements. The rule is called directly instead of through the whole verification.
TEST(LowLevelCopyRules, ScratchPadCopyOfShapeWithoutVolume) {
  const TensorLikeMap tensors = tensors_at({{1, undetermined(2)}, {2, undetermined(2)}});
  EXPECT_EQ(outcome(verify_scratch_pad_copy(
                tensors, kind::TensorDmaIdentityUsingSramAndScratchPad{vt(1), vt(2)})),
            "tensor1 has a DynamicShape shape, whose element count cannot be read");
}

// A typecast exists to change the element type, so that difference is accepted. The shape message
// is a fixed text without the shapes, unlike that of the copy.
TEST(LowLevelCopyRules, TypecastComparesShapesOnly) {
  expect_copy_rule_cases({
      {"Float32 to Int8", tensors_at({{1, copy_tail_buffer(2, 4)}, {2, copy_tail_buffer(2, 4, ElementKind::Int8)}}),
       kind::LowLevelTypecast{vt(1), vt(2)}, ""},
      {"differing shapes",
       tensors_at({{1, copy_tail_buffer(2, 4)}, {2, copy_tail_buffer(2, 8, ElementKind::Int8)}}),
       kind::LowLevelTypecast{vt(1), vt(2)}, "shape mismatch"},
  });
}

// Two shapes match when they hold the same axes after sorting and after both are split at common
// points. Strided shapes must in addition list their strides from high to low.
TEST(LowLevelCopyRules, Restride) {
  const TensorLike c3_h4 = restride_tagged({{restride_tag("C", 1), 3}, {restride_tag("H", 1), 4}});
  const TensorLike h4_c3 = restride_tagged({{restride_tag("H", 1), 4}, {restride_tag("C", 1), 3}});
  const TensorLike c3_w4 = restride_tagged({{restride_tag("C", 1), 3}, {restride_tag("W", 1), 4}});
  // One axis of 12. Splitting it at 4 gives the 3 by 4 pair in `c3x4`, so the two describe the
  // same elements.
  const TensorLike c12 = restride_tagged({{restride_tag("C", 1), 12}});
  const TensorLike c3x4 = restride_tagged({{restride_tag("C", 4), 3}, {restride_tag("C", 1), 4}});
  // Splits 12 at 6, while `c3x4` splits it at 4. The combined points 1, 4, 6, 12 do not nest,
  // because 6 is not a multiple of 4, so no common split exists.
  const TensorLike c2x6 = restride_tagged({{restride_tag("C", 6), 2}, {restride_tag("C", 1), 6}});
  // The strides go from 1 to 4, which breaks the order from high to low. `level` has 4 twice and
  // is accepted, so the order need not be strict.
  const TensorLike rising = restride_strided({{restride_tag("C", 1), 3, 1}, {restride_tag("H", 1), 4, 4}});
  const TensorLike level = restride_strided({{restride_tag("C", 1), 3, 4}, {restride_tag("H", 1), 4, 4}});
  // Read as unsigned, -1 would be the largest stride and the pair would seem to fall. Read as
  // signed, it rises to 4 and has to be refused.
  const TensorLike negative_first =
      restride_strided({{restride_tag("C", 1), 3, -1}, {restride_tag("H", 1), 4, 4}});
  const std::string unsorted = "as a convention, StridedShape used for Restride must be sorted by stride";
  const std::string split_condition =
      "Condition failed: `points.iter().tuple_windows().all(|(a, b)| b % a == 0)`";
  const TensorLikeMap tensors =
      tensors_at({{1, c3_h4}, {2, h4_c3}, {3, c3_w4}, {4, c12}, {5, c3x4}, {6, c2x6},
                  {7, rising}, {8, level}, {9, negative_first},
                  {10, typed(c3_h4, ElementType(ElementKind::RawInt8))}});
  // The message for a differing axis prints the input as [C_1=3, H_1=4] although tensor 2 lists H
  // first, so the shapes are shown after sorting. Both kinds share these checks on either side.
  // Tensors 10 and 3 differ in type and in an axis, and the type is reported.
  expect_copy_rule_cases({
      {"axes in another order", tensors, kind::TacticRestride{vt(1), vt(2)}, ""},
      {"the low-level kind alike", tensors, kind::LowLevelRestride{vt(2), vt(1)}, ""},
      {"a differing axis, both shown sorted", tensors, kind::LowLevelRestride{vt(2), vt(3)},
       "input_shape ([C_1=3, H_1=4]) != output_shape ([C_1=3, W_1=4])"},
      {"splits aligned before comparing", tensors, kind::TacticRestride{vt(4), vt(5)}, ""},
      {"split points that do not nest", tensors, kind::TacticRestride{vt(5), vt(6)}, split_condition},
      {"input strides rising", tensors, kind::TacticRestride{vt(7), vt(1)}, unsorted},
      {"output strides rising", tensors, kind::LowLevelRestride{vt(1), vt(7)}, unsorted},
      {"equal strides", tensors, kind::TacticRestride{vt(8), vt(1)}, ""},
      {"strides compared as signed numbers", tensors, kind::TacticRestride{vt(9), vt(1)}, unsorted},
      {"element types first", tensors, kind::TacticRestride{vt(10), vt(3)},
       "tensor10(RawInt8) should have the same type with that of tensor3(Float32)"},
  });
}

// All three kinds need equal shapes on input and output, and they share one message.
TEST(LowLevelCopyRules, SyncKinds) {
  const TensorLikeMap tensors = tensors_at({{1, copy_tail_buffer(2, 4)}, {2, copy_tail_buffer(2, 4)},
                                            {3, copy_tail_buffer(2, 8)}});
  // The message quotes the compared expressions as well as the shapes. One string serves all
  // failing rows because each compares tensor 1 with tensor 3.
  const std::string differ =
      "tensors.try_get(input)?.shape (BufferShape { inner: [] | [] | [H=2] | [W=4](1) }) != "
      "tensors.try_get(output)?.shape (BufferShape { inner: [] | [] | [H=2] | [W=8](1) })";
  // Only the direction and the sync kind vary. The memory kind is fixed, since no row depends on
  // it.
  const auto command = [](std::uint64_t in, std::uint64_t out, SyncCommandKind kind) {
    return kind::SyncCommand{vt(in), vt(out), kind, MemoryKind::Sram};
  };
  expect_copy_rule_cases({
      {"SyncSpmTensor equal", tensors, kind::SyncSpmTensor{vt(1), vt(2)}, ""},
      {"SyncSpmTensor differing", tensors, kind::SyncSpmTensor{vt(1), vt(3)}, differ},
      {"ClusterSync equal", tensors, kind::ClusterSync{vt(1), vt(2), MemoryKind::Sram}, ""},
      {"ClusterSync differing", tensors, kind::ClusterSync{vt(1), vt(3), MemoryKind::Sram}, differ},
      {"SyncCommand equal", tensors, command(1, 2, SyncCommandKind::send(SyncKind::Cluster)), ""},
      {"SyncCommand differing", tensors, command(1, 3, SyncCommandKind::recv(SyncKind::Core)),
       differ},
  });
}

// The map is empty, so any lookup would report a missing tensor. Getting the condition's message
// instead proves that the kind is tested first.
TEST(LowLevelCopyRules, CoreClusterSyncRefusedBeforeAnyLookup) {
  const TensorLikeMap no_tensors;
  // Send and receive carry the sync kind separately, so both have to be refused.
  for (const SyncCommandKind& kind :
       {SyncCommandKind::send(SyncKind::CoreCluster), SyncCommandKind::recv(SyncKind::CoreCluster)}) {
    EXPECT_EQ(outcome(verify_sync_command(
                  no_tensors, kind::SyncCommand{vt(1), vt(2), kind, MemoryKind::Sram})),
              "Condition failed: `*kind != SyncKind::CoreCluster`");
  }
  // The counterpart: a permitted kind passes the first test and then fails on tensor 1. Without
  // it, the cases above would not show that lookups in this map fail.
  EXPECT_EQ(outcome(verify_sync_command(
                no_tensors, kind::SyncCommand{vt(1), vt(2), SyncCommandKind::send(SyncKind::Core),
                                              MemoryKind::Sram})),
            "no tensor exists for 1");
}

// A tail crop takes one window out of every input tail, with one offset for each tail. The rule
// checks that the windows fit, that a slice's bytes fit in 16 bits and that nothing but the tail
// changes.
TEST(LowLevelCopyRules, TailCrop) {
  using Crop = kind::LowLevelTailCrop;
  // Two tail axes with a volume of 10, the same as tensor 1's tail, so only the number of axes can
  // be the reason for refusal.
  const TensorLike two_axes_tail =
      copy_buffer_of(2, {{AxisTag::labelled("W"), 5}, {AxisTag::labelled("V"), 2}}, ElementKind::Float32);
  // Shared by all rows. Tensors 1 and 2 are the valid pair, with tails of 10 and 4 over two rows;
  // most others differ from one of these in a single property.
  const TensorLikeMap tensors = tensors_at({
      {1, copy_tail_buffer(2, 10)},
      {2, copy_tail_buffer(2, 4)},
      {3, copy_tail_buffer(2, 12)},
      {4, copy_tail_buffer(2, 40000)},
      {5, two_axes_tail},
      {6, copy_tail_buffer(3, 4)},
      {7, copy_tail_buffer(2, 0)},
      {8, copy_tail_buffer(2, 4, ElementKind::RawInt8)},
      {9, copy_tail_buffer(2, 10, ElementKind::RawInt9)},
      {10, copy_tail_buffer(2, 4, ElementKind::RawInt9)},
      {11, copy_tail_buffer(2, kMaxU64, ElementKind::RawInt4, 16)},
      {12, copy_tail_buffer(2, 4, ElementKind::Float32, 8)},
      {13, copy_tail_buffer(2, 4, ElementKind::RawInt4)},
      {14, copy_tail_buffer(1, 16383)},
      {15, copy_tail_buffer(1, 16384)},
      {16, copy_tail_buffer(1, 4)},
      {17, copy_clustered(kMaxU64, 1, 4)},
  });
  // Offset 6 plus the output tail 4 reaches exactly 10 and fits, 7 does not, and 2^64 - 1 plus 4
  // would wrap to 3, so the sum must be checked. A slice of 16383 f32 takes 65532 bytes and
  // passes; 16384 takes 65536, above 65535. Tensor 1 holds 20 / 10 = 2 tails and so needs two
  // offsets. Shapes are compared after the input has taken the output's tail size, which is why
  // tensor 1 prints W=4. A tail of 0 has to be refused before that division.
  expect_copy_rule_cases({
      {"offsets within the input tail", tensors, Crop{vt(1), vt(2), {0, 6}}, ""},
      {"an offset past the input tail", tensors, Crop{vt(1), vt(2), {0, 7}},
       "Condition failed: `offsets.iter().all(|&offset| offset + output_valid_size <= "
       "input_valid_size)`"},
      {"an offset whose end overflows", tensors, Crop{vt(1), vt(2), {0, kMaxU64}},
       "Condition failed: `offsets.iter().all(|&offset| offset + output_valid_size <= "
       "input_valid_size)`"},
      {"an output tail larger than the input's", tensors, Crop{vt(1), vt(3), {0, 0}},
       "Condition failed: `input_tail_volume >= output_tail_volume`"},
      {"a slice beyond 16 bits of bytes", tensors, Crop{vt(4), vt(2), {0, 0}},
       "Condition failed: `tensors.try_get(input)?\n.element_type.size_in_bytes_with_length("
       "input_shape.slice_volume()) <=\nu16::MAX as usize`"},
      {"a slice of 65532 bytes", tensors, Crop{vt(14), vt(16), {0}}, ""},
      {"a slice of 65536 bytes", tensors, Crop{vt(15), vt(16), {0}},
       "Condition failed: `tensors.try_get(input)?\n.element_type.size_in_bytes_with_length("
       "input_shape.slice_volume()) <=\nu16::MAX as usize`"},
      {"one offset too few", tensors, Crop{vt(1), vt(2), {0}},
       "input_shape.volume() / input_tail_volume (2) != offsets.len() (1)"},
      {"two input tail axes", tensors, Crop{vt(5), vt(2), {0, 0}},
       "input_shape.tail_shape().ndim() (2) != 1 (1)"},
      {"two output tail axes", tensors, Crop{vt(1), vt(5), {0, 0}},
       "output_shape.tail_shape().ndim() (2) != 1 (1)"},
      {"other rows", tensors, Crop{vt(1), vt(6), {0, 0}},
       "input_shape ([] | [] | [H=2] | [W=4](1)) != output_shape ([] | [] | [H=3] | [W=4](1))"},
      {"another tail alignment", tensors, Crop{vt(1), vt(12), {0, 0}},
       "input_shape ([] | [] | [H=2] | [W=4](1)) != output_shape ([] | [] | [H=2] | [W=4](8))"},
      {"a zero tail", tensors, Crop{vt(7), vt(7), {}},
       "the aligned tail volume of tensor7 is 0, so its volume cannot be divided into tails"},
      {"element types first", tensors, Crop{vt(1), vt(8), {0, 0}},
       "tensor1(Float32) should have the same type with that of tensor8(RawInt8)"},
      {"an element type without a byte size", tensors, Crop{vt(9), vt(10), {0, 0}},
       "tensor9 has the element type RawInt9, which has no byte size"},
      {"a volume beyond 64 bits", tensors, Crop{vt(17), vt(17), {0}},
       "the volume or byte size of tensor17 does not fit in 64 bits"},
      {"an aligned tail beyond 64 bits", tensors, Crop{vt(11), vt(13), {0, 0}},
       "the volume or byte size of tensor11 does not fit in 64 bits"},
  });
}

TEST(LowLevelCopyRules, TailCropNeedsBufferForms) {
  const TensorLikeMap tensors = tensors_at({{1, plain({2, 10})}, {2, copy_tail_buffer(2, 4)}});
  // The plain shape is the input here and the output in the next check, so the conversion is shown
  // to be tested on both sides.
  EXPECT_EQ(outcome(verify_low_level_tail_crop(tensors, kind::LowLevelTailCrop{vt(1), vt(2), {0, 6}})),
            "TensorShape should be convertible to BufferShape");
  EXPECT_EQ(outcome(verify_low_level_tail_crop(tensors, kind::LowLevelTailCrop{vt(2), vt(1), {0, 6}})),
            "TensorShape should be convertible to BufferShape");
}

// Through the whole verification: the topology's refusal is the cause beneath the operator's
// context, element types are compared first, and shapes without buffer forms are refused.
TEST(LowLevelCopyRules, CustomBroadcast) {
  namespace cb = custom_broadcast_testing;
  using Broadcast = kind::LowLevelCustomBroadcast;
  // Stays in force until the end of the test, so the table, the wrapped check and the direct calls
  // all see the same configuration.
  config::ScopedConfigOverride scope{cb::eight_slice_config()};
  // Used with two element types: tensor 3 matches the input's type and so reaches the topology
  // check, while tensor 4 does not and stops at the type check.
  const BufferShape narrower = cb::cb_buffer({cb::cb_axis("P", 1, 8)}, {cb::cb_axis("C", 1, 2)},
                                             {cb::cb_axis("X", 1, 8)}, 8);
  const TensorLikeMap tensors = tensors_at({
      {1, shaped(cb::cb_input())},
      {2, shaped(cb::cb_broadcast_output())},
      {3, shaped(narrower)},
      {4, shaped(narrower, ElementKind::RawInt8)},
      {5, plain({8, 4, 8})},
  });
  // Built with the same to_string the shapes offer, so the expected text follows their display
  // format instead of fixing it here.
  const std::string no_topology = "CustomBroadcast topology for matching input_shape(" +
                                  ir_common::to_string(cb::cb_input()) + "), output_shape(" +
                                  ir_common::to_string(narrower) + ") does not exist";
  // Tensor 4 has both a wrong type and a layout without a topology, so its message shows which of
  // the two is checked first.
  expect_copy_rule_cases({
      {"a layout the fetch network produces", tensors, Broadcast{vt(1), vt(2)}, ""},
      {"a layout it cannot produce", tensors, Broadcast{vt(1), vt(3)}, no_topology},
      {"element types before the topology", tensors, Broadcast{vt(1), vt(4)},
       "tensor1(Float32) should have the same type with that of tensor4(RawInt8)"},
  });

  const Operator op{"broadcast", Broadcast{vt(1), vt(3)}};
  // The kind's check alone gives the bare cause. This call wraps the context around it, and the
  // result is the two-entry chain examined below.
  const base::Status refused =
      wrap_verification_error(verify_operator_kind(tensors, op), tensors, op);
  ASSERT_TRUE(refused.is_error());
  const std::vector<std::string> chain = refused.error().chain();
  // Asserted before indexing, and it also shows that the context was added exactly once.
  ASSERT_EQ(chain.size(), 2u);
  // rfind with position 0 can match only at the start, so this tests a prefix. The text after the
  // heading is not pinned.
  EXPECT_EQ(chain[0].rfind("verification of operator failed:\n", 0), 0u) << chain[0];
  EXPECT_EQ(chain[1], no_topology);

  // Called directly, because the aim is the rule's own conversion check: first the plain tensor as
  // input, then as output.
  EXPECT_EQ(outcome(verify_low_level_custom_broadcast(tensors, Broadcast{vt(5), vt(2)})),
            "TensorShape should be convertible to BufferShape");
  EXPECT_EQ(outcome(verify_low_level_custom_broadcast(tensors, Broadcast{vt(1), vt(5)})),
            "TensorShape should be convertible to BufferShape");
}

}  // namespace
}  // namespace npu::ir::verify_testing
