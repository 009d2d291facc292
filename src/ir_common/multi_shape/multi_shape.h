#pragma once
// The multi-level shape: per axis class (a level of the layout) an ordered list of axes, each a
// plain tagged axis, a padded block of axes packed into one axis, or a chain of overlapping
// windows; a register of axes packed away; the tail alignment and the calculation-buffer
// setting. Every record owns its parts; copies are deep.

#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "base/box.h"
#include "base/describe.h"
#include "base/json_value.h"
#include "base/ordered_map.h"
#include "base/result.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

enum class AxisClass { Cluster, Split, Partitioning, InSlice, TrfMacRows, Access };
constexpr auto enum_names(AxisClass) {
  return std::array{"Cluster", "Split", "Partitioning", "InSlice", "TrfMacRows", "Access"};
}
void display(std::string& out, AxisClass axis_class);

// Kept and printed with a multi-shape; equality ignores it.
enum class CalculationBufferConfig { NoConfig, TileAsStrideZero };
constexpr auto enum_names(CalculationBufferConfig) {
  return std::array{"NoConfig", "TileAsStrideZero"};
}

namespace axis_kind {
// An axis of the tensor itself.
struct Orig {
  bool operator==(const Orig&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Orig>("Orig"); }
};
// Part of an axis that was packed away under a tag with stride `packed_stride`.
struct PackAlias {
  std::uint64_t packed_stride = 0;
  bool operator==(const PackAlias&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PackAlias>("PackAlias", field("packed_stride", &PackAlias::packed_stride));
  }
};
struct Tile {
  bool non_target = false;
  bool operator==(const Tile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Tile>("Tile", field("non_target", &Tile::non_target));
  }
};
// A placeholder: only position 0 holds data.
struct Dummy {
  bool operator==(const Dummy&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Dummy>("Dummy"); }
};
}  // namespace axis_kind

struct AxisKind {
  std::variant<axis_kind::Orig, axis_kind::PackAlias, axis_kind::Tile, axis_kind::Dummy> value;
  bool operator==(const AxisKind&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<AxisKind>(field("value", &AxisKind::value));
  }
};

// `size` positions starting at `offset` along the tagged dimension.
struct TaggedAxis {
  AxisTag tag;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool operator==(const TaggedAxis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TaggedAxis>("TaggedAxis", field("tag", &TaggedAxis::tag),
                              field("offset", &TaggedAxis::offset),
                              field("size", &TaggedAxis::size));
  }
};
// tag "=" size, or tag "=(" offset "," size ")" when the offset is not 0.
void display(std::string& out, const TaggedAxis& axis);

namespace axis_alias {
struct Outer {
  AxisTagLabel label;
  bool operator==(const Outer&) const = default;
  std::strong_ordering operator<=>(const Outer&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Outer>("Outer", field("0", &Outer::label));
  }
};
struct Inner {
  AxisTagLabel label;
  bool operator==(const Inner&) const = default;
  std::strong_ordering operator<=>(const Inner&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Inner>("Inner", field("0", &Inner::label));
  }
};
}  // namespace axis_alias

// A further name of an axis; printed before the axis (Outer) or after it (Inner).
struct AxisAlias {
  std::variant<axis_alias::Outer, axis_alias::Inner> value;

  static AxisAlias outer(AxisTagLabel label) { return {axis_alias::Outer{std::move(label)}}; }
  static AxisAlias inner(AxisTagLabel label) { return {axis_alias::Inner{std::move(label)}}; }
  bool is_outer() const { return value.index() == 0; }
  const AxisTagLabel& label() const;

  bool operator==(const AxisAlias&) const = default;
  // Outer before Inner, then the label text.
  std::strong_ordering operator<=>(const AxisAlias&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<AxisAlias>(field("value", &AxisAlias::value));
  }
};

struct PaddedAxes;
struct UnSlideWindow;

namespace multi_shape_axis {
// A plain axis.
struct Axis {
  AxisKind kind;
  TaggedAxis axis;
  std::vector<AxisAlias> aliases;
  bool operator==(const Axis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Axis>("Axis", field("kind", &Axis::kind), field("axis", &Axis::axis),
                        field("aliases", &Axis::aliases));
  }
};
// One axis made of a padded block of axes.
struct Pack {
  base::Box<PaddedAxes> sub_shape;
  std::vector<AxisAlias> aliases;
  bool operator==(const Pack& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Pack>("Pack", field("sub_shape", &Pack::sub_shape),
                        field("aliases", &Pack::aliases));
  }
};
// One axis covered by a chain of overlapping windows.
struct UnSlide {
  base::Box<std::vector<UnSlideWindow>> windows;
  std::vector<AxisAlias> aliases;
  bool operator==(const UnSlide& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<UnSlide>("UnSlide", field("windows", &UnSlide::windows),
                           field("aliases", &UnSlide::aliases));
  }
};
}  // namespace multi_shape_axis

struct MultiShapeAxis {
  std::variant<multi_shape_axis::Axis, multi_shape_axis::Pack, multi_shape_axis::UnSlide> value;

