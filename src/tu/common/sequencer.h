#pragma once
// An address sequencer of the tensor unit: the walk (`projection`, in elements)
// over one slice of a buffer that turns it into a stream. Configuration only,
// read from compiler replies: it derives the shape of the stream it produces
// and its loop entries in bytes. The fetch unit and both register-file
// sequencers hold one.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

// The loop nest of a sequencer, outermost first: every entry but the last keeps
// its loop count and has its stride in bytes; the last is the innermost
// contiguous chunk, its size in bytes and its stride left as it was.
struct SequencerEntries {
  std::vector<ir_common::TagSizeStride> entries;
  // The projection's base in bytes.
  std::int64_t base = 0;
  // How many innermost projection axes the last entry stands for.
  std::uint64_t folded_tail_axes = 0;

  bool operator==(const SequencerEntries &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SequencerEntries>("SequencerEntries",
                                    field("entries", &SequencerEntries::entries),
                                    field("base", &SequencerEntries::base),
                                    field("folded_tail_axes", &SequencerEntries::folded_tail_axes));
  }
};

struct Sequencer {
  // The buffer read; only its cluster and partitioning parts enter the
  // derivations.
  ir_common::BufferShape source_shape;
  ir_common::ElementType element_type;
  // Outermost axis first; strides and base in elements.
  ir_common::AxesBase projection;
  // Alignment, in elements, of the innermost contiguous run of the stream.
  std::uint64_t target_tail_shape_alignment = 0;

  // The shape of the stream: the source's cluster and partitioning parts, the
  // projection's outer axes in the slice and its innermost contiguous run as
  // the tail. Fails when that shape does not match the configured clusters and
  // slices (with the shape as context), or for an alignment of 0.
  base::Result<ir_common::BufferShape> target_shape() const;

  // The loop entries in bytes. `selectors` name projection axes that stay
  // entries of their own; neighbouring tail axes between them merge where they
  // address memory contiguously. Fails when a selector names no axis (End never
  // names a tail axis), when nothing but the last entry would remain, when the
  // innermost tail axes do not multiply to the last entry's size, for a tail
  // alignment of 0, for a type without a byte size and when a byte count
  // overflows.
  base::Result<SequencerEntries> sequencer_entries(std::vector<ir_common::AxisSelector> selectors,
                                                   std::uint64_t tail_alignment) const;

  // Whether the projection's axes form one row-major block after its leading
  // unit axes.
  bool is_projection_contiguous() const;

  static base::Result<Sequencer, base::FromValueError> from_value(const base::JsonValue &value);

  bool operator==(const Sequencer &) const = default;
  // The stored form; the debug form is written by hand (it adds the computed
  // target shape).
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Sequencer>(
        "Sequencer", field("source_shape", &Sequencer::source_shape),
        field("element_type", &Sequencer::element_type),
        field("projection", &Sequencer::projection),
        field("target_tail_shape_alignment", &Sequencer::target_tail_shape_alignment));
  }
};

// Sequencer { source_shape, element_type, target_shape,
// target_tail_shape_alignment, projection }; a target shape that cannot be
// computed prints as the error placeholder.
void debug_fmt(base::DebugFormatter &f, const Sequencer &value);
void write_json(base::JsonWriter &w, const Sequencer &value);
base::Result<Sequencer, base::FromValueError> read_json(const base::JsonValue &value,
                                                        base::Tag<Sequencer>);

}  // namespace npu::tu
