#pragma once
// The FX reader's refusals of an output node's value ({} marks a value, formatted with fmt): the
// returned element that no DFG output binds to, raised as RuntimeError.

#include <string_view>

namespace npu::fx::messages {

// The element's position in the returned tuple or list, "tuple" or "list", its repr.
inline constexpr std::string_view kNestedOutput =
    "output {0} of the model is a nested {1}, {2}: a nested {1} output does not bind to the DFG's "
    "outputs; return its tensors in one flat tuple";
// The element's position, its repr and its type's name.
inline constexpr std::string_view kValueOutput =
    "output {} of the model is {}, a value of type {}: only a tensor, or a tuple or list of "
    "tensors, binds to the DFG's outputs";

}  // namespace npu::fx::messages
