#pragma once
// How the DFG text names an operator's call and what it shows of the operator's attributes. The
// call names double as the stub class names that keep a linter quiet about the text.

#include <optional>
#include <string>

#include "ir/ops/operator.h"

namespace npu::ir {

// "Aten_" and the aten variant ("Aten_Relu"); "Primitive_" and the words of the first line of
// the primitive's display form joined by "_" ("Primitive_Reduce_with_Add"); the kind's name for
// every other kind.
std::string operator_call_name(const Operator& op);
// The attributes the detailed text shows above the call: an aten operator's or a command's
// multi-line debug form under "inner:", a contraction's table under "inner:", and for every
// other kind the lines of its display form after the first; nothing when that is empty.
std::optional<std::string> operator_details(const Operator& op);

}  // namespace npu::ir
