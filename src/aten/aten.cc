// The special members and the equality of Aten: the copies, moves, destruction and comparison
// of the variant over all payloads, compiled once here.
#include "aten/aten.h"

namespace npu::aten {

Aten::Aten() = default;
Aten::Aten(const Aten& other) = default;
Aten::Aten(Aten&& other) noexcept = default;
Aten& Aten::operator=(const Aten& other) = default;
Aten& Aten::operator=(Aten&& other) noexcept = default;
Aten::~Aten() = default;

bool operator==(const Aten& a, const Aten& b) { return a.value == b.value; }

}  // namespace npu::aten
