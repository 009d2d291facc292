/*
 * Builds multi-shape axes, measures them and prints them. An axis is a plain axis, a pack of
 * padded inner axes or an UnSlide of strided windows, and both measuring and printing recurse
 * through the axes held inside. Sizes come in two forms: valid_size computes directly, while
 * try_valid_size reports overflow and empty windows as errors. The printer and the UnSlide reader
 * use the second form, so an axis that cannot be measured can still be shown or refused. The
 * display functions append to one string that is handed down through the nesting.
 */
#include "ir_common/multi_shape/multi_shape.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "base/checked.h"
#include "base/error_placeholder.h"
#include "base/from_value.h"
#include "base/panic.h"
#include "ir_common/multi_shape/messages.h"

namespace npu::ir_common {

namespace {

// Lets fmt::format_to write at the end of the string without a temporary.
auto appender(std::string& out) { return std::back_inserter(out); }

void display_axis_list(std::string& out, const std::vector<MultiShapeAxis>& axes) {
  out += '[';
  display_joined(out, axes, ", ");
  out += ']';
}

// "<" the labels of the aliases of one side joined by ", " ">", nothing when there are none.
void display_aliases(std::string& out, const std::vector<AxisAlias>& aliases, bool outer) {
  // Selects "<" or the separator and tells at the end whether a bracket was opened. Aliases A and
  // B on the requested side give "<A, B>".
  bool any = false;
  for (const AxisAlias& alias : aliases) {
    if (alias.is_outer() != outer) continue;
    out += any ? ", " : "<";
    any = true;
    out += alias.label().inner;
  }
  if (any) out += '>';
}

void display_kind_mark(std::string& out, const AxisKind& kind) {
  if (const auto* alias = std::get_if<axis_kind::PackAlias>(&kind.value)) {
    // Doubled braces are fmt escapes: a packed stride of 4 prints as "*{_4}". Kinds not tested
    // here print no mark.
    fmt::format_to(appender(out), "*{{_{}}}", alias->packed_stride);
  } else if (const auto* tile = std::get_if<axis_kind::Tile>(&kind.value)) {
    out += tile->non_target ? "#!" : "#";
  } else if (std::holds_alternative<axis_kind::Dummy>(kind.value)) {
    out += "[]";
  }
}

// The extent of one window: stride x (n - 1) + 1 for a window axis of valid size n > 0.
std::uint64_t dilated_kernel_size(std::uint64_t kernel, std::uint64_t dilation) {
  // With n = 0 the subtraction below would wrap to 2^64 - 1, so the call stops instead. For n = 3
  // and stride 2 the extent is 2 * 2 + 1 = 5.
  if (kernel == 0) base::panic(fmt::format("kernel({}) > 0", kernel));
  return dilation * (kernel - 1) + 1;
}

// A valid size that cannot be counted prints as the error placeholder.
void display_valid_size(std::string& out, const MultiShapeAxis& axis) {
  // The checked form is needed here, since valid_size panics on an empty window and printing has
  // to work for such axes, including in the error text of try_valid_size.
  const base::Result<std::uint64_t> size = axis.try_valid_size();
  if (size) {
    fmt::format_to(appender(out), "={}", *size);
  } else {
    out += '=';
    base::append_error_placeholder(out, size.error());
  }
}

}  // namespace

void display(std::string& out, AxisClass axis_class) { out += base::enum_name(axis_class); }

// Size 8 at offset 0 prints as "=8" after the tag, and at offset 2 as "=(2,8)".
void display(std::string& out, const TaggedAxis& axis) {
  display(out, axis.tag);
  if (axis.offset == 0) {
    fmt::format_to(appender(out), "={}", axis.size);
  } else {
    fmt::format_to(appender(out), "=({},{})", axis.offset, axis.size);
  }
}

// The reference points into the alias and is valid as long as the alias is.
const AxisTagLabel& AxisAlias::label() const {
  return std::visit([](const auto& alias) -> const AxisTagLabel& { return alias.label; }, value);
}

MultiShapeAxis MultiShapeAxis::plain(AxisKind kind, AxisTag tag, std::uint64_t offset,
                                     std::uint64_t size, std::vector<AxisAlias> aliases) {
  return {multi_shape_axis::Axis{std::move(kind), TaggedAxis{std::move(tag), offset, size},
                                 std::move(aliases)}};
}

MultiShapeAxis MultiShapeAxis::pack(PaddedAxes sub_shape, std::vector<AxisAlias> aliases) {
  return {multi_shape_axis::Pack{std::move(sub_shape), std::move(aliases)}};
}

MultiShapeAxis MultiShapeAxis::unslide(std::vector<UnSlideWindow> windows,
                                       std::vector<AxisAlias> aliases) {
  return {multi_shape_axis::UnSlide{std::move(windows), std::move(aliases)}};
}

const std::vector<AxisAlias>& MultiShapeAxis::aliases() const {
  return std::visit([](const auto& axis) -> const std::vector<AxisAlias>& { return axis.aliases; },
                    value);
}

// A plain axis reports its stored size, without the offset. A pack multiplies its inner sizes and
// adds both pads: sizes 2 and 3 with pads 1 and 2 give 1 + 6 + 2 = 9, and an empty pack without
// pads gives 1. Arithmetic wraps beyond 64 bits and an empty UnSlide window panics.
std::uint64_t MultiShapeAxis::valid_size() const {
  if (const auto* axis = std::get_if<multi_shape_axis::Axis>(&value)) return axis->axis.size;
  if (const auto* pack = std::get_if<multi_shape_axis::Pack>(&value)) {
    std::uint64_t block = 1;
    for (const MultiShapeAxis& inner : pack->sub_shape->axes) block *= inner.valid_size();
    return pack->sub_shape->lpad + block + pack->sub_shape->rpad;
  }
  std::uint64_t size = 1;
  // Windows overlap in one position, hence the - 1. Extents 3 and 5 give 1 + 2 + 4 = 7.
  for (const UnSlideWindow& window : *std::get<multi_shape_axis::UnSlide>(value).windows)
    size += dilated_kernel_size(window.axis.valid_size(), window.stride) - 1;
  return size;
}

// Follows the same formulas as valid_size, with each step checked. Intermediate products count as
// well: inner sizes 2^40, 2^40 and 0 are refused at the second factor, although a zero follows.
// The two functions must change together.
base::Result<std::uint64_t> MultiShapeAxis::try_valid_size() const {
  namespace msg = multi_shape_messages;
  auto overflow = [] { return base::make_error(std::string(msg::kValidSizeOverflow)); };
  if (const auto* axis = std::get_if<multi_shape_axis::Axis>(&value)) return axis->axis.size;
  if (const auto* pack = std::get_if<multi_shape_axis::Pack>(&value)) {
    std::uint64_t block = 1;
    for (const MultiShapeAxis& inner : pack->sub_shape->axes) {
      const std::uint64_t size = NPU_TRY(inner.try_valid_size());
      const std::optional<std::uint64_t> next = base::try_mul(block, size);
      if (!next) return overflow();
      block = *next;
    }
    const std::optional<std::uint64_t> padded = base::try_add(pack->sub_shape->lpad, block);
    // A missing first sum is passed on as nullopt, so one test covers both additions.
    const std::optional<std::uint64_t> size =
        padded ? base::try_add(*padded, pack->sub_shape->rpad) : std::nullopt;
    if (!size) return overflow();
    return *size;
  }
  std::uint64_t size = 1;
  for (const UnSlideWindow& window : *std::get<multi_shape_axis::UnSlide>(value).windows) {
    const std::uint64_t kernel = NPU_TRY(window.axis.try_valid_size());
    // Must come before kernel - 1, which would wrap for 0.
    if (kernel == 0) {
      return base::make_error(fmt::format(fmt::runtime(msg::kEmptyUnSlideWindow), window.axis));
    }
    // This is the window's extent less one, the same amount valid_size adds per window.
    const std::optional<std::uint64_t> extent = base::try_mul(window.stride, kernel - 1);
    const std::optional<std::uint64_t> next = extent ? base::try_add(size, *extent) : std::nullopt;
    if (!next) return overflow();
    size = *next;
  }
  return size;
}

// Reads the fields first and then measures each window's axis, nested axes included. An axis that
// overflows or spans nothing is refused here, so valid_size does not meet an empty window in an
// UnSlide that was read from JSON. The reader's own expectation text replaces the measuring error.
base::Result<multi_shape_axis::UnSlide, base::FromValueError> multi_shape_axis::read_json(
    const base::JsonValue& value, base::Tag<UnSlide>) {
  auto read = base::json_read_detail::read_described<UnSlide>(value);
  if (read.is_error()) return read;
  for (const UnSlideWindow& window : *read->windows) {
    const base::Result<std::uint64_t> kernel = window.axis.try_valid_size();
    if (!kernel || *kernel == 0) {
      return base::FromValueError::invalid_value(
          std::string(multi_shape_messages::kUnSlideExpected));
    }
  }
  return read;
}

// Outer aliases stand before the axis and the others after it, so the side of an alias can be read
// from its place.
void display(std::string& out, const MultiShapeAxis& axis) {
  display_aliases(out, axis.aliases(), /*outer=*/true);
  if (const auto* plain = std::get_if<multi_shape_axis::Axis>(&axis.value)) {
    display_kind_mark(out, plain->kind);
    display(out, plain->axis);
  } else if (const auto* pack = std::get_if<multi_shape_axis::Pack>(&axis.value)) {
    const PaddedAxes& sub = *pack->sub_shape;
    // The second pair of brackets appears only with padding. Pads 1 and 2 around axes of sizes 2
    // and 3 print as "[1+[..., ...]+2]=9", and a pad of 0 is left out.
    bool padded = sub.lpad != 0 || sub.rpad != 0;
    if (padded) out += '[';
    if (sub.lpad != 0) fmt::format_to(appender(out), "{}+", sub.lpad);
    display_axis_list(out, sub.axes);
    if (sub.rpad != 0) fmt::format_to(appender(out), "+{}", sub.rpad);
    if (padded) out += ']';
    display_valid_size(out, axis);
  } else {
    // Windows print as (axis:stride) joined by "+", followed by the size of the whole UnSlide.
    out += "$[";
    bool first = true;
    for (const UnSlideWindow& window : *std::get<multi_shape_axis::UnSlide>(axis.value).windows) {
      if (!first) out += '+';
      first = false;
      out += '(';
      display(out, window.axis);
      fmt::format_to(appender(out), ":{})", window.stride);
    }
    out += ']';
    display_valid_size(out, axis);
  }
  display_aliases(out, axis.aliases(), /*outer=*/false);
}

void display(std::string& out, const Packing& packing) {
  out += '[';
  bool first = true;
  for (const auto& [tag, axis] : packing.map) {
    if (!first) out += ", ";
    first = false;
    out += '*';
    const AxisTagLabel* label = tag.label_ptr();
    auto stride = tag.stride_opt();
    // Both parts are needed for the short form, such as "*A{_4} -> " for label A and stride 4.
    if (label != nullptr && stride) {
      fmt::format_to(appender(out), "{}{{_{}}}", label->inner, *stride);
    } else {
      // Only a JSON file can bring in a key without label and stride: show the tag itself.
      display(out, tag);
    }
    out += " -> ";
    display(out, axis);
  }
  out += ']';
}

// Tail alignment and calculation buffer config take no part, so shapes that differ only in those
// compare equal. The four-iterator std::equal also returns false when the numbers of classes
// differ.
bool MultiShape::operator==(const MultiShape& other) const {
  return std::equal(shape.begin(), shape.end(), other.shape.begin(), other.shape.end()) &&
         packing == other.packing;
}

void display(std::string& out, const MultiShape& shape) {
  out += '[';
  bool first = true;
  for (const auto& [axis_class, axes] : shape.shape) {
    if (!first) out += " | ";
    first = false;
    display(out, axis_class);
    out += ": ";
    display_axis_list(out, axes);
  }
  // The tail alignment is always printed, while packing and calculation buffer config appear only
  // when they are set.
  fmt::format_to(appender(out), "] ({})", shape.tail_alignment);
  if (!shape.packing.map.empty()) {
    out += ", packing: ";
    display(out, shape.packing);
  }
  if (shape.calculation_buffer_config != CalculationBufferConfig::NoConfig) {
    out += ", calc_buffer: ";
    out += base::enum_name(shape.calculation_buffer_config);
  }
}

}  // namespace npu::ir_common
