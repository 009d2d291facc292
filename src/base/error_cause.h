#pragma once
// A cause put beneath a refusal whose own text is fixed: the refusal stays the message a caller
// reads first, and the line below it says what to change.

#include <string>

#include "base/error.h"

namespace npu::base {

// `report` with `cause` directly beneath its outermost message; its other causes and its
// location stay, and so does a foreign exception beneath them. A report of one message becomes
// that message over `cause`, as text: the boundary re-raises a foreign exception only bare.
ErrorReport with_cause(const ErrorReport& report, std::string cause);

}  // namespace npu::base
