#include "driver/target_ir.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include "base/bounded_text.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {

namespace {

// A refused name is the caller's text of any length: the message shows its first characters.
constexpr std::size_t kShownTargetIr = 64;

std::string shown_target_ir(const std::string& lowered) {
  if (lowered.size() <= kShownTargetIr) return lowered;
  // End on a whole code point.
  const std::size_t end = base::character_floor(lowered, kShownTargetIr);
  return fmt::format(messages::kShownPrefix, lowered.substr(0, end), lowered.size());
}

}  // namespace

TargetIr parse_target_ir(const std::string& text) {
  namespace py = pybind11;
  const std::string lowered = py::str(text).attr("lower")().cast<std::string>();
  for (std::size_t i = 0; i < kTargetIrNames.size(); ++i) {
    if (lowered == kTargetIrNames[i]) return static_cast<TargetIr>(i);
  }
  throw pyutil::ArgumentError(fmt::format(messages::kInvalidTargetIr, shown_target_ir(lowered)));
}

}  // namespace npu::driver
