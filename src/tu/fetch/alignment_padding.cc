/*
 * Grows tensor axes by building a second, larger tensor and replacing the caller's with it at the
 * end. The alignment entry point turns an axis size into a padding list, which the padding routine
 * validates, reduces to its effective entries and applies. Existing elements are copied into an
 * interior window of the grown layout, then the margins are filled with the pad value. Each window
 * is a strided view of the whole layout narrowed axis by axis.
 */
#include "tu/fetch/alignment_padding.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/region.h"
#include "ir_common/tensor/shape_queries.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::TensorShape;

// Kinds whose axis sizes are plain numbers.
bool has_axis_sizes(const TensorShape &shape) {
  return shape.get_if<ir_common::DynamicShape>() == nullptr &&
         shape.get_if<ir_common::DynamicStridedShape>() == nullptr && !shape.is_wrapped_scalar();
}

// Kinds with a strided form other than the strided kinds themselves.
bool has_derived_strided_form(const TensorShape &shape) {
  return shape.get_if<ir_common::LabeledShape>() || shape.get_if<ir_common::UnlabeledShape>() ||
         shape.get_if<ir_common::ProjectionShape>() || shape.get_if<ir_common::BufferShape>() ||
         shape.get_if<ir_common::TaggedShape>() || shape.get_if<ir_common::SplitShape>();
}

// Describes every element of the shape as one strided view; the narrowing to unsigned fits the
// offset type, and restrict_axis later adds to that offset.
base::Result<ir_common::StridedShape> whole_view(const TensorShape &shape) {
  ir_common::AxesBase axes = NPU_TRY(ir_common::to_axes_base(shape));
  return ir_common::StridedShape{std::move(axes.axes), base::narrow<std::uint64_t>(axes.base)};
}

// Restricts one axis of the view to [start, end). Every restriction lies inside
// the grown axis, whose strides are positive: nothing here can overflow a view
// the buffer was allocated for.
void restrict_axis(ir_common::StridedShape &view, std::uint8_t axis, std::uint64_t start,
                   std::uint64_t end) {
  // The stride stays as it is; only the offset and size change. With stride 4, restricting to [1,
  // 3) adds 4 to the offset and leaves size 2.
  ir_common::TagSizeStride &entry = base::at(view.axes, axis);
  view.offset = base::add(view.offset, base::mul(start, static_cast<std::uint64_t>(entry.stride)));
  entry.size = end - start;
}

base::Status check_paddable(const TensorShape &shape) {
  if (shape.get_if<ir_common::StridedShape>() || shape.get_if<ir_common::BufferStridedShape>()) {
    return base::make_error(std::string(message::kPaddingStridedShape));
  }
  if (!has_derived_strided_form(shape)) {
    return base::make_error(std::string(message::kPaddingWithoutStridedForm) +
                            std::string(shape.kind_name()));
  }
  // Having a strided form is not enough: with a zero stride, several indices of an axis share one
  // element, so the shape is refused like a strided one.
  std::vector<std::uint64_t> strides = NPU_TRY(ir_common::strides(shape));
  for (std::uint64_t stride : strides) {
    if (stride == 0) return base::make_error(std::string(message::kPaddingStridedShape));
  }
  return {};
}

// The entries that pad something; an axis past the shape or named twice is
// refused.
base::Result<std::vector<AxisPadding>> effective_paddings(const TensorShape &shape,
                                                          const std::vector<AxisPadding> &paddings) {
  std::size_t ndim = ir_common::ndim(shape);
  std::vector<AxisPadding> kept;
  std::vector<bool> named(ndim, false);
  for (const AxisPadding &entry : paddings) {
    // Zero entries are dropped before the axis checks, so they neither count as naming an axis nor
    // fail for a bad position.
    if (entry.lpad == 0 && entry.rpad == 0) continue;
    if (entry.axis >= ndim) NPU_BAIL(message::kPaddingAxisOutOfRange, entry.axis, ndim);
    if (named[entry.axis]) NPU_BAIL(message::kPaddingAxisTwice, entry.axis);
    named[entry.axis] = true;
    kept.push_back(entry);
  }
  return kept;
}

}  // namespace

