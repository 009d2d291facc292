#pragma once
// The parts of one entry of a gather or scatter DMA command's request list that belong to the
// DMA path: the processing element the transfer runs on, and the sparse-axis information of a
// sparse transfer. An entry is read from a JSON array of at least four elements: the PE index,
// the descriptor, the strided axes with their base, and this record or null.

#include <cstdint>
#include <optional>

#include "base/describe.h"
#include "base/forms.h"
#include "ir_common/axes/axis_tag.h"
#include "ir_common/shapes/kinds.h"

namespace npu::tu {

// JSON a bare unsigned number; debug form PeIndex(n).
struct PeIndex {
  std::uint64_t inner = 0;

  bool operator==(const PeIndex&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<PeIndex>("PeIndex", field("0", &PeIndex::inner));
  }
};

NPU_DECLARE_FORMS(PeIndex)

// All five keys are required, `batch_tag` as null when there is none.
struct SparseAxisInfo {
  ir_common::TagSize axis;
  std::optional<ir_common::AxisTag> batch_tag;
  std::uint64_t source_descriptor_index = 0;
  std::uint64_t destination_descriptor_index = 0;
  std::int32_t dummy_index = 0;

  static base::Result<SparseAxisInfo, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const SparseAxisInfo&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using S = SparseAxisInfo;
    return record<S>("SparseAxisInfo", field("axis", &S::axis), field("batch_tag", &S::batch_tag),
                     field("source_descriptor_index", &S::source_descriptor_index),
                     field("destination_descriptor_index", &S::destination_descriptor_index),
                     field("dummy_index", &S::dummy_index));
  }
};

NPU_DECLARE_FORMS(SparseAxisInfo)

}  // namespace npu::tu
