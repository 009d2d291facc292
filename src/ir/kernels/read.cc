// Kernel reads: their forms, readers and table rows, and the shape and descriptor a read
// delivers. The checks are read_verify.cc.
#include "ir/kernels/read.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/checked.h"
#include "base/error_placeholder.h"
#include "base/forms_impl.h"
#include "base/int_math.h"
#include "ir/kernels/messages.h"

namespace npu::ir {

NPU_DEFINE_FORMS(Padding)
NPU_DEFINE_FORMS(Slide)
NPU_DEFINE_FORMS(Stride)
NPU_DEFINE_FORMS(Tile)
NPU_DEFINE_FORMS(Subtraction)
NPU_DEFINE_FORMS(Read)

base::Result<Padding, base::FromValueError> Padding::from_value(const base::JsonValue& value) {
  return base::from_value<Padding>(value);
}
base::Result<Slide, base::FromValueError> Slide::from_value(const base::JsonValue& value) {
  return base::from_value<Slide>(value);
}
base::Result<Stride, base::FromValueError> Stride::from_value(const base::JsonValue& value) {
  return base::from_value<Stride>(value);
}
base::Result<Tile, base::FromValueError> Tile::from_value(const base::JsonValue& value) {
  return base::from_value<Tile>(value);
}
base::Result<Subtraction, base::FromValueError> Subtraction::from_value(
    const base::JsonValue& value) {
  return base::from_value<Subtraction>(value);
}
base::Result<Read, base::FromValueError> Read::from_value(const base::JsonValue& value) {
  return base::from_value<Read>(value);
}

// The last branch takes whatever alternative is left, so a new kind of subtraction would print as
// a tensor until it gets a branch of its own.
void display(std::string& out, const Subtraction& subtraction) {
  std::visit(
      [&out](const auto& v) {
        using V = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<V, subtraction::None>) {
          out += "sub: None";
        } else if constexpr (std::is_same_v<V, subtraction::Single>) {
          out += fmt::format("sub: Single({})", v.value);
        } else if constexpr (std::is_same_v<V, subtraction::Double>) {
          // Doubled braces print as single ones, as in "sub: Double{values=[1,2],axis=...}".
          out += fmt::format("sub: Double{{values=[{},{}],axis={}}}", v.values[0], v.values[1],
                             v.axis);
        } else {
          out += "sub: Tensor";
        }
      },
      subtraction.value);
}

// Listed floating-point kinds become Float32, so Bfloat16 widens and Float64 narrows; RawInt8
// becomes RawInt32. Nothing is refused, and a new floating-point kind must be listed here or it
// falls to RawInt32.
ir_common::ElementType read_output_element_type(const ir_common::ElementType& input) {
  using ir_common::ElementKind;
  switch (input.kind()) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
    case ElementKind::Float64:
      return ir_common::ElementType(ElementKind::Float32);
    default:
      return ir_common::ElementType(ElementKind::RawInt32);
  }
}

namespace {

using ir_common::AxisTag;
using ir_common::TagSize;

// Returns the first entry with the tag, or end() when there is none. The iterator lets the caller
// edit the entry in place and is good only until the vector is next changed.
std::vector<TagSize>::iterator find_read_axis(std::vector<TagSize>& axes, const AxisTag& tag) {
  return std::find_if(axes.begin(), axes.end(),
                      [&](const TagSize& entry) { return entry.tag == tag; });
}

// The message must take two values, the step's name and then the axis.
base::ErrorReport read_axis_error(std::string_view message, std::string_view what,
                                  const AxisTag& tag) {
  return base::ErrorReport(
      fmt::format(fmt::runtime(message), what, ir_common::to_string(tag)));
}

}  // namespace

