#pragma once
// How the operands of a tensor-unit contraction are cut into register-file segments: per segment,
// which slices of which axes both register files (trf, vrf) hold and which only one of them
// holds. The contraction operator carries the description (its `segment_info`); nothing here
// interprets it, it is read, printed and written back.
//
// Printed forms: an AxisSegment prints "AxisSegment(<axis>[offset..end], rpad=n)" and a
// RegisterFileSegment lists its three slices lists; both serve as their debug forms.
// EinsumSegmentInfo keeps the derived debug form.

#include <cstdint>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"

namespace npu::tu {

// The slice [offset, offset + size) of one axis, then `rpad` positions of padding.
struct AxisSegment {
  ir_common::MultiShapeAxis axis;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t rpad = 0;

  static base::Result<AxisSegment, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const AxisSegment&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AxisSegment>(
        "AxisSegment", field("axis", &AxisSegment::axis), field("offset", &AxisSegment::offset),
        field("size", &AxisSegment::size), field("rpad", &AxisSegment::rpad));
  }
};

struct RegisterFileSegment {
  std::vector<AxisSegment> common_segment_info;  // held by both register files
  std::vector<AxisSegment> trf_only_info;
  std::vector<AxisSegment> vrf_only_info;
  bool replace_trf = false;

  static base::Result<RegisterFileSegment, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const RegisterFileSegment&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<RegisterFileSegment>(
        "RegisterFileSegment",
        field("common_segment_info", &RegisterFileSegment::common_segment_info),
        field("trf_only_info", &RegisterFileSegment::trf_only_info),
        field("vrf_only_info", &RegisterFileSegment::vrf_only_info),
        field("replace_trf", &RegisterFileSegment::replace_trf));
  }
};

struct EinsumSegmentInfo {
  bool separate_vector_ops = false;
  std::vector<RegisterFileSegment> segments;

  static base::Result<EinsumSegmentInfo, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const EinsumSegmentInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<EinsumSegmentInfo>(
        "EinsumSegmentInfo", field("separate_vector_ops", &EinsumSegmentInfo::separate_vector_ops),
        field("segments", &EinsumSegmentInfo::segments));
  }
};

void display(std::string& out, const AxisSegment& segment);
void display(std::string& out, const RegisterFileSegment& segment);

// The two segment records print their text forms as debug forms; JSON follows the fields.
void debug_fmt(base::DebugFormatter& f, const AxisSegment& value);
void write_json(base::JsonWriter& w, const AxisSegment& value);
base::Result<AxisSegment, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<AxisSegment>);
void debug_fmt(base::DebugFormatter& f, const RegisterFileSegment& value);
void write_json(base::JsonWriter& w, const RegisterFileSegment& value);
base::Result<RegisterFileSegment, base::FromValueError> read_json(const base::JsonValue& value,
                                                                  base::Tag<RegisterFileSegment>);
NPU_DECLARE_FORMS(EinsumSegmentInfo)

}  // namespace npu::tu
