#pragma once
// IndexedMap: an ordered map of unsigned 64-bit keys to unsigned 64-bit values, the page map of
// an LIR tensor and the payload of a page-table update. Not the tensor map's IndexedMap
// (ir_common/tensor/map.h), which maps tensor indices to tensors: only the printed name is shared.
//
// Debug form IndexedMap({2: 5, 10: 20}); JSON form {"2":5,"10":20}, keys as decimal text in
// ascending order. The reader takes keys in any order (the later of a repeated key wins);
// anything but an object is InvalidValue "map", a key that is no unsigned decimal text
// InvalidValue "key", and the first failing entry is the error.

#include <cstdint>
#include <map>

#include "base/describe.h"
#include "base/forms.h"

namespace npu::container {

struct IndexedMap {
  std::map<std::uint64_t, std::uint64_t> map;

  bool operator==(const IndexedMap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<IndexedMap>("IndexedMap", field("0", &IndexedMap::map));
  }
};

// Forms compiled once (indexed_map.cc).
NPU_DECLARE_FORMS(IndexedMap)

}  // namespace npu::container
