// What a fetch sequencer of either kind hands out: shapes borrowed or derived,
// element types, contexts, fetch sizes and indirect-index layouts, and the
// debug forms of the multi-shape fetch sequencer and the fetch unit.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "ir_common/multi_shape/convert.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"
#include "tu/fetch_unit/fetch_unit.h"

namespace npu::tu {
namespace {

using namespace fu_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;

// Takes the sequencer by value and moves it into the variant. The kind owns its own copy, so a
// test that compares addresses must look inside the kind and not at the argument.
FetchSequencerKind fu_base_kind(FetchSequencer fetch) {
  return FetchSequencerKind{fetch_sequencer_kind::Base{std::move(fetch)}};
}

// The multi-shape counterpart, with the same ownership: changes made to the caller's sequencer
// afterwards do not reach the kind.
FetchSequencerKind fu_multi_kind(MultiShapeFetchSequencer multi) {
  return FetchSequencerKind{fetch_sequencer_kind::Multi{std::move(multi)}};
}

// A fetch whose output shape the two-cluster configuration derives.
FetchSequencer fu_derivable_fetch() {
  // fx_axis takes the size before the stride, the reverse of fn_axis in the network fixtures.
  // These are a B axis of 16 elements at stride 1 and an A axis of 3 at stride 16, with the tail
  // aligned to 16.
  return fetch_fixtures::fx_fetch(
      ElementKind::Float32,
      {fetch_fixtures::fx_axis("A", 3, 16), fetch_fixtures::fx_axis("B", 16, 1)}, 16);
}

// The two kinds are mirror images. Base holds its input shape and derives its output shape; Multi
// holds its output shape and converts its input shape. Only the held one is borrowed, and only the
// computed one depends on the configuration or can fail here.
TEST(FetchSequencerKindShapes, BorrowedWhereHeldDerivedOtherwise) {
  config::ScopedConfigOverride scope{fetch_fixtures::fx_derivation_config()};
  const FetchSequencerKind base = fu_base_kind(fu_derivable_fetch());
  // Refers to the sequencer inside the variant, since the address checked below is that of the
  // held source shape.
  const FetchSequencer &fetch = std::get<fetch_sequencer_kind::Base>(base.value).inner;

  auto input = base.input_shape();
  ASSERT_TRUE(input.has_value());
  EXPECT_TRUE(input->is_borrowed());
  // Comparing addresses proves that no copy was made, which comparing values could not. A borrowed
  // shape is therefore valid only as long as the kind it came from.
  EXPECT_EQ(&input->get(), &fetch.sequencer.source_shape);

  auto output = base.output_shape();
  ASSERT_TRUE(output.has_value()) << output.error().message();
  EXPECT_FALSE(output->is_borrowed());
  EXPECT_EQ(output->get(), ir_common::from_buffer_shape(fetch.output_shape().value()));

  FetchSequencer unaligned = fu_derivable_fetch();
  // Twelve Float32 elements are 48 bytes, which do not fill whole SRAM words. The tail alignment
  // is lowered to 12 together with the size, so the word check is the one that fails.
  unaligned.sequencer.projection.axes.back().size = 12;
  unaligned.sequencer.target_tail_shape_alignment = 12;
  // The kind is a temporary that is gone after this statement. That does no harm because only the
  // error is used; a borrowed shape taken this way would dangle.
  auto refused = fu_base_kind(unaligned).output_shape();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "output_shape should be aligned to sram_access_width");

  // The multi-shape sequencer's input describes eight slices of one cluster.
  const FetchSequencerKind multi = fu_multi_kind(fu_multi());
  const MultiShapeFetchSequencer &held = std::get<fetch_sequencer_kind::Multi>(multi.value).inner;
  auto stored = multi.output_shape();
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(stored->is_borrowed());
  EXPECT_EQ(&stored->get(), &held.output_shape);
  auto mismatched = multi.input_shape();
  // The stored output needs no configuration, but the conversion checks the cluster count: the
  // shape describes one cluster, and two are configured at this point.
  ASSERT_FALSE(mismatched.has_value());
  EXPECT_TRUE(mismatched.error().message().starts_with(
      "self.cluster_shape.power_of_two_aligned_volume() (1) != "))
      << mismatched.error().message();

