// The axes a fetch sequencer's address sequencer must not merge: one case per
// rule in the order the list is built, each reason for the innermost axis, the
// rules together, and the refusals of axes that are not there.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "tests/tu/fetch/fetch_fixtures.h"

namespace npu::tu {
namespace {

using fetch_fixtures::fx_axis;
using fetch_fixtures::fx_fetch;
using fetch_fixtures::fx_tag;
using ir_common::ElementKind;
using ir_common::TagSize;

// Projection A (4, stride 32), B (32, stride 1), alignment 32: target shape
// in-slice A=4, tail B=32; B has stride 1, A stride 32.
FetchSequencer barrier_fetch() {
  // A's stride of 32 equals the 32 elements B covers, so the two axes are contiguous and could be
  // merged unless a barrier keeps them apart.
  return fx_fetch(ElementKind::RawInt8, {fx_axis("A", 4, 32), fx_axis("B", 32, 1)}, 32);
}

FetchSequencer barrier_mode(FetchMode mode) {
  FetchSequencer fetch = barrier_fetch();
  fetch.fetch_mode = std::move(mode);
  return fetch;
}

// The fetch is passed in instead of built here, so that the conversion can be stacked on other
// settings, as the case with all rules does.
FetchSequencer barrier_per_axis(FetchSequencer fetch, const char *axis) {
  fetch.conversion.value = fetch_conversion::DequantizePerAxis{
      ir_common::ElementType(ElementKind::Float32), fx_tag(axis)};
  return fetch;
}

FetchMode barrier_indirect(const char *axis) {
  // A zero bitmap and a single index are enough, since the expected barriers vary only with the
  // axis named.
  return {fetch_mode::IndirectLoop{fx_tag(axis), IndirectIndices{BroadcastBitmap{0}, {{0}}}}};
}

FetchMode barrier_tables(const char *axis) {
  return {fetch_mode::MultipleTableLookUp{
      {{0}}, ir_common::ElementType(ElementKind::Float16), fx_tag(axis), 1}};
}

// Zero points laid out with the in-slice axis A=4 and the given tail.
FetchMode barrier_zero_points(std::vector<TagSize> tail) {
  // The cluster and partitioning shapes and the tail alignment of 8 are kept from the shared
  // source; only the in-slice and tail axes are replaced. A tail of B=32 therefore matches the
  // target's tail, while B=16 does not.
  ir_common::BufferShape shape = fetch_fixtures::fx_sequencer().source_shape;
  shape.in_slice_shape.inner = {TagSize{fx_tag("A"), 4}};
  shape.tail_shape.inner = std::move(tail);
  return {fetch_mode::TensorLoopWithZeropoints{
      ir_common::ElementType(ElementKind::RawInt32), shape,
      ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0})}};
}

slice_padding::LastAxisPad barrier_pad(const char *axis, const char *valid_axis) {
  slice_padding::LastAxisPad pad;
  pad.last_axis = fx_tag(axis);
  // A null name leaves the valid-count axis unset, in which case it adds no tag to the barrier
  // list.
  if (valid_axis != nullptr) pad.valid_count_axis = fx_tag(valid_axis);
  return pad;
}

FetchSequencer barrier_padded(FetchSequencer fetch, FetchPadding padding) {
  fetch.padding = std::move(padding);
  return fetch;
}

FetchSequencer barrier_interleaved() {
  FetchSequencer fetch = barrier_fetch();
  fetch.interleave = true;
  return fetch;
}

FetchSequencer barrier_sparse() {
  // The tag prints as s$S_1, the text the expected lists look for.
  const ir_common::AxisTag sparse =
      ir_common::AxisTag::sparse_label_stride(ir_common::SparseAxis{{"s"}, 3, 1}, "S", 1);
  FetchSequencer fetch = barrier_fetch();
  // Inserted in front as the outermost axis, with a stride of 128 = 4 * 32, the extent of A, so
  // the walk stays dense. A and B move to positions 1 and 2, which matters for any rule that
  // reports an Index.
  fetch.sequencer.projection.axes.insert(fetch.sequencer.projection.axes.begin(),
                                         ir_common::TagSizeStride{sparse, 2, 128});
  return fetch;
}

// "[Tag(A), Index(1), Last]": the tag in its printed form.
std::string barrier_text(const std::vector<ir_common::AxisSelector> &selectors) {
  std::string out = "[";
  for (const ir_common::AxisSelector &selector : selectors) {
    // The text starts with the bracket alone, so a length above 1 means that a selector has
    // already been written and needs a separator.
    if (out.size() > 1) out += ", ";
    if (const auto *tag = std::get_if<ir_common::axis_selector::Tag>(&selector.value)) {
      out += "Tag(";
      ir_common::display(out, tag->tag);
      out += ")";
    } else if (const auto *index = std::get_if<ir_common::axis_selector::Index>(&selector.value)) {
      out += "Index(" + std::to_string(index->n) + ")";
    } else if (std::holds_alternative<ir_common::axis_selector::Last>(selector.value)) {
      out += "Last";
    } else {
      // An unknown selector is printed instead of skipped, so it makes the comparison fail
      // visibly.
      out += "?";
    }
  }
  return out + "]";
}

