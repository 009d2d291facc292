#include "config/architecture.h"

#include <fmt/format.h>

#include "base/panic.h"

namespace npu::config {

Architecture architecture_of(std::uint32_t architecture_id) {
  switch (architecture_id) {
    case 1:
      return Architecture::Corvane;
    case 3:
      return Architecture::CorvaneS;
    case 0:
    case 2:
    case 1000:
      base::panic("not implemented: dunmark is deprecated");
    default:
      base::panic(fmt::format("invalid architecture id: {}", architecture_id));
  }
}

}  // namespace npu::config