  // From here on the one-cluster configuration applies and the same kind converts. The override
  // has to come after the mismatch check, which depends on the configuration before it.
  config::ScopedConfigOverride eight_slices{fu_config()};
  auto converted = multi.input_shape();
  ASSERT_TRUE(converted.has_value()) << converted.error().message();
  EXPECT_FALSE(converted->is_borrowed());
  EXPECT_EQ(converted->get(), ir_common::buffer_shape_from_multi_shape(held.input_shape).value());
}

TEST(FetchSequencerKindQueries, WhatEachKindProvides) {
  config::ScopedConfigOverride scope{fetch_fixtures::fx_derivation_config()};
  FetchSequencer table = fetch_fixtures::fx_every_variant()[1];  // sub context, interleaved
  MultiShapeFetchSequencer multi = fu_multi();
  // Differs from the Float32 that the fixture sets for all three element types, so an answer taken
  // from another of them would show.
  multi.fetch_mode_with_element_type.output_element_type = ElementType(ElementKind::Bfloat16);
  // Set on purpose, to show that the Multi kind still answers nullopt: it does not pass the flag
  // on.
  multi.is_main_context = true;
  // The sequencer is copied, not moved, because its own answer is compared with the kind's below.
  const FetchSequencerKind base_kind = fu_base_kind(table);
  const FetchSequencerKind multi_kind = fu_multi_kind(multi);

  EXPECT_EQ(base_kind.output_element_type(), table.output_element_type());
  EXPECT_EQ(multi_kind.output_element_type(), ElementType(ElementKind::Bfloat16));
  EXPECT_EQ(base_kind.is_main_context(), std::optional<bool>(false));
  EXPECT_EQ(base_kind.interleave(), std::optional<bool>(true));
  EXPECT_EQ(multi_kind.is_main_context(), std::nullopt);
  EXPECT_EQ(multi_kind.interleave(), std::nullopt);

  const FetchSequencer derivable = fu_derivable_fetch();
  auto size = fu_base_kind(derivable).fetch_size();
  auto own = derivable.fetch_size();
  // Both results are checked before either is dereferenced, since two errors would otherwise be
  // read as values.
  ASSERT_TRUE(size.has_value() && own.has_value());
  EXPECT_EQ(*size, *own);
  // A size that cannot be provided is an error with a message and not an empty optional, unlike
  // the context and interleave answers above.
  auto refused = multi_kind.fetch_size();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "fetch_size is not provided by a MultiShapeFetchSequencer");
}

// The outcome of indirect_index_layout: "none", the list, or the error.
std::string fu_layout_outcome(const FetchSequencerKind &kind, std::uint8_t slot) {
  // The answer has three levels: an error for a slot that cannot be served, an empty optional for
  // a mode without indirect indices, and otherwise the list of indices.
  auto layout = kind.indirect_index_layout(slot);
  if (!layout.has_value()) return layout.error().message();
  return layout->has_value() ? base::debug_string(**layout) : "none";
}

