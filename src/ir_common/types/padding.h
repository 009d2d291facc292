#pragma once
// Padding and clipping records shared by operator attributes of many levels: last-axis padding
// applied to ranges of slices (PadAxisInfo, PadAxisInfos, PadInfo), padding amounts
// (GeneralPadding, Padding), a height-width pair and a clipping range.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/range.h"
#include "base/result.h"
#include "ir_common/types/display.h"
#include "ir_common/types/pad_value.h"

namespace npu::base {
class FromValueError;
}

namespace npu::ir_common {

// Padding of the last axis: `size` positions from `offset`, applied to the slices in
// `slices_to_pad` (half-open).
struct PadAxisInfo {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  base::Range<std::uint64_t> slices_to_pad;

  bool operator==(const PadAxisInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PadAxisInfo>("PadAxisInfo", field("offset", &PadAxisInfo::offset),
                               field("size", &PadAxisInfo::size),
                               field("slices_to_pad", &PadAxisInfo::slices_to_pad));
  }
};
// `slices_to_pad` is read as {"start": n, "end": n}: not an object is InvalidValue "map", and its
// first failing key is the field's error.
base::Result<PadAxisInfo, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<PadAxisInfo>);

struct PadAxisInfos {
  std::vector<PadAxisInfo> inner;

  // Against the target's slice count, the entries sorted by start (stably), each entry in turn:
  // an empty range, a range past the slice count, a range overlapping the one before. The first
  // failure is the result; the list is not changed.
  base::Status check() const;

  bool operator==(const PadAxisInfos&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<PadAxisInfos>("PadAxisInfos", field("0", &PadAxisInfos::inner));
  }
};

struct PadInfo {
  PadValue pad_value;
  PadAxisInfos pad_axis_infos;

  bool operator==(const PadInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PadInfo>("PadInfo", field("pad_value", &PadInfo::pad_value),
                           field("pad_axis_infos", &PadInfo::pad_axis_infos));
  }
};

// Padding at the two ends of one axis.
struct GeneralPadding {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;

  bool operator==(const GeneralPadding&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<GeneralPadding>("GeneralPadding", field("begin", &GeneralPadding::begin),
                                  field("end", &GeneralPadding::end));
  }
};

// Padding of a two-dimensional window.
struct Padding {
  std::uint64_t top = 0;
  std::uint64_t left = 0;
  std::uint64_t bottom = 0;
  std::uint64_t right = 0;

  bool operator==(const Padding&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Padding>("Padding", field("top", &Padding::top), field("left", &Padding::left),
                           field("bottom", &Padding::bottom), field("right", &Padding::right));
  }
};

struct HeightWidth {
  std::uint64_t height = 0;
  std::uint64_t width = 0;

  bool operator==(const HeightWidth&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<HeightWidth>("HeightWidth", field("height", &HeightWidth::height),
                               field("width", &HeightWidth::width));
  }
};
// "(H: 3, W: 5)"
void display(std::string& out, const HeightWidth& value);

// A value range; bounds that are not finite are written to JSON as null.
struct Clipping {
  double min = 0;
  double max = 0;

  bool operator==(const Clipping&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Clipping>("Clipping", field("min", &Clipping::min), field("max", &Clipping::max));
  }
};
// "(Min: 0, Max: 6)", the bounds in their shortest positional form.
void display(std::string& out, const Clipping& value);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::HeightWidth);
NPU_DISPLAY_FORMATTER(npu::ir_common::Clipping);
