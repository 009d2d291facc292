#pragma once
// Plain printed form of a floating-point number: shortest round-trip digits of the double value,
// positional, no fraction when integral ("1", "0.0000001", "-0"), "NaN", "inf", "-inf".

#include <string>

namespace npu::alu {

std::string plain_float_text(double value);

}  // namespace npu::alu