TEST(FetchSequencerKindQueries, IndirectIndexLayoutBySlot) {
  // Eight slots of one cluster: three slot digits.
  config::ScopedConfigOverride scope{fu_config()};
  // Builds a Multi kind whose tensor loop is replaced by an indirect loop with the given broadcast
  // bitmap and lists, so the cases differ in nothing else.
  auto indirect = [](std::uint64_t bitmap, std::vector<std::vector<std::uint16_t>> lists) {
    MultiShapeFetchSequencer multi = fu_multi();
    multi.fetch_mode_with_element_type.fetch_mode.value = fetch_mode::IndirectLoop{
        fetch_fixtures::fx_tag("I"), IndirectIndices{BroadcastBitmap{bitmap}, std::move(lists)}};
    return fu_multi_kind(std::move(multi));
  };
  FetchSequencer base_indirect = fetch_fixtures::fx_every_variant()[0];
  // std::get throws if the first variant is not an indirect loop, so this also relies on the order
  // of the fixture's list.
  std::get<fetch_mode::IndirectLoop>(base_indirect.fetch_mode.value).indirect_indices =
      IndirectIndices{BroadcastBitmap{0b111}, {{9, 8}}};
  // Digits 0 and 2 broadcast: only the middle digit picks the list.
  const FetchSequencerKind middle = indirect(0b101, {{10}, {20}});
  // No digit is broadcast, so the slot number itself picks the list and all eight slots would need
  // one. Only two are given, which makes slot 4 fail while slot 1 works.
  const FetchSequencerKind every_slot = indirect(0, {{0}, {1}});
  struct Case {
    const FetchSequencerKind *kind;
    std::uint8_t slot;
    std::string expected;
  };
  // With bitmap 0b101 only the middle binary digit counts. Slots 0 (000) and 5 (101) have it clear
  // and take list 0; slots 2 (010) and 7 (111) have it set and take list 1. Slot 8 is refused for
  // its range before any list is chosen.
  const Case cases[] = {
      {&middle, 0, "[10]"},
      {&middle, 2, "[20]"},
      {&middle, 5, "[10]"},
      {&middle, 7, "[20]"},
      {&middle, 8, "slot 8 is outside the 8 configured slots"},
      {&every_slot, 1, "[1]"},
      {&every_slot, 4, "slot 4 is served by index list 4, but indirect indices hold 2 lists"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_layout_outcome(*c.kind, c.slot), c.expected) << int{c.slot};
  }
  // With all three digits broadcast, one list serves every slot.
  EXPECT_EQ(fu_layout_outcome(fu_base_kind(base_indirect), 0), "[9, 8]");

  const FetchSequencerKind tensor_loops[] = {fu_base_kind(fu_derivable_fetch()),
                                             fu_multi_kind(fu_multi())};
  // A tensor loop has no indices, so the answer is "none" even for slots 8 to 255, which an
  // indirect loop refuses.
  for (const FetchSequencerKind &kind : tensor_loops) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int slot = 0; slot <= 255; ++slot) {
      EXPECT_EQ(fu_layout_outcome(kind, static_cast<std::uint8_t>(slot)), "none") << slot;
    }
  }
}

// The multi-shape form prints only some of its fields: the input shape, the other element types,
// the zero point and the context flag are set or held but do not appear.
TEST(FetchUnitForms, DebugFormsShowTheirOwnEntries) {
  config::ScopedConfigOverride scope{fu_config()};
  MultiShapeFetchSequencer multi = fu_multi();
  // The three element types all differ, so the Float16 in the expected text can only be the third,
  // the output type.
  multi.fetch_mode_with_element_type = {
      ElementType(ElementKind::RawInt8), ElementType(ElementKind::Int32),
      ElementType(ElementKind::Float16),
      ZeroPointInfo{zero_point_info::DequantizePerTensor{ZeroPoint{zero_point::Static{3}}}},
      FetchMode{fetch_mode::TensorLoop{}}};
  multi.custom_bases = std::vector<std::uint64_t>{64, 128};
  multi.is_main_context = true;
  const std::string multi_form =
      "MultiShapeFetchSequencer { output_shape: [Partitioning: [P_4=2, P_1=4] | InSlice: [C_1=2, "
      "<fn_packet>[X_1=16]=16<fn_packet>]] (8), output_element_type: Float16, projection: "
      "4:[C=2:8, "
      "X=8:1], padding: AllSlice(None), custom_bases: Some([64, 128]) }";
  EXPECT_EQ(base::debug_string(multi), multi_form);

  // The unit's form is assembled from the debug strings of its parts. Only the wrapper, the kind's
  // name and the order of the two entries are pinned here, so a change to the network's own form
  // does not break this test.
  const FetchNetwork network = fn_fixtures::fn_network({broadcast_kind::Direct{}});
  const FetchUnit multi_unit{fu_multi_kind(multi), network};
  EXPECT_EQ(base::debug_string(multi_unit), "FetchUnit { fetch_sequencer: Multi(" + multi_form +
                                                "), fetch_network: " + base::debug_string(network) +
                                                " }");
  const FetchSequencer fetch = fu_derivable_fetch();
  const FetchUnit base_unit{fu_base_kind(fetch), network};
  EXPECT_EQ(base::debug_string(base_unit),
            "FetchUnit { fetch_sequencer: Base(" + base::debug_string(fetch) +
                "), fetch_network: " + base::debug_string(network) + " }");
}

}  // namespace
}  // namespace npu::tu