// Applies paddings, slides, strides and tiles in that order, each to the axes left by the step
// before. An axis of size 5 padded by (1, 1) has size 7; a window of 3 splits it into 5 frames and
// a window axis of 3; a stride of 2 on the frame axis leaves 3. That stride must name the suffixed
// frame tag, since the slide has replaced the original axis.
base::Result<ir_common::TaggedShape> Read::output_shape() const {
  namespace msg = kernel_message;
  std::vector<TagSize> axes = input.shape.inner;
  for (const Padding& padding : paddings) {
    auto entry = find_read_axis(axes, padding.axis);
    if (entry == axes.end()) return read_axis_error(msg::kOutputAxisMissing, "padding", padding.axis);
    // Both additions are checked, so a sum that does not fit gives a report and not a wrapped
    // size. Two paddings of one axis add up.
    auto widened = base::try_add(padding.left, padding.right);
    if (widened) widened = base::try_add(entry->size, *widened);
    if (!widened) return read_axis_error(msg::kSizeOverflow, "padding", padding.axis);
    entry->size = *widened;
  }
  for (const Slide& slide : slides) {
    auto entry = find_read_axis(axes, slide.axis);
    if (entry == axes.end()) return read_axis_error(msg::kOutputAxisMissing, "slide", slide.axis);
    const std::uint64_t n = entry->size;
    if (auto stride = slide.axis.stride_opt(); stride && *stride != 1) {
      return base::ErrorReport(
          fmt::format(fmt::runtime(msg::kSlideStrideNotOne), ir_common::to_string(slide.axis)));
    }
    // Must come before the subtraction below, which is unsigned: 3 - 5 would wrap to a huge
    // number. A window equal to the size gives one frame.
    if (slide.window > n) {
      return base::ErrorReport(fmt::format(fmt::runtime(msg::kWindowTooLong),
                                           ir_common::to_string(slide.axis), slide.window, n));
    }
    // n - window + 1 exceeds 64 bits only for a window of 0 over the largest size.
    auto frames = base::try_add(n - slide.window, std::uint64_t{1});
    if (!frames) return read_axis_error(msg::kSizeOverflow, "slide", slide.axis);
    // One axis becomes two, and the suffixes keep their tags apart. Both tags are made before the
    // axis list is touched.
    std::optional<AxisTag> frame_tag = slide.axis.with_filter_suffix();
    std::optional<AxisTag> window_tag = slide.axis.with_weight_suffix();
    if (!frame_tag || !window_tag) {
      return base::ErrorReport(
          fmt::format(fmt::runtime(msg::kSlideUnlabelled), ir_common::to_string(slide.axis)));
    }
    TagSize frame{std::move(*frame_tag), *frames};
    TagSize window{std::move(*window_tag), slide.window};
    // The erase invalidates entry, so the work goes on from the position it returns. The window
    // goes in first and the frame then lands in front of it: sizes [1, 7, 4] with a window of 3
    // over the 7 become [1, 5, 3, 4].
    auto position = axes.erase(entry);
    position = axes.insert(position, std::move(window));
    axes.insert(position, std::move(frame));
  }
  for (const Stride& stride : strides) {
    auto entry = find_read_axis(axes, stride.axis);
    if (entry == axes.end()) return read_axis_error(msg::kOutputAxisMissing, "stride", stride.axis);
    // The division below needs a step other than 0.
    if (stride.step == 0) {
      return base::ErrorReport(
          fmt::format(fmt::runtime(msg::kStrideStepZero), ir_common::to_string(stride.axis)));
    }
    // Rounds up, because a started step still yields an element: size 5 with step 2 keeps
    // positions 0, 2 and 4, which makes 3. The tag stays the same.
    entry->size = base::div_ceil(entry->size, stride.step);
  }
  // Tiles add new axes at the end in list order, without looking for an existing axis with that
  // tag.
  for (const Tile& tile : tiles) axes.push_back({tile.axis, tile.size});
  return ir_common::TaggedShape{std::move(axes)};
}

// A failed shape returns its report from here, so no descriptor is built.
base::Result<TensorDescriptor> Read::output_descriptor() const {
  ir_common::TaggedShape shape = NPU_TRY(output_shape());
  return TensorDescriptor{std::move(shape), read_output_element_type(input.element_type)};
}

// The layout rows follow the order in which output_shape applies the steps, so the table reads
// from the input at the top to the result in the last row. Only the first row carries the name.
std::vector<base::TableRow> Read::to_rows(std::string name) const {
  std::vector<base::TableRow> rows;
  rows.push_back({std::move(name), ir_common::to_string(input)});
  // No subtraction means no row, although display has a text for that case.
  if (!subtraction.is<subtraction::None>()) rows.push_back({"", ir_common::to_string(subtraction)});
  for (const Padding& p : paddings) {
    rows.push_back({"", fmt::format("pad {}, ({}, {}), {}", ir_common::to_string(p.axis), p.left,
                                    p.right, ir_common::to_string(p.value))});
  }
  for (const Slide& s : slides) {
    rows.push_back({"", fmt::format("slide {}, {}", ir_common::to_string(s.axis), s.window)});
  }
  for (const Stride& s : strides) {
    rows.push_back({"", fmt::format("stride {}, {}", ir_common::to_string(s.axis), s.step)});
  }
  for (const Tile& t : tiles) {
    rows.push_back({"", fmt::format("tile {}, {}", ir_common::to_string(t.axis), t.size)});
  }
  // A shape that cannot be computed shows its report in the shape's place.
  const ir_common::ElementType output_type = read_output_element_type(input.element_type);
  auto shape = output_shape();
  // The element type does not depend on the shape, so it is shown even when the shape fails, and
  // the table still gets its last row.
  rows.push_back({"", shape.has_value()
                          ? ir_common::to_string(TensorDescriptor{std::move(shape).value(), output_type})
                          : "shape: " + base::error_placeholder(shape.error()) +
                                ", element_type: " + output_type.to_string()});
  return rows;
}

}  // namespace npu::ir
