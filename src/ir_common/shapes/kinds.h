#pragma once
// The payload records of the TensorShape kinds and the axis entries they are built from, the
// memory kinds, and the DMA bundle records that travel with shapes. Sizes are unsigned 64-bit,
// strides and bases signed 64-bit. Buffer, projection and buffer-strided shapes always take
// their four parts in the order cluster, partitioning, in-slice, tail.

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "ir_common/axes/axis.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

struct TagSize {
  AxisTag tag;
  std::uint64_t size = 0;
  bool operator==(const TagSize&) const = default;
  // By tag, then size: the order in which tagged-axis lists are compared regardless of order.
  std::strong_ordering operator<=>(const TagSize&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TagSize>("TagSize", field("tag", &TagSize::tag), field("size", &TagSize::size));
  }
};
// Display and debug form: tag "=" size, as W=4.
void display(std::string& out, const TagSize& entry);
void debug_fmt(base::DebugFormatter& f, const TagSize& value);

struct TagSizeStride {
  AxisTag tag;
  std::uint64_t size = 0;
  std::int64_t stride = 0;
  bool operator==(const TagSizeStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TagSizeStride>("TagSizeStride", field("tag", &TagSizeStride::tag),
                                 field("size", &TagSizeStride::size),
                                 field("stride", &TagSizeStride::stride));
  }
};
// Display and debug form: tag "=(size: " size ", stride: " stride ")".
void display(std::string& out, const TagSizeStride& entry);
void debug_fmt(base::DebugFormatter& f, const TagSizeStride& value);

// One strided part of a projection or buffer-strided shape; `base` is an element offset.
struct AxesBase {
  std::vector<TagSizeStride> axes;
  std::int64_t base = 0;
  bool operator==(const AxesBase&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AxesBase>("AxesBase", field("axes", &AxesBase::axes),
                            field("base", &AxesBase::base));
  }
};
// Display and debug form: base ":" then [tag=size:stride, ...], as 0:[W=4:1, H=2:4].
void display(std::string& out, const AxesBase& part);
void debug_fmt(base::DebugFormatter& f, const AxesBase& value);

struct LabeledShape {
  AxisSizeMap axis_size_map;
  bool filter_hw_broadcasted = false;
  bool filter_diag_broadcasted = false;
  bool operator==(const LabeledShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LabeledShape>(
        "LabeledShape", field("axis_size_map", &LabeledShape::axis_size_map),
        field("filter_hw_broadcasted", &LabeledShape::filter_hw_broadcasted),
        field("filter_diag_broadcasted", &LabeledShape::filter_diag_broadcasted));
  }
};
// The axis-size map's display form.
void display(std::string& out, const LabeledShape& shape);

struct UnlabeledShape {
  std::vector<std::uint64_t> sizes;
  bool operator==(const UnlabeledShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<UnlabeledShape>("UnlabeledShape", field("sizes", &UnlabeledShape::sizes));
  }
};
// Display and debug form: the sizes as [1, 3, 224, 224].
void display(std::string& out, const UnlabeledShape& shape);
void debug_fmt(base::DebugFormatter& f, const UnlabeledShape& value);

namespace dynamic_shape {
// Only the number of axes is known.
struct Undetermined {
  std::uint64_t ndim = 0;
  bool operator==(const Undetermined&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Undetermined>("Undetermined", field("ndim", &Undetermined::ndim));
  }
};
struct Determined {
  std::vector<std::uint64_t> sizes;
  bool operator==(const Determined&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Determined>("Determined", field("sizes", &Determined::sizes));
  }
};
}  // namespace dynamic_shape

struct DynamicShape {
  std::variant<dynamic_shape::Undetermined, dynamic_shape::Determined> value;
  bool operator==(const DynamicShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<DynamicShape>(field("value", &DynamicShape::value));
  }
};
// [?, ?, ?] (dynamic) or [1, 3] (dynamic).
void display(std::string& out, const DynamicShape& shape);

struct TaggedShape {
  std::vector<TagSize> inner;
  bool operator==(const TaggedShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TaggedShape>("TaggedShape", field("inner", &TaggedShape::inner));
  }
};
// Display and debug form: the entries as [W=4, H=2].
void display(std::string& out, const TaggedShape& shape);
void debug_fmt(base::DebugFormatter& f, const TaggedShape& value);

struct ProjectionShape {
  AxesBase cluster_shape;
  AxesBase partitioning_shape;
  AxesBase in_slice_shape;
  AxesBase tail_shape;
  std::uint64_t tail_shape_alignment = 0;
  bool operator==(const ProjectionShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ProjectionShape>(
        "ProjectionShape", field("cluster_shape", &ProjectionShape::cluster_shape),
        field("partitioning_shape", &ProjectionShape::partitioning_shape),
        field("in_slice_shape", &ProjectionShape::in_slice_shape),
        field("tail_shape", &ProjectionShape::tail_shape),
        field("tail_shape_alignment", &ProjectionShape::tail_shape_alignment));
  }
};
// Display and debug form: the four parts joined by " | ", then "(" alignment ")".
void display(std::string& out, const ProjectionShape& shape);
void debug_fmt(base::DebugFormatter& f, const ProjectionShape& value);
// Reader: an absent cluster_shape reads as an empty part.
base::Result<ProjectionShape, base::FromValueError> read_json(const base::JsonValue& value,
                                                              base::Tag<ProjectionShape>);

