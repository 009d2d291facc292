#pragma once
// How a fetch sequencer pads the last axis of its slices: one padding for every
// slice or one per slice, each with its pad value, valid-count axis and left
// and right padding. Read, kept and written back.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "ir_common/axes/axis_tag.h"

namespace npu::tu {

namespace left_padding {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct PadAllValidAxis {
  std::uint64_t pad_count = 0;
  bool operator==(const PadAllValidAxis &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PadAllValidAxis>("PadAllValidAxis",
                                   field("pad_count", &PadAllValidAxis::pad_count));
  }
};
struct PadFirstValidAxis {
  std::uint64_t pad_count = 0;
  bool operator==(const PadFirstValidAxis &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PadFirstValidAxis>("PadFirstValidAxis",
                                     field("pad_count", &PadFirstValidAxis::pad_count));
  }
};
}  // namespace left_padding

// Padding before the valid elements.
struct LeftPadding {
  std::variant<left_padding::None, left_padding::PadAllValidAxis, left_padding::PadFirstValidAxis>
      value;
  bool operator==(const LeftPadding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<LeftPadding>(field("value", &LeftPadding::value));
  }
};

namespace right_padding {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct FixedValidCount {
  std::vector<std::uint64_t> valid_counts;
  bool operator==(const FixedValidCount &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FixedValidCount>("FixedValidCount",
                                   field("valid_counts", &FixedValidCount::valid_counts));
  }
};
struct ValidCountPerAxis {
  std::vector<std::uint64_t> valid_counts;
  bool operator==(const ValidCountPerAxis &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ValidCountPerAxis>("ValidCountPerAxis",
                                     field("valid_counts", &ValidCountPerAxis::valid_counts));
  }
};
}  // namespace right_padding

// Padding after the valid elements, given as valid counts.
struct RightPadding {
  std::variant<right_padding::None, right_padding::FixedValidCount,
               right_padding::ValidCountPerAxis>
      value;
  bool operator==(const RightPadding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<RightPadding>(field("value", &RightPadding::value));
  }
};

namespace slice_padding {
struct None {
  bool operator==(const None &) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct LastAxisPad {
  std::uint32_t pad_value = 0;
  ir_common::AxisTag last_axis;
  // Present in the stored form, null when no axis is set.
  std::optional<ir_common::AxisTag> valid_count_axis;
  LeftPadding left_padding;
  RightPadding right_padding;
  // Padding applied after the type conversion rather than before it.
  bool after_conversion = false;
  bool operator==(const LastAxisPad &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LastAxisPad>("LastAxisPad", field("pad_value", &LastAxisPad::pad_value),
                               field("last_axis", &LastAxisPad::last_axis),
                               field("valid_count_axis", &LastAxisPad::valid_count_axis),
                               field("left_padding", &LastAxisPad::left_padding),
                               field("right_padding", &LastAxisPad::right_padding),
                               field("after_conversion", &LastAxisPad::after_conversion));
  }
};
}  // namespace slice_padding

// The padding of one slice.
struct SlicePadding {
  std::variant<slice_padding::None, slice_padding::LastAxisPad> value;
  bool operator==(const SlicePadding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<SlicePadding>(field("value", &SlicePadding::value));
  }
};

namespace fetch_padding {
struct AllSlice {
  SlicePadding inner;
  bool operator==(const AllSlice &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<AllSlice>("AllSlice", field("0", &AllSlice::inner));
  }
};
// One padding per slice, in slice order.
struct PerSlice {
  std::vector<SlicePadding> inner;
  bool operator==(const PerSlice &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<PerSlice>("PerSlice", field("0", &PerSlice::inner));
  }
};
}  // namespace fetch_padding

struct FetchPadding {
  std::variant<fetch_padding::AllSlice, fetch_padding::PerSlice> value;
  bool operator==(const FetchPadding &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchPadding>(field("value", &FetchPadding::value));
  }
};
NPU_DECLARE_FORMS(SlicePadding)
NPU_DECLARE_FORMS(FetchPadding)

}  // namespace npu::tu
