/*
 * Answers each question by first asking kind_base_of for the address-sequencer form and falling
 * back to the multi-shape form when it gets null. The two forms store opposite things: one holds
 * its source as a buffer shape and derives its output, the other holds multi-shapes and converts
 * its input. Shapes therefore come back either borrowed from the record or owned by the result.
 */
#include "tu/fetch_unit/fetch_sequencer_kind.h"

#include "base/check.h"
#include "base/forms_impl.h"
#include "ir_common/multi_shape/convert.h"
#include "tu/fetch/indirect_loop_layout.h"
#include "tu/fetch_unit/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(FetchSequencerKind)

namespace {

using fetch_sequencer_kind::Base;
using fetch_sequencer_kind::Multi;

// Null doubles as the answer that the kind is Multi. The pointer leads into `kind` and is valid no
// longer than it.
const FetchSequencer *kind_base_of(const FetchSequencerKind &kind) {
  const Base *held = std::get_if<Base>(&kind.value);
  return held == nullptr ? nullptr : &held->inner;
}

// std::get throws when Base is held, so callers come here only after kind_base_of has returned
// null.
const MultiShapeFetchSequencer &kind_multi_of(const FetchSequencerKind &kind) {
  return std::get<Multi>(kind.value).inner;
}

}  // namespace

base::Result<MaybeOwned<ir_common::MultiShape>> FetchSequencerKind::output_shape() const {
  using Shape = MaybeOwned<ir_common::MultiShape>;
  if (const FetchSequencer *fetch = kind_base_of(*this)) {
    ir_common::BufferShape buffer = NPU_TRY(fetch->output_shape());
    // The buffer shape is a local, so the converted shape must be owned; a borrowed one would
    // dangle on return.
    return Shape::owned(NPU_TRY(ir_common::try_from_buffer_shape(buffer)));
  }
  // The caller must keep this record alive while using the result.
  return Shape::borrowed(kind_multi_of(*this).output_shape);
}

base::Result<MaybeOwned<ir_common::BufferShape>> FetchSequencerKind::input_shape() const {
  using Shape = MaybeOwned<ir_common::BufferShape>;
  if (const FetchSequencer *fetch = kind_base_of(*this)) {
    return Shape::borrowed(fetch->sequencer.source_shape);
  }
  ir_common::BufferShape buffer =
      NPU_TRY(ir_common::buffer_shape_from_multi_shape(kind_multi_of(*this).input_shape));
  return Shape::owned(std::move(buffer));
}

ir_common::ElementType FetchSequencerKind::output_element_type() const {
  if (const FetchSequencer *fetch = kind_base_of(*this)) return fetch->output_element_type();
  return kind_multi_of(*this).fetch_mode_with_element_type.output_element_type;
}

// An empty result means the question does not apply, which callers must keep apart from false.
std::optional<bool> FetchSequencerKind::is_main_context() const {
  if (const FetchSequencer *fetch = kind_base_of(*this)) return fetch->is_main_context;
  return std::nullopt;
}

std::optional<bool> FetchSequencerKind::interleave() const {
  if (const FetchSequencer *fetch = kind_base_of(*this)) return fetch->interleave;
  return std::nullopt;
}

base::Result<std::uint64_t> FetchSequencerKind::fetch_size() const {
  if (const FetchSequencer *fetch = kind_base_of(*this)) return fetch->fetch_size();
  NPU_BAIL(message::kMultiFetchSize);
}

const FetchMode &FetchSequencerKind::fetch_mode() const {
  if (const FetchSequencer *fetch = kind_base_of(*this)) return fetch->fetch_mode;
  return kind_multi_of(*this).fetch_mode_with_element_type.fetch_mode;
}

base::Result<std::optional<std::vector<std::uint16_t>>> FetchSequencerKind::indirect_index_layout(
    std::uint8_t slot) const {
  const auto *indirect = std::get_if<fetch_mode::IndirectLoop>(&fetch_mode().value);
  // Success with an empty optional: a mode without index lists is no error, unlike a slot that no
  // list serves.
  if (indirect == nullptr) return std::optional<std::vector<std::uint16_t>>{};
  std::vector<std::uint16_t> list = NPU_TRY(indirect_loop_layout(*indirect, slot));
  return std::optional<std::vector<std::uint16_t>>(std::move(list));
}

}  // namespace npu::tu
