#pragma once
// Errors of the utility layer that the tensor-unit model reports, placed into error reports
// through their printed form (to_string).

#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"

namespace npu::config {

namespace util_error {

struct OutOfRange {
  std::string value;
  bool operator==(const OutOfRange&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<OutOfRange>("OutOfRange", field("value", &OutOfRange::value));
  }
};
struct ApplyError {
  bool operator==(const ApplyError&) const = default;
  static constexpr auto describe() { return npu::base::fields::unit_record<ApplyError>("ApplyError"); }
};
struct AlignmentError {
  std::uint64_t required = 0;
  bool operator==(const AlignmentError&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<AlignmentError>("AlignmentError", field("required", &AlignmentError::required));
  }
};
// A failed integer conversion.
struct TryFromError {
  bool operator==(const TryFromError&) const = default;
  static constexpr auto describe() {
    return npu::base::fields::unit_record<TryFromError>("TryFromError");
  }
};

}  // namespace util_error

struct UtilError {
  std::variant<util_error::OutOfRange, util_error::ApplyError, util_error::AlignmentError,
               util_error::TryFromError>
      inner;

  bool operator==(const UtilError&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return transparent(field("inner", &UtilError::inner));
  }

  // "<value> is out of range.", "interal application failed.", "<n> alignment is required.",
  // "TryFromError".
  std::string to_string() const;
};

}  // namespace npu::config
