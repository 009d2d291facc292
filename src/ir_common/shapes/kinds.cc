/*
 * Appends the text of shape records, their axis entries and memory kinds to a string the caller
 * owns, keeping what it already holds. Larger records print by calling the overloads of their
 * parts, so a change to how a tag or a four-part layout prints shows up in the shapes built from
 * it. Beside these, two functions draw strided axes as boxed tables for debug text, one reorders
 * tags by the labels of a buffer shape, and one extracts a single side of a DMA bundle.
 */
#include "ir_common/shapes/kinds.h"

#include <algorithm>
#include <iterator>

#include "base/text_table.h"

namespace npu::ir_common {

namespace {

auto appender(std::string& out) { return std::back_inserter(out); }

template <class Range>
void display_list(std::string& out, const Range& items) {
  out += '[';
  display_joined(out, items, ", ");
  out += ']';
}

// Serves TaggedShape and AxesBase parts alike, since the display calls resolve to the overload for
// whichever Part is passed. The alignment follows the tail with no space: four empty AxesBase
// parts at base 0 with alignment 8 print as 0:[] | 0:[] | 0:[] | 0:[](8).
template <class Part>
void display_parts(std::string& out, const Part& cluster, const Part& partitioning,
                   const Part& in_slice, const Part& tail, std::uint64_t alignment) {
  display(out, cluster);
  out += " | ";
  display(out, partitioning);
  out += " | ";
  display(out, in_slice);
  out += " | ";
  display(out, tail);
  fmt::format_to(appender(out), "({})", alignment);
}

}  // namespace

void display(std::string& out, const TagSize& entry) {
  display(out, entry.tag);
  fmt::format_to(appender(out), "={}", entry.size);
}

void display(std::string& out, const TagSizeStride& entry) {
  display(out, entry.tag);
  fmt::format_to(appender(out), "=(size: {}, stride: {})", entry.size, entry.stride);
}

void display(std::string& out, const AxesBase& part) {
  fmt::format_to(appender(out), "{}:[", part.base);
  bool first = true;
  for (const TagSizeStride& axis : part.axes) {
    if (!first) out += ", ";
    first = false;
    // Spelled out here because the TagSizeStride overload prints a longer form: W=(size: 4,
    // stride: 1) instead of W=4:1.
    display(out, axis.tag);
    fmt::format_to(appender(out), "={}:{}", axis.size, axis.stride);
  }
  out += ']';
}

// The two filter flags are not printed, so shapes that differ in those alone give the same text.
void display(std::string& out, const LabeledShape& shape) { display(out, shape.axis_size_map); }

void display(std::string& out, const UnlabeledShape& shape) { display_list(out, shape.sizes); }

void display(std::string& out, const DynamicShape& shape) {
  if (const auto* undetermined = std::get_if<dynamic_shape::Undetermined>(&shape.value)) {
    out += '[';
    // The first axis adds a bare question mark and later ones bring their own separator, so ndim 3
    // gives [?, ?, ?] and ndim 0 leaves the brackets empty.
    for (std::uint64_t i = 0; i < undetermined->ndim; ++i) out += i == 0 ? "?" : ", ?";
    out += ']';
  } else {
    display_list(out, std::get<dynamic_shape::Determined>(shape.value).sizes);
  }
  out += " (dynamic)";
}

void display(std::string& out, const TaggedShape& shape) { display_list(out, shape.inner); }

void display(std::string& out, const ProjectionShape& shape) {
  display_parts(out, shape.cluster_shape, shape.partitioning_shape, shape.in_slice_shape,
                shape.tail_shape, shape.tail_shape_alignment);
}

void display(std::string& out, const BufferShape& shape) {
  display_parts(out, shape.cluster_shape, shape.partitioning_shape, shape.in_slice_shape,
                shape.tail_shape, shape.tail_shape_alignment);
}

void order_tags_by_presence(std::vector<AxisTag>& tags, const BufferShape& shape) {
  auto occurs = [&shape](const AxisTag& tag) {
    const AxisTagLabel* label = tag.label_ptr();
    if (label == nullptr) return false;
    for (const TaggedShape* part : {&shape.cluster_shape, &shape.partitioning_shape,
                                    &shape.in_slice_shape, &shape.tail_shape}) {
      for (const TagSize& axis : part->inner) {
        // Only the label decides; the axis size plays no part in the match.
        if (axis.tag.label_equals(label->inner)) return true;
      }
    }
    return false;
  };
  // Both groups keep their relative order: if the shape holds W and H, the tags C, H, N, W become
  // H, W, C, N.
  std::stable_partition(tags.begin(), tags.end(), occurs);
}

void display(std::string& out, const StridedShape& shape) {
  fmt::format_to(appender(out), "offset: {}, ", shape.offset);
  display_list(out, shape.axes);
}

void display(std::string& out, const BufferStridedShape& shape) {
  out += "BufferStridedShape\n";
  display(out, shape.partitioning_shape);
  out += '\n';
  display(out, shape.in_slice_shape);
  out += '\n';
  display(out, shape.tail_shape);
  fmt::format_to(appender(out), "\ntail_shape_alignment: {}", shape.tail_shape_alignment);
}

std::string strided_axes_table(const std::vector<TagSizeStride>& axes) {
  base::TextTable table;
  if (axes.empty()) return table.render();  // an empty part leaves its cell empty
  // The rows must exist before the loop, which fills them by index, one column per axis.
  table.rows.resize(3);
  for (const TagSizeStride& axis : axes) {
    table.rows[0].emplace_back(to_string(axis.tag));
    table.rows[1].emplace_back(std::to_string(axis.size));
    table.rows[2].emplace_back(std::to_string(axis.stride));
  }
  return table.render();
}

std::string debug_text(const BufferStridedShape& shape) {
  base::TextTable table;
  base::TableRow row;
  for (const AxesBase* part : {&shape.cluster_shape, &shape.partitioning_shape,
                               &shape.in_slice_shape, &shape.tail_shape}) {
    // Each cell holds the whole rendered table of one part. Bases and the tail alignment are not
    // drawn, so shapes that differ only in those give the same debug text.
    row.emplace_back(strided_axes_table(part->axes), 1, base::CellAlignment::Center);
  }
  table.rows.push_back(std::move(row));
  return "BufferStridedShape\n" + table.render();
}

void display(std::string& out, const SplitShape& shape) {
  display(out, shape.split);
  out += " | ";
  display(out, shape.inner);
}

void display(std::string& out, MemoryKind kind) {
  // Indexed by the enumerator's value, so the names must stay in the order of MemoryKind: Trf is 3
  // and prints trf. A value cast from outside the enum prints <invalid> instead of reading past
  // the array.
  static constexpr std::array<std::string_view, 7> kNames{"dram", "spm", "sram", "trf",
                                                          "vrf",  "acc", "vacc"};
  auto index = static_cast<std::size_t>(kind);
  out += index < kNames.size() ? kNames[index] : std::string_view("<invalid>");
}

AxesBase DmaBundle::side(std::size_t index) const {
  // The checked lookup of the base comes first, so an index above 1 is refused even when the
  // bundle has no axes.
  AxesBase part{{}, bases.at(index)};
  part.axes.reserve(axes.size());
  for (const DmaBundleAxis& axis : axes) part.axes.push_back({axis.tag, axis.size, axis.strides.at(index)});
  return part;
}

}  // namespace npu::ir_common
