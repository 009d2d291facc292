#pragma once
// The hardware codes of the element-type conversions a fetch unit performs,
// and which element types share one storage format (and so need none). The
// fetch sequencer's own choice of code is FetchSequencer::type_conversion.

#include <cstdint>

#include "base/result.h"
#include "ir_common/types/element_type.h"

namespace npu::tu {

// The same variant, or a raw and a quantised kind of one storage format
// (RawInt4/Int4, RawInt8/Int8, RawUint8/Uint8, RawInt32/Int32) in either
// order. Quantisation parameters are not compared.
bool same_storage_type(const ir_common::ElementType &a, const ir_common::ElementType &b);

// 0 for types of the same storage format, else the code of the conversion from
// `from` to `to`; "unsupported fetch type conversion {from}, {to}" when the
// fetch unit has none.
base::Result<std::uint8_t> fetch_type_conversion_code(const ir_common::ElementType &from,
                                                      const ir_common::ElementType &to);

}  // namespace npu::tu
