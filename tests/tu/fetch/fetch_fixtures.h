/*
 * Builds the sequencers, configuration and JSON object that the fetch tests start from. The small
 * address sequencer is the common base: the plain fetch takes it and replaces element type,
 * projection and target alignment, while the JSON object and the full set of variants embed it as
 * it is. Nothing is shared between calls, since each helper returns a fresh value that a test may
 * change freely. The configuration is only returned, not installed, so a test that derives shapes
 * or codes has to put it in force with a scoped override first. The functions are inline so that
 * several test sources can include them.
 */
#pragma once
// Fetch sequencers shared by the fetch record tests: a small address sequencer
// and records that together hold every variant of every union.

#include <string>
#include <vector>

#include "base/json_writer.h"
#include "config/global_config.h"
#include "ir_common/types/element_type.h"
#include "tests/support/json_tree.h"
#include "tu/fetch/fetch_sequencer.h"

namespace npu::tu::fetch_fixtures {

inline ir_common::AxisTag fx_tag(const char *label) { return ir_common::AxisTag::labelled(label); }

inline Sequencer fx_sequencer() {
  // The in-slice shape is left empty and prints as []. The sizes cl=2 and P=4 agree with the
  // cluster and slice counts of the derivation configuration below; change them together.
  ir_common::BufferShape source;
  source.cluster_shape.inner = {{fx_tag("cl"), 2}};
  source.partitioning_shape.inner = {{fx_tag("P"), 4}};
  source.tail_shape.inner = {{fx_tag("B"), 64}};
  source.tail_shape_alignment = 8;
  // The projection walks the 64 elements of B one by one, and the final 8 is the target tail
  // alignment, equal to the source's alignment set above.
  return Sequencer{source, ir_common::ElementType(ir_common::ElementKind::RawInt8),
                   {{{fx_tag("B"), 64, 1}}, 0}, 8};
}

// Two clusters of four slices, 32-byte SRAM accesses, 64-byte fetch-network
// transfers; corvane, or corvane-s.
inline config::Config fx_derivation_config(bool corvane_s = false) {
  config::Config config;
  config.num_clusters = 2;
  config.num_slices = 4;
  config.sram_access_width = 32;
  config.fetch_network_width = 64;
  // The architecture id is the only field that depends on the argument; widths and counts are the
  // same for both chips.
  config.architecture_id = corvane_s ? 3 : 1;
  return config;
}

inline ir_common::TagSizeStride fx_axis(const char *label, std::uint64_t size,
                                        std::int64_t stride) {
  return {fx_tag(label), size, stride};
}

// A plain fetch over the source of fx_sequencer (tail alignment 8) walked by
// `axes` with target tail alignment `alignment`.
inline FetchSequencer fx_fetch(ir_common::ElementKind kind,
                               std::vector<ir_common::TagSizeStride> axes,
                               std::uint64_t alignment) {
  // Fields not set below keep their defaults, which print as a TensorLoop mode, no conversion and
  // no padding. Tests then overwrite just the field they are about.
  FetchSequencer fetch;
  fetch.sequencer = fx_sequencer();
  fetch.sequencer.element_type = ir_common::ElementType(kind);
  // This drops the base projection over B=64 entirely, so the axes given need not match the source
  // tail in size.
  fetch.sequencer.projection = {std::move(axes), 0};
  fetch.sequencer.target_tail_shape_alignment = alignment;
  return fetch;
}

// The object with the three keys that have no default, `buffer` null.
inline ::npu::testing::JsonTree fx_minimal_tree() {
  ::npu::testing::JsonTree tree;
  // The sequencer goes through its JSON text and is parsed back, so the tree has exactly the form
  // the writer produces.
  tree["sequencer"] = ::npu::testing::JsonTree::parse(base::to_json_string(fx_sequencer()));
  tree["buffer"] = nullptr;
  tree["fetch_mode"] = "TensorLoop";
  return tree;
}

inline slice_padding::LastAxisPad fx_last_axis_pad(LeftPadding left, RightPadding right,
                                                   bool with_valid_axis) {
  slice_padding::LastAxisPad pad;
  // All 32 bits are set, the largest unsigned 32-bit value, so a reader or writer that treated it
  // as signed would show up.
  pad.pad_value = 0xffffffffU;
  pad.last_axis = fx_tag("B");
  // Without the flag the axis stays unset, which lets callers cover both the present and the
  // absent form.
  if (with_valid_axis) pad.valid_count_axis = fx_tag("V");
  pad.left_padding = std::move(left);
  pad.right_padding = std::move(right);
  pad.after_conversion = true;
  return pad;
}

// Records that cover every variant of every union of the fetch sequencer.
inline std::vector<FetchSequencer> fx_every_variant() {
  using ir_common::ElementKind;
  using ir_common::ElementType;
  FetchSequencer base;
  base.sequencer = fx_sequencer();
  // Five copies are made but only indices 0 to 3 are changed below; the last one stays as the
  // record with every default.
  std::vector<FetchSequencer> all(5, base);

  all[0].buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 7, 255});
  // The smallest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
  // a signed literal, so negating it directly would not work.
  all[0].custom_bases = std::vector<std::int64_t>{-9223372036854775807LL - 1, 0, 42};
  // The bitmap 0b101 is 5. The index lists pair the limits of a 16-bit unsigned value, 0 and
  // 65535, with an empty list.
  all[0].fetch_mode.value = fetch_mode::IndirectLoop{
      fx_tag("I"), IndirectIndices{BroadcastBitmap{0b101}, {{0, 65535}, {}}}};
  // Four entries, one for each slice of P=4. They run from no padding, through a pad with neither
  // side set, to a left pad of the largest 64-bit unsigned value with an empty list of valid
  // counts.
  all[0].padding.value = fetch_padding::PerSlice{
      {SlicePadding{slice_padding::None{}},
       SlicePadding{fx_last_axis_pad({left_padding::None{}}, {right_padding::None{}}, false)},
       SlicePadding{fx_last_axis_pad({left_padding::PadAllValidAxis{3}},
                                     {right_padding::FixedValidCount{{1, 2}}}, true)},
       SlicePadding{fx_last_axis_pad({left_padding::PadFirstValidAxis{18446744073709551615ULL}},
                                     {right_padding::ValidCountPerAxis{{}}}, true)}}};
  // The zero point is Static here, Dynamic in the next record and None in the third, which
  // together cover that union.
  all[0].conversion.value =
      fetch_conversion::DequantizePerTensor{ZeroPoint{zero_point::Static{-5}},
                                            ElementType(ElementKind::Float32)};
  all[0].fetch_size_mode.value = fetch_size_mode::PreserveTailAlignmentAndFetchDummy{};

  all[1].fetch_mode.value =
      fetch_mode::TableLookUp{{0, 255}, ElementType(ElementKind::Bfloat16), 2};
  all[1].conversion.value =
      fetch_conversion::DequantizePerTensor{ZeroPoint{zero_point::Dynamic{}},
                                            ElementType(ElementKind::Bfloat16)};
  all[1].fetch_size_mode.value = fetch_size_mode::TargetTailAlignment{32};
  all[1].interleave = true;
  all[1].is_main_context = false;
  // An empty list that is present differs from the unset default, so both states appear in the
  // set.
  all[1].custom_bases = std::vector<std::int64_t>{};

  all[2].fetch_mode.value = fetch_mode::TensorLoopWithZeropoints{
      ElementType(ElementKind::Int32), fx_sequencer().source_shape,
      ir_common::Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3, 4})};
  all[2].conversion.value = fetch_conversion::DequantizePerTensor{
      ZeroPoint{zero_point::None{}}, ElementType(ElementKind::Float16)};
  all[2].fetch_size_mode.value = fetch_size_mode::PreserveValidFlits{64};

  // The second table is empty, to cover an empty inner list beside a filled one.
  all[3].fetch_mode.value = fetch_mode::MultipleTableLookUp{
      {{1, 2}, {}}, ElementType(ElementKind::Float16), fx_tag("T"), 4};
  all[3].conversion.value =
      fetch_conversion::DequantizePerAxis{ElementType(ElementKind::Float32), fx_tag("C")};
  all[3].fetch_size_mode.value = fetch_size_mode::CustomFetchSize{1024};
  all[3].padding.value = fetch_padding::AllSlice{SlicePadding{
      fx_last_axis_pad({left_padding::None{}}, {right_padding::FixedValidCount{{5}}}, false)}};
  return all;
}

}  // namespace npu::tu::fetch_fixtures