base::Result<std::vector<AxisPadding>> alignment_padding(const TensorShape &shape,
                                                         std::uint8_t axis,
                                                         std::uint64_t alignment) {
  if (alignment == 0) return base::make_error(std::string(message::kZeroPaddingAlignment));
  if (!has_axis_sizes(shape)) {
    return base::make_error(std::string(message::kPaddingWithoutStridedForm) +
                            std::string(shape.kind_name()));
  }
  std::size_t ndim = ir_common::ndim(shape);
  if (axis >= ndim) NPU_BAIL(message::kPaddingAxisOutOfRange, axis, ndim);
  std::uint64_t size = ir_common::index(shape, axis);
  std::uint64_t remainder = size % alignment;
  // A size of 0 also has remainder 0 and gets no padding.
  if (remainder == 0) return std::vector<AxisPadding>{};
  // Size 13 with alignment 8 leaves remainder 5, so rpad is 3 and the axis grows to 16.
  std::uint64_t rpad = alignment - remainder;
  if (!base::try_add(size, rpad)) NPU_BAIL(message::kPaddingOverflow, axis, size);
  return std::vector<AxisPadding>{AxisPadding{0, axis, rpad}};
}

base::Status pad(ir_common::TensorLike &tensor, const std::vector<AxisPadding> &paddings,
                 const ir_common::PadValue &value) {
  if (paddings.empty()) return {};
  const TensorShape &shape = tensor.shape;
  NPU_TRY(check_paddable(shape));
  std::vector<AxisPadding> kept = NPU_TRY(effective_paddings(shape, paddings));
  if (kept.empty()) return {};

  // Runs parallel to `kept`: old_sizes[i] is the size of axis kept[i].axis before growth, needed
  // below to place the interior and the trailing pad.
  std::vector<std::uint64_t> old_sizes;
  TensorShape grown = shape;
  for (const AxisPadding &entry : kept) {
    std::uint64_t size = ir_common::index(shape, entry.axis);
    // Both additions are checked, so the later sums of lpad, old size and rpad cannot wrap.
    auto with_pads = base::try_add(entry.lpad, entry.rpad);
    auto total = with_pads ? base::try_add(size, *with_pads) : std::nullopt;
    if (!total) NPU_BAIL(message::kPaddingOverflow, entry.axis, size);
    ir_common::index_mut(grown, entry.axis) = *total;
    old_sizes.push_back(size);
  }

  ir_common::TensorLike padded = ir_common::TensorLike::from_shape(grown, tensor.element_type);
  padded.name = tensor.name;
  padded.source = tensor.source;
  padded.buffer_type = tensor.buffer_type;
  // The tensor may be a record's: a size beyond 64 bits is reported before allocating.
  NPU_TRY(ir_common::checked_buffer_size_in_bytes(grown, tensor.element_type));
  padded.alloc_buffer();

  ir_common::StridedShape source_view = NPU_TRY(whole_view(shape));
  const ir_common::StridedShape grown_view = NPU_TRY(whole_view(grown));
  ir_common::StridedShape interior = grown_view;
  // The restrictions accumulate in one view, so the interior ends up with the old size on every
  // padded axis and matches the source view. A 2x3 shape padded on axis 1 by 1 before and 2 after
  // grows to 2x6, and its interior is columns [1, 4).
  for (std::size_t i = 0; i < kept.size(); ++i) {
    restrict_axis(interior, kept[i].axis, kept[i].lpad, kept[i].lpad + old_sizes[i]);
  }
  NPU_TRY(ir_common::copy_region(tensor, std::move(source_view), padded, std::move(interior)));
  // Each margin starts from the full grown view, so it spans the other axes including their pads.
  // Corners between two padded axes are thus covered, at worst written twice with the same value.
  // In the 2x6 example the leading margin is column [0, 1) and the trailing one [4, 6).
  for (const AxisPadding &entry : kept) {
    if (entry.lpad == 0) continue;
    ir_common::StridedShape leading = grown_view;
    restrict_axis(leading, entry.axis, 0, entry.lpad);
    NPU_TRY(ir_common::fill_region(padded, std::move(leading), value));
  }
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const AxisPadding &entry = kept[i];
    if (entry.rpad == 0) continue;
    ir_common::StridedShape trailing = grown_view;
    std::uint64_t start = entry.lpad + old_sizes[i];
    restrict_axis(trailing, entry.axis, start, start + entry.rpad);
    NPU_TRY(ir_common::fill_region(padded, std::move(trailing), value));
  }
  // Replacing the tensor comes last, so earlier error returns leave it intact; `shape` refers into
  // it and must not be relied on for the old shape afterwards.
  tensor = std::move(padded);
  return {};
}

// An axis that is already aligned yields an empty list, and pad then returns before looking at the
// shape kind.
base::Status pad_to_alignment(ir_common::TensorLike &tensor, std::uint8_t axis,
                              std::uint64_t alignment, const ir_common::PadValue &value) {
  std::vector<AxisPadding> paddings = NPU_TRY(alignment_padding(tensor.shape, axis, alignment));
  return pad(tensor, paddings, value);
}

}  // namespace npu::tu
