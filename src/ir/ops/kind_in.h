#pragma once
// Sets of operator kinds written as lists of kind structs, for the classification tables of the
// kinds' own .cc files.

#include <type_traits>

namespace npu::ir {

// Whether the kind struct `T` is one of `Kinds`.
template <class T, class... Kinds>
inline constexpr bool kind_in = (std::is_same_v<T, Kinds> || ...);

}  // namespace npu::ir
