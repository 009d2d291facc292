#pragma once
// Either kind of fetch sequencer a fetch unit holds, and what the command
// checks and printers ask of a fetch sequencer whatever its kind. Fetch units
// come from compiler replies: a derivation that cannot be made answers with an
// error report.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch_unit/maybe_owned.h"
#include "tu/fetch_unit/multi_shape_fetch_sequencer.h"

namespace npu::tu {

namespace fetch_sequencer_kind {
// The address-sequencer based fetch sequencer.
struct Base {
  FetchSequencer inner;
  bool operator==(const Base &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Base>("Base", field("0", &Base::inner));
  }
};
struct Multi {
  MultiShapeFetchSequencer inner;
  bool operator==(const Multi &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Multi>("Multi", field("0", &Multi::inner));
  }
};
}  // namespace fetch_sequencer_kind

struct FetchSequencerKind {
  std::variant<fetch_sequencer_kind::Base, fetch_sequencer_kind::Multi> value;

  // Base: the fetch sequencer's output buffer shape as a multi-shape (its
  // derivation's error passed on); Multi: the stored output shape, borrowed.
  base::Result<MaybeOwned<ir_common::MultiShape>> output_shape() const;
  // Base: the address sequencer's source shape, borrowed; Multi: the stored
  // input shape as a buffer shape (its conversion's error passed on).
  base::Result<MaybeOwned<ir_common::BufferShape>> input_shape() const;
  ir_common::ElementType output_element_type() const;
  // Base: the fetch sequencer's flag; Multi has none.
  std::optional<bool> is_main_context() const;
  std::optional<bool> interleave() const;
  // Base: the fetch sequencer's fetch size; Multi: an error naming the
  // operation and the multi-shape fetch sequencer.
  base::Result<std::uint64_t> fetch_size() const;
  // The fetch mode of either kind.
  const FetchMode &fetch_mode() const;
  // For an IndirectLoop fetch mode, the index list serving `slot` (an error
  // for a slot that none serves); none for the other modes.
  base::Result<std::optional<std::vector<std::uint16_t>>> indirect_index_layout(
      std::uint8_t slot) const;

  bool operator==(const FetchSequencerKind &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchSequencerKind>(field("value", &FetchSequencerKind::value));
  }
};
NPU_DECLARE_FORMS(FetchSequencerKind)

}  // namespace npu::tu
