/*
 * Gives each JSON-facing struct a constexpr describe() that ties key names to member pointers, so
 * generic code can visit the fields without knowing the type. The small records nest into AxisTag
 * and TagSize, and Everything gathers those with scalars, containers and an enum in one value.
 * Defaulted equality compares whole values member by member, independently of what describe()
 * lists.
 */
#pragma once
// Small described types shaped like the IR's, shared by the JSON writer and reader tests.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/ordered_map.h"
#include "base/range.h"

namespace npu::base::json_test {

// A label newtype: {"inner":"W"}.
struct AxisTagLabel {
  std::string inner;
  bool operator==(const AxisTagLabel&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<AxisTagLabel>("AxisTagLabel", field("inner", &AxisTagLabel::inner));
  }
};

struct TagNone {
  bool operator==(const TagNone&) const = default;
  static constexpr auto describe() { return fields::unit_record<TagNone>("None"); }
};

// The field holds a record rather than a plain string, so the text sits two levels down, under
// "inner" and then "inner" again. The described name is "Label", not the C++ type name.
struct TagLabel {
  AxisTagLabel inner;
  bool operator==(const TagLabel&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<TagLabel>("Label", field("inner", &TagLabel::inner));
  }
};

struct TagLabelStride {
  AxisTagLabel label;
  std::uint64_t stride = 0;
  bool operator==(const TagLabelStride&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<TagLabelStride>("LabelStride", field("label", &TagLabelStride::label),
                                  field("stride", &TagLabelStride::stride));
  }
};

// With one positional member this takes the transparent form, so a value of 5 is the bare number 5
// with no "0" key.
struct TagIndex {
  std::uint64_t value = 0;
  bool operator==(const TagIndex&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<TagIndex>("Index", field("0", &TagIndex::value));
  }
};

// Two positional members of different signedness: -1 fits second but not first.
struct TagPair {
  std::uint32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const TagPair&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<TagPair>("Pair", field("0", &TagPair::first),
                                 field("1", &TagPair::second));
  }
};

// Alternatives in declaration order: the reader's try order.
using AxisTag = std::variant<TagNone, TagLabel, TagLabelStride, TagIndex, TagPair>;

struct TagSize {
  // A default TagSize holds TagNone, because a variant starts out with its first alternative.
  AxisTag tag;
  std::uint64_t size = 0;
  bool operator==(const TagSize&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<TagSize>("TagSize", field("tag", &TagSize::tag), field("size", &TagSize::size));
  }
};

// A number newtype shaped like the aligned number: {"inner":40}.
struct AlignedU32 {
  std::uint32_t inner = 0;
  bool operator==(const AlignedU32&) const = default;
  // A record keeps its key even with a single member, unlike a one-member tuple record, which
  // collapses to the bare value.
  static constexpr auto describe() {
    using namespace fields;
    return record<AlignedU32>("AlignedNum", field("inner", &AlignedU32::inner));
  }
};

enum class MemoryKind { Dram, Sram, Vrf };
// The names must stay in enumerator order, since the array carries no values: entry 0 is Dram and
// entry 2 is Vrf. The parameter is unnamed because only its type matters, to select this overload.
constexpr auto enum_names(MemoryKind) { return std::array{"Dram", "Sram", "Vrf"}; }

// A bare-number index: a tuple record with one member is transparent.
struct TensorIndex {
  std::uint64_t inner = 0;
  bool operator==(const TensorIndex&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<TensorIndex>("TensorIndex", field("0", &TensorIndex::inner));
  }
};

// Derived state with no JSON form of its own.
struct Cache {
  std::uint64_t hits = 0;
  bool operator==(const Cache&) const = default;
};

// One field of every shape the engines know.
struct Everything {
  bool flag = false;
  std::int8_t small = 0;
  // Holds values up to 2^64 - 1, beyond the range of signed_big, and above 2^53 a double can no
  // longer represent every integer.
  std::uint64_t big = 0;
  std::int64_t signed_big = 0;
  // A NaN here or in narrow makes the whole value unequal to itself, so it cannot be used in an
  // equality check.
  double ratio = 0;
  float narrow = 0;
  std::string name;
  MemoryKind memory = MemoryKind::Dram;
  std::optional<std::uint64_t> group;
  // Has two distinct empty-looking states: no value at all, and a present TagNone. Equality tells
  // them apart.
  std::optional<AxisTag> maybe_tag;
  std::vector<TagSize> shape;
  std::map<std::uint64_t, std::string> by_index;
  OrderedMap<std::string, std::int64_t> by_name;
  // Iterates in enumerator order, Dram, Sram, Vrf, whatever the order of insertion.
  std::map<MemoryKind, std::uint32_t> by_memory;
  // The braces zero both elements; without them, a variable declared with no initializer would
  // hold indeterminate integers.
  std::array<std::int32_t, 2> values{};
  std::pair<TensorIndex, std::pair<std::uint64_t, std::uint64_t>> nested_pair;
  Range<std::uint64_t> slices;
  std::vector<std::uint8_t> bytes;
  Cache cached;  // derived; never written
  bool operator==(const Everything&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    // A member added above must also be listed here to reach JSON; equality picks it up either
    // way. Since cached is skipped but still compared, a value with cached.hits of 3 cannot be
    // recovered in full from its JSON text.
    return record<Everything>(
        "Everything", field("flag", &Everything::flag), field("small", &Everything::small),
        field("big", &Everything::big), field("signed_big", &Everything::signed_big),
        field("ratio", &Everything::ratio), field("narrow", &Everything::narrow),
        field("name", &Everything::name), field("memory", &Everything::memory),
        field("group", &Everything::group), field("maybe_tag", &Everything::maybe_tag),
        field("shape", &Everything::shape), field("by_index", &Everything::by_index),
        field("by_name", &Everything::by_name), field("by_memory", &Everything::by_memory),
        field("values", &Everything::values), field("nested_pair", &Everything::nested_pair),
        field("slices", &Everything::slices), field("bytes", &Everything::bytes),
        field("cached", &Everything::cached).skip_json());
  }
};

}  // namespace npu::base::json_test
