// How many bytes a fetch unit fetches at once. The sub unit has one size,
// fixed by whether it converts 4-bit into 32-bit integers; the main unit takes
// a custom size as given, or the largest candidate that one fetch-network
// transfer allows and that divides the innermost contiguous run, after the
// checks of its fetch-size mode.
#include "base/check.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch/fetch_widths.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;

bool is_four_bit(const ir_common::ElementType &type) {
  return type.kind() == ElementKind::Int4 || type.kind() == ElementKind::RawInt4;
}

// Code 2 converts 4-bit into 32-bit integers.
constexpr std::uint8_t kFourToThirtyTwoBits = 2;

base::Result<std::uint64_t> sub_unit_fetch_size(const FetchSequencer &fetch) {
  bool four_to_thirty_two = false;
  if (is_four_bit(fetch.sequencer.element_type)) {
    four_to_thirty_two = NPU_TRY(fetch.type_conversion()) == kFourToThirtyTwoBits;
  }
  const std::uint64_t size = config::Config::sub_fetch_sizes(false, four_to_thirty_two).front();
  if (const auto *custom =
          std::get_if<fetch_size_mode::CustomFetchSize>(&fetch.fetch_size_mode.value)) {
    if (custom->fetch_size != size) NPU_BAIL(message::kSubFetchSize, size, custom->fetch_size);
  }
  return size;
}

base::Result<std::uint64_t> main_unit_fetch_size(const FetchSequencer &fetch) {
  const Sequencer &sequencer = fetch.sequencer;
  const SequencerEntries entries = NPU_TRY(sequencer.sequencer_entries(
      NPU_TRY(fetch.merge_barriers()), sequencer.target_tail_shape_alignment));
  const std::uint64_t run = entries.entries.back().size;

  const ir_common::ElementType fetched = fetch.fetched_element_type();
  const ir_common::ElementType output = fetch.output_element_type();
  const bool fetched_double = fetched.kind() == ElementKind::DoubleInt4;
  const bool output_double = output.kind() == ElementKind::DoubleInt4;
  if (output_double && !fetched_double) {
    NPU_BAIL(message::kDoubleInt4OutputFetchSize, base::dbg(fetched));
  }
  const config::Config &config = config::global_config();
  const std::uint64_t elements =
      NPU_TRY(elements_in_width(output, config.fetch_network_width, "fetch_network_width"));
  // The sequencer's entries have already refused the types without a byte
  // size, for which this would stop.
  std::uint64_t limit = sequencer.element_type.size_in_bytes_with_length(elements);
  if (fetched_double && !output_double) limit /= 2;
  if (limit == 0) NPU_BAIL(message::kZeroFetchLimit, elements, base::dbg(sequencer.element_type));

  // Only checked: the main unit's candidates do not depend on the code.
  if (is_four_bit(sequencer.element_type)) NPU_TRY(fetch.type_conversion());

  std::uint64_t size = 0;
  for (std::uint64_t candidate : config::Config::sub_fetch_sizes(true, std::nullopt)) {
    if (candidate <= limit && run % candidate == 0) size = candidate;
  }
  return size;
}

}  // namespace

base::Result<std::uint64_t> FetchSequencer::fetch_size() const {
  if (!is_main_context) return sub_unit_fetch_size(*this);
  const std::uint64_t target_alignment = sequencer.target_tail_shape_alignment;
  if (const auto *custom = std::get_if<fetch_size_mode::CustomFetchSize>(&fetch_size_mode.value)) {
    return custom->fetch_size;
  }
  if (std::holds_alternative<fetch_size_mode::PreserveTailAlignmentAndFetchDummy>(
          fetch_size_mode.value)) {
    const std::uint64_t input_alignment = sequencer.source_shape.tail_shape_alignment;
    if (target_alignment != input_alignment) {
      NPU_BAIL(message::kTailAlignmentNotInputAlignment, target_alignment, input_alignment);
    }
  } else if (const auto *target =
                 std::get_if<fetch_size_mode::TargetTailAlignment>(&fetch_size_mode.value)) {
    if (target_alignment != target->alignment) {
      NPU_BAIL(message::kTailAlignmentNotAlignment, target_alignment, target->alignment);
    }
  }
  return main_unit_fetch_size(*this);
}

}  // namespace npu::tu
