/*
 * Reads per-axis padding records from JSON, checks a set of them against the configured slice
 * count, and formats height/width and clipping pairs as text. Reading settles only the form of a
 * record. Whether its slice range makes sense is decided by the separate check, which also needs
 * the other records and the global configuration.
 */
#include "ir_common/padding.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "base/check.h"
#include "base/float_format.h"
#include "base/from_value.h"
#include "config/global_config.h"
#include "ir_common/json_record_fields.h"

namespace npu::ir_common {

namespace {

// Stops at the first bound that is absent or not an unsigned integer. The two are not compared, so
// an empty or reversed range is left for PadAxisInfos::check to refuse.
base::Result<base::Range<std::uint64_t>, base::FromValueError> read_slice_range(const base::JsonValue& value) {
  if (!value.is_object()) return base::FromValueError::invalid_value("map");
  base::Range<std::uint64_t> range;
  for (auto [name, bound] : {std::pair{"start", &range.start}, std::pair{"end", &range.end}}) {
    const base::JsonValue* member = value.find(name);
    if (member == nullptr) return base::FromValueError::missing_field();
    auto n = base::from_value<std::uint64_t>(*member);
    if (n.is_error()) return std::move(n).error();
    *bound = *n;
  }
  return range;
}

}  // namespace

base::Result<PadAxisInfo, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<PadAxisInfo>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  PadAxisInfo info;
  JsonRecordFields fields(value);
  fields.read("offset", info.offset);
  fields.read("size", info.size);
  fields.read_with("slices_to_pad", info.slices_to_pad, read_slice_range);
  return fields.finish(std::move(info));
}

base::Status PadAxisInfos::check() const {
  const std::uint64_t num_slices = config::global_config().num_slices;
  // Sorting a copy leaves `inner` in its own order. Once sorted by start, comparing each range
  // with the one before it is enough to find an overlap.
  std::vector<PadAxisInfo> sorted = inner;
  std::stable_sort(sorted.begin(), sorted.end(), [](const PadAxisInfo& a, const PadAxisInfo& b) {
    return a.slices_to_pad.start < b.slices_to_pad.start;
  });
  std::uint64_t prev_end = 0;
  for (const PadAxisInfo& info : sorted) {
    const auto& [start, end] = info.slices_to_pad;
    if (start >= end) NPU_BAIL("PadAxisInfos: explicitly specified LastAxisPad should be applied to at least one slice");
    if (end > num_slices) NPU_BAIL("PadAxisInfos: slices_to_pad should not exceed num_slices");
    // Ends are exclusive, so ranges may touch: 0..4 then 4..8 passes, while 0..4 then 3..8 fails
    // because 4 > 3.
    if (prev_end > start) NPU_BAIL("PadAxisInfos: slices_to_pad should not overlap");
    prev_end = end;
  }
  return {};
}

void display(std::string& out, const HeightWidth& value) {
  fmt::format_to(std::back_inserter(out), "(H: {}, W: {})", value.height, value.width);
}

void display(std::string& out, const Clipping& value) {
  fmt::format_to(std::back_inserter(out), "(Min: {}, Max: {})", base::display_f64(value.min),
                 base::display_f64(value.max));
}

}  // namespace npu::ir_common
