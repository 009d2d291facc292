#pragma once
// The attributes whose floats the JSON form cannot store: a NaN or an infinity is written as
// null, which no reader accepts, so an operator holding one could never be read back.

#include <optional>
#include <string_view>

#include "aten/aten.h"

namespace npu::aten {

struct NonFiniteAttribute {
  std::string_view attribute;  // the field's name
  double value;
};

// The first attribute, in field order, holding a float that is not finite: a float field, a
// Float scalar, or an element of a float list, present or optional.
std::optional<NonFiniteAttribute> first_non_finite_attribute(const Aten& aten);

}  // namespace npu::aten
