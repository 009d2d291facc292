#pragma once
// Sample values of the whole aten catalogue, for tests that write, store and read operators.
// Every variant appears; the attribute values are drawn from per-type lists that hold the
// values a JSON form can get wrong: negative and extreme integers, empty and absent lists,
// absent and present optionals, strings with quotes, backslashes, line breaks and other
// control characters, every Scalar, ScalarType and Device form, nested symbolic sizes and
// tensor indices above 2^63. Floats are finite (a non-finite float does not read back).

#include <vector>

#include "aten/aten.h"

namespace npu::aten {

// For each variant in declaration order: its one value when it has no attributes; otherwise as
// many values as its attribute with the longest sample list has samples, so every sample of
// every attribute appears. Sample j gives attribute i the sample (i + j) of its type's list,
// cyclically, so neighbouring attributes of one type differ.
std::vector<Aten> aten_samples();

}  // namespace npu::aten
