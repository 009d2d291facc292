/*
 * Turns axes into text and back, and implements the ordered axis set and the axis-to-size map. One
 * table of short names, indexed by the enum value, serves both printing and label reading. Order
 * is significant in both containers: a set keeps first-insertion order and can serve as the target
 * order when a map is transposed. Lookups that may fail return an optional or an error result, and
 * a failed transpose leaves the map as it was.
 */
#include "ir_common/axes/axis.h"

#include <algorithm>

#include "base/check.h"

namespace npu::ir_common {

namespace {
// Entries must stand in the order of the Axis enum, since the position is the enum value in both
// directions.
constexpr std::array<std::string_view, kAxisCount> kShortNames{"W",  "H",  "C",  "N",  "G",
                                                               "Wo", "Ho", "Co", "No", "Go"};
}  // namespace

std::string_view short_name(Axis axis) {
  // A value cast from outside the enum's range gives the placeholder text and no out-of-bounds
  // read.
  auto index = static_cast<std::size_t>(axis);
  return index < kShortNames.size() ? kShortNames[index] : std::string_view("<invalid>");
}

void display(std::string& out, Axis axis) { out += short_name(axis); }

base::Result<Axis> axis_from_label(std::string_view text) {
  std::string_view name = text;
  // Label spellings are first rewritten to short names: "H/i" becomes "H" and then reads as
  // Height, while "G" becomes "Go" and reads as GroupOuter.
  if (name == "H/o") name = "Ho";
  else if (name == "H/i") name = "H";
  else if (name == "C/o") name = "Co";
  else if (name == "C/i") name = "C";
  else if (name == "G") name = "Go";
  for (std::size_t i = 0; i < kShortNames.size(); ++i) {
    if (static_cast<Axis>(i) != Axis::Group && kShortNames[i] == name) return static_cast<Axis>(i);
  }
  // The error quotes the text as given, not the rewritten name.
  NPU_BAIL("Invalid axis string: {}", text);
}

AxisSet::AxisSet(std::initializer_list<Axis> axes) {
  for (Axis axis : axes) insert(axis);
}

void AxisSet::insert(Axis axis) {
  if (!contains(axis)) axes_.push_back(axis);
}

bool AxisSet::contains(Axis axis) const {
  // A linear scan is enough, as insert keeps the axes distinct and there are only ten.
  return std::find(axes_.begin(), axes_.end(), axis) != axes_.end();
}

const AxisSet& AxisSet::NHWC() {
  // A function-local static is built on first use, and C++ makes that initialisation thread-safe.
  static const AxisSet set{Axis::Batch, Axis::Height, Axis::Width, Axis::Channel};
  return set;
}
const AxisSet& AxisSet::NCHW() {
  static const AxisSet set{Axis::Batch, Axis::Channel, Axis::Height, Axis::Width};
  return set;
}
const AxisSet& AxisSet::NHCW() {
  static const AxisSet set{Axis::Batch, Axis::Height, Axis::Channel, Axis::Width};
  return set;
}
const AxisSet& AxisSet::NHGCW() {
  static const AxisSet set{Axis::Batch, Axis::Height, Axis::Group, Axis::Channel, Axis::Width};
  return set;
}
const AxisSet& AxisSet::NHWGC() {
  static const AxisSet set{Axis::Batch, Axis::Height, Axis::Width, Axis::Group, Axis::Channel};
  return set;
}
const AxisSet& AxisSet::NGCHW() {
  static const AxisSet set{Axis::Batch, Axis::Group, Axis::Channel, Axis::Height, Axis::Width};
  return set;
}

void display(std::string& out, const AxisSet& set) {
  out += '[';
  bool first = true;
  for (Axis axis : set) {
    if (!first) out += ',';
    first = false;
    out += short_name(axis);
  }
  out += ']';
}

AxisSizeMap::AxisSizeMap(std::initializer_list<std::pair<Axis, std::uint64_t>> entries) {
  // A repeated axis keeps its first place but takes its last size: {H 4, W 2, H 8} gives H 8, W 2.
  for (const auto& [axis, size] : entries) insert(axis, size);
}

void AxisSizeMap::insert(Axis axis, std::uint64_t size) { inner.insert_or_assign(axis, size); }

bool AxisSizeMap::remove(Axis axis) { return inner.erase(axis) > 0; }

std::optional<std::uint64_t> AxisSizeMap::find(Axis axis) const {
  auto it = inner.find(axis);
  if (it == inner.end()) return std::nullopt;
  return it->second;
}

base::Result<std::uint64_t> AxisSizeMap::get(Axis axis) const {
  if (auto size = find(axis)) return *size;
  NPU_BAIL("axis {} does not exist.", short_name(axis));
}

base::Status AxisSizeMap::set(Axis axis, std::uint64_t size) {
  auto it = inner.find(axis);
  if (it == inner.end()) NPU_BAIL("{} does not exist in {}.", base::enum_name(axis), *this);
  // Writing through the iterator changes the size only, so the axis keeps its place in the order.
  it.value() = size;
  return {};
}

base::Result<AxisSizeMap> AxisSizeMap::transposed(const AxisSet& order) const {
  // A set holds no duplicates, so equal counts plus a successful lookup of each axis prove that no
  // entry is lost. For example, [1x3x224x224] NxCxHxW transposed to [N,H,W,C] gives [1x224x224x3]
  // NxHxWxC.
  if (size() != order.size()) NPU_BAIL("{} cannot be transposed {}", *this, order);
  AxisSizeMap result;
  for (Axis axis : order) result.insert(axis, NPU_TRY(get(axis)));
  return result;
}

base::Status AxisSizeMap::transpose(const AxisSet& order) {
  *this = NPU_TRY(transposed(order));
  return {};
}

bool AxisSizeMap::operator==(const AxisSizeMap& other) const {
  // Passing both end iterators makes maps of different length unequal instead of reading past the
  // shorter one.
  return std::equal(inner.begin(), inner.end(), other.inner.begin(), other.inner.end());
}

bool AxisSizeMap::same_entries(const AxisSizeMap& other) const {
  // With equal counts and unique keys, checking one direction is sufficient.
  if (size() != other.size()) return false;
  return std::all_of(inner.begin(), inner.end(), [&other](const auto& entry) {
    // An absent axis yields an empty optional, which never equals a size.
    return other.find(entry.first) == entry.second;
  });
}

void display(std::string& out, const AxisSizeMap& map) {
  out += '[';
  bool first = true;
  for (const auto& [axis, size] : map.inner) {
    if (!first) out += 'x';
    first = false;
    display(out, size);
  }
  // The closing bracket and space are written even for an empty map, which prints as "[] ".
  out += "] ";
  first = true;
  for (const auto& [axis, size] : map.inner) {
    if (!first) out += 'x';
    first = false;
    out += short_name(axis);
  }
}

}  // namespace npu::ir_common
