#pragma once
// The modes of the dot-product engine: how it contracts the in-slice axes of the filter (head)
// and the innermost axes of the input tail (tail), the layout in which accumulated results leave
// it, and the carried rounding mode of fixed-point shifts. The operator record's tensor-unit
// contraction keeps an AccMajorMode too (boxed, declared in ir/ops/payloads.h).

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"

namespace npu::tu {

// Layout of the accumulated output.
enum class AccMajorMode { RowMajor, ColMajor };
constexpr auto enum_names(AccMajorMode) { return std::array{"RowMajor", "ColMajor"}; }

// Rounding of the fixed-point shift; carried, not interpreted here.
enum class FxpShiftRoundingMode { AwayFromZero, ToNearestEven, KeepSticky };
constexpr auto enum_names(FxpShiftRoundingMode) {
  return std::array{"AwayFromZero", "ToNearestEven", "KeepSticky"};
}

// The name as a string, or an object whose key is the name.
base::Result<AccMajorMode, base::FromValueError> acc_major_mode_from_value(
    const base::JsonValue &value);
base::Result<FxpShiftRoundingMode, base::FromValueError> fxp_shift_rounding_mode_from_value(
    const base::JsonValue &value);

namespace dpe_contraction {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// `axes`: positions in the filter's in-slice axes.
struct ContractionByAdd {
  std::vector<std::uint64_t> axes;
  bool operator==(const ContractionByAdd&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ContractionByAdd>("ContractionByAdd", field("axes", &ContractionByAdd::axes));
  }
};
struct ContractionByMax {
  std::vector<std::uint64_t> axes;
  bool operator==(const ContractionByMax&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ContractionByMax>("ContractionByMax", field("axes", &ContractionByMax::axes));
  }
};
}  // namespace dpe_contraction

// Contraction over chosen in-slice axes of the filter shape.
struct DpeContractionMode {
  std::variant<dpe_contraction::None, dpe_contraction::ContractionByAdd,
               dpe_contraction::ContractionByMax>
      value;

  // The contracted positions; empty for None.
  const std::vector<std::uint64_t>* axes() const;

  bool operator==(const DpeContractionMode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<DpeContractionMode>(field("value", &DpeContractionMode::value));
  }
};
NPU_DECLARE_FORMS(DpeContractionMode)

namespace dpe_tail_contraction {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// `num_axes`: how many innermost tail axes are contracted.
struct ContractionByAdd {
  std::uint64_t num_axes = 0;
  bool operator==(const ContractionByAdd&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ContractionByAdd>("ContractionByAdd",
                                    field("num_axes", &ContractionByAdd::num_axes));
  }
};
struct ContractionByMax {
  std::uint64_t num_axes = 0;
  bool operator==(const ContractionByMax&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ContractionByMax>("ContractionByMax",
                                    field("num_axes", &ContractionByMax::num_axes));
  }
};
}  // namespace dpe_tail_contraction

// Contraction over the innermost tail axes of the input.
struct DpeTailContractionMode {
  std::variant<dpe_tail_contraction::None, dpe_tail_contraction::ContractionByAdd,
               dpe_tail_contraction::ContractionByMax>
      value;

  // The number of contracted tail axes; 0 for None.
  std::uint64_t num_axes() const;

  bool operator==(const DpeTailContractionMode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<DpeTailContractionMode>(field("value", &DpeTailContractionMode::value));
  }
};
NPU_DECLARE_FORMS(DpeTailContractionMode)

}  // namespace npu::tu
