#pragma once
// Insertion-ordered hash set: iteration, printing and comparison follow insertion order, and
// inserting a present value keeps its first position.

#include <tsl/ordered_set.h>

namespace npu::base {

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
using OrderedSet = tsl::ordered_set<T, Hash, Eq>;

}  // namespace npu::base