  static MultiShapeAxis plain(AxisKind kind, AxisTag tag, std::uint64_t offset, std::uint64_t size,
                              std::vector<AxisAlias> aliases = {});
  static MultiShapeAxis pack(PaddedAxes sub_shape, std::vector<AxisAlias> aliases = {});
  static MultiShapeAxis unslide(std::vector<UnSlideWindow> windows,
                                std::vector<AxisAlias> aliases = {});

  const std::vector<AxisAlias>& aliases() const;
  // Positions the axis spans: a plain axis its size; a Pack lpad + the product of its axes'
  // valid sizes + rpad; an UnSlide 1 + the sum of stride x (window valid size - 1). Wraps on
  // overflow and stops for an UnSlide window whose axis spans no position.
  std::uint64_t valid_size() const;
  // The same, counted with checked arithmetic for an axis read from a record: an empty UnSlide
  // window and a size beyond 64 bits are reports.
  base::Result<std::uint64_t> try_valid_size() const;

  bool operator==(const MultiShapeAxis&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<MultiShapeAxis>(field("value", &MultiShapeAxis::value));
  }
};
// The text form, also the debug form: <outer aliases>body<inner aliases>.
void display(std::string& out, const MultiShapeAxis& axis);
void debug_fmt(base::DebugFormatter& f, const MultiShapeAxis& value);

// `lpad` padding positions, the block of `axes` (first outermost), `rpad` padding positions.
struct PaddedAxes {
  std::uint64_t lpad = 0;
  std::vector<MultiShapeAxis> axes;
  std::uint64_t rpad = 0;
  bool operator==(const PaddedAxes&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PaddedAxes>("PaddedAxes", field("lpad", &PaddedAxes::lpad),
                              field("axes", &PaddedAxes::axes), field("rpad", &PaddedAxes::rpad));
  }
};

struct UnSlideWindow {
  MultiShapeAxis axis;
  std::uint64_t stride = 0;
  bool operator==(const UnSlideWindow&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<UnSlideWindow>("UnSlideWindow", field("axis", &UnSlideWindow::axis),
                                 field("stride", &UnSlideWindow::stride));
  }
};

namespace multi_shape_axis {
// The recorded form read by its fields, refusing a window whose axis spans no position or whose
// valid size is beyond 64 bits: every measure of the axis would stop on it.
base::Result<UnSlide, base::FromValueError> read_json(const base::JsonValue& value,
                                                      base::Tag<UnSlide>);
}  // namespace multi_shape_axis

inline bool multi_shape_axis::Pack::operator==(const Pack& other) const {
  return sub_shape == other.sub_shape && aliases == other.aliases;
}
inline bool multi_shape_axis::UnSlide::operator==(const UnSlide& other) const {
  return windows == other.windows && aliases == other.aliases;
}

// Axes packed away, keyed by their label-stride tag in tag order.
struct Packing {
  std::map<AxisTag, MultiShapeAxis> map;

  // Reads the "map" field: an array of {"key": tag, "value": axis}; a repeated key keeps the
  // later value.
  static base::Result<std::map<AxisTag, MultiShapeAxis>, base::FromValueError> map_from_value(
      const base::JsonValue& value);

  bool operator==(const Packing&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Packing>("Packing", field("map", &Packing::map));
  }
};
// "[" entries joined by ", " "]", each "*" label "{_" stride "} -> " axis.
void display(std::string& out, const Packing& packing);
// JSON: {"map":[{"key":tag,"value":axis},...]} in key order.
void write_json(base::JsonWriter& w, const Packing& packing);
base::Result<Packing, base::FromValueError> read_json(const base::JsonValue& value,
                                                      base::Tag<Packing>);

struct MultiShape {
  base::OrderedMap<AxisClass, std::vector<MultiShapeAxis>> shape;
  Packing packing;
  std::uint64_t tail_alignment = 0;
  CalculationBufferConfig calculation_buffer_config = CalculationBufferConfig::NoConfig;

  // Classes in order with their axes, then the packing; the alignment and the
  // calculation-buffer setting are not compared.
  bool operator==(const MultiShape& other) const;

  static constexpr auto describe() {
    using namespace base::fields;
    return record<MultiShape>(
        "MultiShape", field("shape", &MultiShape::shape), field("packing", &MultiShape::packing),
        field("tail_alignment", &MultiShape::tail_alignment),
        field("calculation_buffer_config", &MultiShape::calculation_buffer_config));
  }
};
// The text form, also the debug form:
// [Class: [axes] | ...] (tail_alignment)[, packing: [...]][, calc_buffer: TileAsStrideZero]
void display(std::string& out, const MultiShape& shape);
void debug_fmt(base::DebugFormatter& f, const MultiShape& value);
// JSON: "shape" is an array of [class name, axes] pairs in map order.
void write_json(base::JsonWriter& w, const MultiShape& shape);
base::Result<MultiShape, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<MultiShape>);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::AxisClass);
NPU_DISPLAY_FORMATTER(npu::ir_common::TaggedAxis);
NPU_DISPLAY_FORMATTER(npu::ir_common::MultiShapeAxis);
NPU_DISPLAY_FORMATTER(npu::ir_common::Packing);
NPU_DISPLAY_FORMATTER(npu::ir_common::MultiShape);
