#include "driver/target_ir.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {

TargetIr parse_target_ir(const std::string& text) {
  namespace py = pybind11;
  const std::string lowered = py::str(text).attr("lower")().cast<std::string>();
  for (std::size_t i = 0; i < kTargetIrNames.size(); ++i) {
    if (lowered == kTargetIrNames[i]) return static_cast<TargetIr>(i);
  }
  throw pyutil::ArgumentError(fmt::format(messages::kInvalidTargetIr, lowered));
}

}  // namespace npu::driver
