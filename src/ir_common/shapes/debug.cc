// The hand-written debug forms of shapes: the same compact text as their display forms, also
// inside an alternate rendering.

#include "base/debug.h"
#include "ir_common/shapes/kinds.h"

namespace npu::ir_common {

namespace {
// Builds the whole text with the to_string overload for T and hands it over in one write. The
// formatter's mode is not consulted here, so a shape kind needs its own to_string overload before
// it can use this helper.
template <class T>
void write_display(base::DebugFormatter& f, const T& value) {
  f.write(to_string(value));
}
}  // namespace

void debug_fmt(base::DebugFormatter& f, const TagSize& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const TagSizeStride& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const AxesBase& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const UnlabeledShape& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const TaggedShape& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const ProjectionShape& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const BufferShape& value) { write_display(f, value); }
void debug_fmt(base::DebugFormatter& f, const StridedShape& value) { write_display(f, value); }
// Takes its text from debug_text, unlike the other overloads. Sending it through write_display
// would print the to_string text instead.
void debug_fmt(base::DebugFormatter& f, const BufferStridedShape& value) {
  f.write(debug_text(value));
}
void debug_fmt(base::DebugFormatter& f, const SplitShape& value) { write_display(f, value); }

}  // namespace npu::ir_common