struct BarrierCase {
  const char *what;
  FetchSequencer fetch;
  std::string expected;  // the list's debug form, or the error message
};

class FetchMergeBarriersTest : public ::testing::Test {
 protected:
  // As a member of the fixture the override is in place before the test body starts and lasts
  // until the body has ended.
  config::ScopedConfigOverride scoped_{fetch_fixtures::fx_derivation_config()};
};

TEST_F(FetchMergeBarriersTest, ListsEachRuleInOrder) {
  const FetchPadding all_slice{fetch_padding::AllSlice{SlicePadding{barrier_pad("A", nullptr)}}};
  // The None entry adds nothing. The second pad gives B and then its valid axis V, the third gives
  // A, and a single Last closes the group, not one for each pad.
  const FetchPadding per_slice{fetch_padding::PerSlice{{SlicePadding{slice_padding::None{}},
                                                        SlicePadding{barrier_pad("B", "V")},
                                                        SlicePadding{barrier_pad("A", nullptr)}}}};
  // Naming A, of stride 32, gives only its tag, while naming B, of stride 1, also adds Last. Zero
  // points list positions instead: Index(0) for A and Index(1) for a tail axis that matches the
  // target, with Last added when the tails differ in size or count. Indirect, tiled and per-axis
  // conversion axes must exist in the projection.
  const BarrierCase cases[] = {
      {"a plain loop has none", barrier_fetch(), "[]"},
      {"an indirect axis of stride 32", barrier_mode(barrier_indirect("A")), "[Tag(A)]"},
      {"an indirect axis of stride 1", barrier_mode(barrier_indirect("B")), "[Tag(B), Last]"},
      {"the position of the tiled axis", barrier_mode(barrier_tables("B")), "[Index(1)]"},
      {"zero points with the target's tail", barrier_mode(barrier_zero_points({{fx_tag("B"), 32}})),
       "[Index(0), Index(1)]"},
      {"zero points with another tail", barrier_mode(barrier_zero_points({{fx_tag("B"), 16}})),
       "[Index(0), Last]"},
      {"zero points with one tail axis more",
       barrier_mode(barrier_zero_points({{fx_tag("B"), 32}, {fx_tag("C"), 1}})),
       "[Index(0), Index(1), Last]"},
      {"one padding for every slice", barrier_padded(barrier_fetch(), all_slice), "[Tag(A), Last]"},
      {"paddings per slice, None skipped", barrier_padded(barrier_fetch(), per_slice),
       "[Tag(B), Tag(V), Tag(A), Last]"},
      {"a per-axis conversion along stride 32", barrier_per_axis(barrier_fetch(), "A"), "[Tag(A)]"},
      {"a per-axis conversion along stride 1", barrier_per_axis(barrier_fetch(), "B"),
       "[Tag(B), Last]"},
      {"interleaved", barrier_interleaved(), "[Tag(interleave_1)]"},
      {"a sparse projection axis", barrier_sparse(), "[Tag(s$S_1)]"},
      {"all rules in their order",
       [&] {
         // The combined list shows that duplicates are kept: A appears once for the indirect mode
         // and again for the conversion. Padding names V, which is no projection axis, and is
         // still accepted. A has stride 32 and so adds no Last; the one in the list comes from the
         // padding.
         FetchSequencer fetch = barrier_sparse();
         // A fetch holds one mode at a time, so the tiled-axis and zero-point rules cannot take
         // part in this combination.
         fetch.fetch_mode = barrier_indirect("A");
         fetch.padding =
             FetchPadding{fetch_padding::AllSlice{SlicePadding{barrier_pad("V", nullptr)}}};
         fetch.interleave = true;
         return barrier_per_axis(fetch, "A");
       }(),
       "[Tag(A), Tag(V), Tag(A), Last, Tag(interleave_1), Tag(s$S_1)]"},
      {"an indirect axis that is not there", barrier_mode(barrier_indirect("Z")), "invalid axis"},
      {"a per-axis conversion along an axis that is not there",
       barrier_per_axis(barrier_fetch(), "Z"), "invalid axis"},
      {"a tiled axis that is not there", barrier_mode(barrier_tables("Z")),
       "tiled_axis_tag Z names no axis of the projection [A=(size: 4, stride: 32), B=(size: 32, "
       "stride: 1)]"},
  };
  for (const BarrierCase &c : cases) {
    auto barriers = c.fetch.merge_barriers();
    // Lists and error messages go through the same comparison, so an unexpected error shows its
    // message in place of the list. The error is read only when there is no value.
    EXPECT_EQ(barriers.has_value() ? barrier_text(*barriers) : barriers.error().message(),
              c.expected)
        << c.what;
  }
}

}  // namespace
}  // namespace npu::tu
