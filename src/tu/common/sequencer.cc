#include "tu/common/sequencer.h"

#include <fmt/format.h>

#include <span>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "base/int_math.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/strided_layout.h"
#include "tu/common/messages.h"

namespace npu::tu {

namespace {

using ir_common::AxisSelector;
using ir_common::ElementKind;
using ir_common::TagSize;
using ir_common::TagSizeStride;

ir_common::TaggedShape tagged_of(const std::vector<TagSizeStride> &axes) {
  ir_common::TaggedShape shape;
  shape.inner.reserve(axes.size());
  for (const TagSizeStride &axis : axes) shape.inner.push_back(TagSize{axis.tag, axis.size});
  return shape;
}

// The element width in bits: 4 for the 4-bit types, 8 per byte otherwise;
// RawInt5 and RawInt9 have no byte size.
base::Result<std::uint64_t> sequencer_element_bits(const ir_common::ElementType &type) {
  if (type.kind() == ElementKind::RawInt5 || type.kind() == ElementKind::RawInt9) {
    NPU_BAIL(message::kNoByteSize, base::dbg(type));
  }
  return ir_common::element_width_bits(type);
}

// value x bits / 8, truncated toward zero.
base::Result<std::int64_t> elements_to_bytes(std::int64_t value, std::uint64_t bits) {
  auto product = base::try_mul(value, static_cast<std::int64_t>(bits));
  if (!product) NPU_BAIL(message::kByteOverflow, value, bits);
  return *product / 8;
}

// The bytes that `count` elements take: half, rounded up, for 4-bit types.
base::Result<std::uint64_t> byte_count(std::uint64_t count, std::uint64_t bits) {
  if (bits == 4) return count / 2 + count % 2;
  auto product = base::try_mul(count, bits / 8);
  if (!product) NPU_BAIL(message::kByteOverflow, count, bits);
  return *product;
}

struct LoopNest {
  std::vector<TagSizeStride> working;  // strides still in elements
  TagSizeStride last;                  // size still in elements
  std::uint64_t folded_tail_axes = 0;
};

// No selector inside the tail: the whole tail is one chunk, rounded up to the
// alignment.
base::Result<LoopNest> contiguous_nest(std::vector<TagSizeStride> outer,
                                       const std::vector<TagSizeStride> &tail,
                                       std::uint64_t tail_alignment) {
  std::uint64_t volume = 1;
  for (const TagSizeStride &axis : tail) {
    auto product = base::try_mul(volume, axis.size);
    if (!product) NPU_BAIL(message::kByteOverflow, volume, axis.size);
    volume = *product;
  }
  std::uint64_t chunk = base::div_ceil(volume, tail_alignment);
  auto aligned = base::try_mul(chunk, tail_alignment);
  if (!aligned) NPU_BAIL(message::kByteOverflow, chunk, tail_alignment);
  return LoopNest{std::move(outer), {ir_common::AxisTag::none(), *aligned, 1}, tail.size()};
}

// Selectors inside the tail: the selected tail axes stay entries, the runs
// between them merge.
base::Result<LoopNest> selected_nest(std::vector<TagSizeStride> outer,
                                     const std::vector<TagSizeStride> &tail,
                                     const std::vector<AxisSelector> &tail_selectors) {
  std::vector<TagSizeStride> kept = tail;
  ir_common::keep_selected_tags(kept, tail_selectors);
  ir_common::merge_between_selected(kept, true, std::span<const AxisSelector>(tail_selectors),
                                    std::nullopt);
  if (kept.empty()) NPU_BAIL(message::kNoAxisBeforeLast, base::dbg(tail));
  TagSizeStride last = std::move(kept.back());
  kept.pop_back();
  std::uint64_t product = 1;
  std::uint64_t folded = 0;
  for (std::size_t k = 1; k <= tail.size(); ++k) {
    auto next = base::try_mul(product, tail[tail.size() - k].size);
    if (!next) break;
    product = *next;
    if (product == last.size) {
      folded = k;
      break;
    }
  }
  if (folded == 0) NPU_BAIL(message::kTailNotFoldable, base::dbg(tail), last.size);
  outer.insert(outer.end(), std::make_move_iterator(kept.begin()),
               std::make_move_iterator(kept.end()));
  return LoopNest{std::move(outer), std::move(last), folded};
}

}  // namespace

base::Result<ir_common::BufferShape> Sequencer::target_shape() const {
  if (target_tail_shape_alignment == 0) NPU_BAIL(message::kZeroTailAlignment);
  auto [outer, tail] =
      ir_common::split_contiguous_tail(projection.axes, target_tail_shape_alignment);
  ir_common::BufferShape shape{source_shape.cluster_shape, source_shape.partitioning_shape,
                               tagged_of(outer), tagged_of(tail), target_tail_shape_alignment};
  base::Status verified = ir_common::verify_cluster_shape(shape);
  if (verified.is_error()) return std::move(verified).error().context(base::debug_string(shape));
  return shape;
}

base::Result<SequencerEntries> Sequencer::sequencer_entries(std::vector<AxisSelector> selectors,
                                                            std::uint64_t tail_alignment) const {
  if (tail_alignment == 0) NPU_BAIL(message::kZeroTailAlignment);
  const std::uint64_t bits = NPU_TRY(sequencer_element_bits(element_type));
  auto [outer, tail] = ir_common::split_contiguous_tail(projection.axes, tail_alignment);
  const std::span<const TagSizeStride> all(projection.axes);
  std::vector<AxisSelector> tail_selectors;
  for (std::size_t i = 0; i < selectors.size(); ++i) {
    std::optional<std::size_t> position = selectors[i].resolve(all);
    if (!position) NPU_BAIL(message::kSelectorNamesNoAxis, i, base::dbg(projection.axes));
    if (*position < outer.size()) continue;
    const std::size_t in_tail = *position - outer.size();
    if (in_tail >= tail.size()) NPU_BAIL(message::kSelectorNamesNoTailAxis, i, base::dbg(tail));
    tail_selectors.push_back(AxisSelector::index(in_tail));
  }
  LoopNest nest;
  if (tail_selectors.empty()) {
    nest = NPU_TRY(contiguous_nest(std::move(outer), tail, tail_alignment));
  } else {
    nest = NPU_TRY(selected_nest(std::move(outer), tail, tail_selectors));
  }
  SequencerEntries result;
  result.base = NPU_TRY(elements_to_bytes(projection.base, bits));
  for (TagSizeStride &axis : nest.working) {
    axis.stride = NPU_TRY(elements_to_bytes(axis.stride, bits));
  }
  nest.last.size = NPU_TRY(byte_count(nest.last.size, bits));
  result.entries = std::move(nest.working);
  result.entries.push_back(std::move(nest.last));
  result.folded_tail_axes = nest.folded_tail_axes;
  return result;
}

bool Sequencer::is_projection_contiguous() const {
  return ir_common::is_contiguous_chain(projection.axes);
}

base::Result<Sequencer, base::FromValueError> Sequencer::from_value(const base::JsonValue &value) {
  return base::from_value<Sequencer>(value);
}

void debug_fmt(base::DebugFormatter &f, const Sequencer &value) {
  base::Result<ir_common::BufferShape> target = value.target_shape();
  f.debug_struct("Sequencer")
      .field("source_shape", value.source_shape)
      .field("element_type", value.element_type)
      .field("target_shape", base::or_placeholder(target))
      .field("target_tail_shape_alignment", value.target_tail_shape_alignment)
      .field("projection", value.projection)
      .finish();
}

void write_json(base::JsonWriter &w, const Sequencer &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<Sequencer, base::FromValueError> read_json(const base::JsonValue &value,
                                                        base::Tag<Sequencer>) {
  return base::json_read_detail::read_described<Sequencer>(value);
}

}  // namespace npu::tu