struct BufferShape {
  TaggedShape cluster_shape;
  TaggedShape partitioning_shape;
  TaggedShape in_slice_shape;
  TaggedShape tail_shape;
  std::uint64_t tail_shape_alignment = 0;
  bool operator==(const BufferShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BufferShape>("BufferShape",
                               field("cluster_shape", &BufferShape::cluster_shape),
                               field("partitioning_shape", &BufferShape::partitioning_shape),
                               field("in_slice_shape", &BufferShape::in_slice_shape),
                               field("tail_shape", &BufferShape::tail_shape),
                               field("tail_shape_alignment", &BufferShape::tail_shape_alignment));
  }
};
// Display and debug form: the four parts joined by " | ", then "(" alignment ")", as
// [] | [] | [] | [](0).
void display(std::string& out, const BufferShape& shape);
void debug_fmt(base::DebugFormatter& f, const BufferShape& value);
// Reader: an absent cluster_shape reads as an empty part.
base::Result<BufferShape, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<BufferShape>);

// Stable reordering that puts first the tags whose label occurs among the labels of the
// shape's four parts; unlabelled tags never count as occurring.
void order_tags_by_presence(std::vector<AxisTag>& tags, const BufferShape& shape);

struct StridedShape {
  std::vector<TagSizeStride> axes;
  std::uint64_t offset = 0;

  // One untagged axis per (size, stride) pair, in order, offset 0: the layout of a tensor's
  // recorded metadata. Lists of different lengths, a negative size and a negative stride
  // ("Negative strides are not supported.") are refused.
  static base::Result<StridedShape> from_sizes_strides(std::span<const std::int64_t> sizes,
                                                       std::span<const std::int64_t> strides);

  bool operator==(const StridedShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<StridedShape>("StridedShape", field("axes", &StridedShape::axes),
                                field("offset", &StridedShape::offset));
  }
};
// Display and debug form: "offset: " offset ", " then the entries.
void display(std::string& out, const StridedShape& shape);
void debug_fmt(base::DebugFormatter& f, const StridedShape& value);

// The five fields of ProjectionShape; a distinct record with its own reader (cluster_shape is
// required) and printed forms.
struct BufferStridedShape {
  AxesBase cluster_shape;
  AxesBase partitioning_shape;
  AxesBase in_slice_shape;
  AxesBase tail_shape;
  std::uint64_t tail_shape_alignment = 0;
  bool operator==(const BufferStridedShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<BufferStridedShape>(
        "BufferStridedShape", field("cluster_shape", &BufferStridedShape::cluster_shape),
        field("partitioning_shape", &BufferStridedShape::partitioning_shape),
        field("in_slice_shape", &BufferStridedShape::in_slice_shape),
        field("tail_shape", &BufferStridedShape::tail_shape),
        field("tail_shape_alignment", &BufferStridedShape::tail_shape_alignment));
  }
};
// "BufferStridedShape\n", the partitioning, in-slice and tail parts on their own lines, then
// "\ntail_shape_alignment: " and the alignment (the cluster part is not shown).
void display(std::string& out, const BufferStridedShape& shape);
// Debug form: "BufferStridedShape\n" and a boxed table of one row whose four cells draw the
// four parts as tables of tags, sizes and strides.
std::string debug_text(const BufferStridedShape& shape);
void debug_fmt(base::DebugFormatter& f, const BufferStridedShape& value);
// The boxed table of one axis list: a column per axis, rows of tags, sizes and strides.
std::string strided_axes_table(const std::vector<TagSizeStride>& axes);

// A split part in front of the four parts of an inner buffer shape.
struct SplitShape {
  TaggedShape split;
  BufferShape inner;
  bool operator==(const SplitShape&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SplitShape>("SplitShape", field("split", &SplitShape::split),
                              field("inner", &SplitShape::inner));
  }
};
// Display and debug form: the split part and the inner four parts joined by " | ", then
// "(" inner alignment ")".
void display(std::string& out, const SplitShape& shape);
void debug_fmt(base::DebugFormatter& f, const SplitShape& value);

// Where a tensor's buffer lives.
enum class MemoryKind { Dram, Spm, Sram, Trf, Vrf, Acc, VAcc };
constexpr auto enum_names(MemoryKind) {
  return std::array{"Dram", "Spm", "Sram", "Trf", "Vrf", "Acc", "VAcc"};
}
// dram, spm, sram, trf, vrf, acc, vacc.
void display(std::string& out, MemoryKind kind);

// One axis of a DMA bundle; strides are (source, destination).
struct DmaBundleAxis {
  AxisTag tag;
  std::uint64_t size = 0;
  std::array<std::int64_t, 2> strides{};
  bool operator==(const DmaBundleAxis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<DmaBundleAxis>("DmaBundleAxis", field("tag", &DmaBundleAxis::tag),
                                 field("size", &DmaBundleAxis::size),
                                 field("strides", &DmaBundleAxis::strides));
  }
};

// A DMA transfer's axes with the bases of both sides: (source, destination).
struct DmaBundle {
  std::array<std::int64_t, 2> bases{};
  std::vector<DmaBundleAxis> axes;
  bool operator==(const DmaBundle&) const = default;

  // One side (0 source, 1 destination) as a strided part.
  AxesBase side(std::size_t index) const;
  AxesBase source() const { return side(0); }
  AxesBase destination() const { return side(1); }

  static constexpr auto describe() {
    using namespace base::fields;
    return record<DmaBundle>("DmaBundle", field("bases", &DmaBundle::bases),
                             field("axes", &DmaBundle::axes));
  }
};

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::TagSize);
NPU_DISPLAY_FORMATTER(npu::ir_common::TagSizeStride);
NPU_DISPLAY_FORMATTER(npu::ir_common::AxesBase);
NPU_DISPLAY_FORMATTER(npu::ir_common::LabeledShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::UnlabeledShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::DynamicShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::TaggedShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::ProjectionShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::BufferShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::StridedShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::BufferStridedShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::SplitShape);
NPU_DISPLAY_FORMATTER(npu::ir_common::MemoryKind);
