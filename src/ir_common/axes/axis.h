#pragma once
// The ten logical axes (width, height, channel, batch, group and their outer parts), ordered
// axis sets with the six fixed layouts, and the insertion-ordered axis-to-size map of a
// LabeledShape.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/ordered_map.h"
#include "base/result.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

// Discriminant order is fixed: it is the order of the name tables and of the JSON reader.
enum class Axis : std::uint8_t {
  Width,
  Height,
  Channel,
  Batch,
  Group,
  WidthOuter,
  HeightOuter,
  ChannelOuter,
  BatchOuter,
  GroupOuter,
};
inline constexpr std::size_t kAxisCount = 10;

// Long names: the debug and JSON forms.
constexpr auto enum_names(Axis) {
  return std::array{"Width",      "Height",      "Channel",      "Batch",      "Group",
                    "WidthOuter", "HeightOuter", "ChannelOuter", "BatchOuter", "GroupOuter"};
}

// W, H, C, N, G, Wo, Ho, Co, No, Go: the display form and the label text of axis tags.
std::string_view short_name(Axis axis);
void display(std::string& out, Axis axis);

// Reads label text exactly: the short names, "H/o", "H/i", "C/o", "C/i", and "G" as GroupOuter
// (no text reads as Group); else "Invalid axis string: <text>".
base::Result<Axis> axis_from_label(std::string_view text);

// An insertion-ordered set of distinct axes.
class AxisSet {
 public:
  AxisSet() = default;
  AxisSet(std::initializer_list<Axis> axes);

  // Adds the axis at the end unless it is present.
  void insert(Axis axis);
  bool contains(Axis axis) const;
  std::size_t size() const { return axes_.size(); }
  bool empty() const { return axes_.empty(); }
  auto begin() const { return axes_.begin(); }
  auto end() const { return axes_.end(); }

  bool operator==(const AxisSet&) const = default;

  // The six fixed layouts, built once and shared read-only.
  static const AxisSet& NHWC();
  static const AxisSet& NCHW();
  static const AxisSet& NHCW();
  static const AxisSet& NHGCW();
  static const AxisSet& NHWGC();
  static const AxisSet& NGCHW();

 private:
  std::vector<Axis> axes_;
};

// "[" short names joined by "," "]", as [N,H,W,C].
void display(std::string& out, const AxisSet& set);

struct AxisHash {
  std::size_t operator()(Axis axis) const { return static_cast<std::size_t>(axis); }
};

// Sizes keyed by axis in insertion order; the order is the axis order of the LabeledShape that
// holds the map and takes part in equality.
struct AxisSizeMap {
  base::OrderedMap<Axis, std::uint64_t, AxisHash> inner;

  AxisSizeMap() = default;
  AxisSizeMap(std::initializer_list<std::pair<Axis, std::uint64_t>> entries);

  // Replaces the size of a present axis in place, else appends the entry.
  void insert(Axis axis, std::uint64_t size);
  // Removes an entry, keeping the order of the others; false when absent.
  bool remove(Axis axis);
  std::optional<std::uint64_t> find(Axis axis) const;
  // The size of the axis, or "axis <short name> does not exist.".
  base::Result<std::uint64_t> get(Axis axis) const;
  // Changes the size of a present axis; "<Axis> does not exist in <map>." otherwise.
  base::Status set(Axis axis, std::uint64_t size);
  std::size_t size() const { return inner.size(); }
  bool empty() const { return inner.empty(); }

  // The same entries in the order of `order`; "<map> cannot be transposed <order>" when the
  // counts differ, else the lookup error of the first axis the map lacks.
  base::Result<AxisSizeMap> transposed(const AxisSet& order) const;
  // transposed() in place; the map is unchanged on failure.
  base::Status transpose(const AxisSet& order);

  // Order-sensitive equality.
  bool operator==(const AxisSizeMap& other) const;
  // Order-insensitive equality.
  bool same_entries(const AxisSizeMap& other) const;

  // Debug form AxisSizeMap { inner: {Width: 8, Height: 4} }.
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AxisSizeMap>("AxisSizeMap", field("inner", &AxisSizeMap::inner));
  }
};

// "[" sizes joined by "x" "] " short names joined by "x", as [1x3x224x224] NxCxHxW.
void display(std::string& out, const AxisSizeMap& map);
// Reader: {"inner":{...}} keyed by long axis names; a key naming no axis is InvalidValue "key".
base::Result<AxisSizeMap, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<AxisSizeMap>);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::Axis);
NPU_DISPLAY_FORMATTER(npu::ir_common::AxisSet);
NPU_DISPLAY_FORMATTER(npu::ir_common::AxisSizeMap);
