#pragma once
// Insertion-ordered hash map, for operator groups, clusters and JSON objects.

#include <tsl/ordered_map.h>

namespace npu::base {

template <class K, class V, class Hash = std::hash<K>, class Eq = std::equal_to<K>>
using OrderedMap = tsl::ordered_map<K, V, Hash, Eq>;

}  // namespace npu::base
