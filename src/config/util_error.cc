#include "config/util_error.h"

#include <fmt/format.h>

namespace npu::config {
namespace util_error {
namespace {

std::string text(const OutOfRange& e) { return fmt::format("{} is out of range.", e.value); }
std::string text(const ApplyError&) { return "interal application failed."; }
std::string text(const AlignmentError& e) {
  return fmt::format("{} alignment is required.", e.required);
}
std::string text(const TryFromError&) { return "TryFromError"; }

}  // namespace
}  // namespace util_error

std::string UtilError::to_string() const {
  return std::visit([](const auto& e) { return util_error::text(e); }, inner);
}

}  // namespace npu::config
