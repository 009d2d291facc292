#include "config/compiler_error.h"

#include <fmt/format.h>

namespace npu::config {
namespace compiler_error {
namespace {

std::string text(const WithDetail& e) { return e.message + "\n" + e.detail; }
std::string text(const InvalidInput& e) { return e.message; }
std::string text(const Unsupported& e) { return e.message; }
std::string text(const Internal& e) { return e.message; }
std::string text(const ValidityCheck& e) { return e.message; }
std::string text(const Scheduling& e) { return e.message; }
std::string text(const Other& e) { return e.message; }
std::string text(const UnknownNpuId& e) {
  return fmt::format("unknown NPU ID: '{}'. Use either dunmark or dunmark-2pe", e.name);
}
std::string shortage(std::string_view resource, std::uint64_t required, std::uint64_t available) {
  return fmt::format("insufficient {} (required: {} bytes, available: {} bytes)", resource,
                     required, available);
}
std::string text(const InsufficientDram& e) { return shortage("DRAM", e.required, e.available); }
std::string text(const InsufficientSram& e) { return shortage("SRAM", e.required, e.available); }
std::string text(const InsufficientInstructionMemory& e) {
  return shortage("instruction memory", e.required, e.available);
}
std::string text(const InsufficientVrf& e) { return shortage("VRF", e.required, e.available); }
std::string text(const InsufficientTrf& e) { return shortage("TRF", e.required, e.available); }
std::string text(const WithHint& e) {
  return e.hint ? e.message + "\nhint: " + *e.hint : e.message;
}

}  // namespace
}  // namespace compiler_error

std::string CompilerError::to_string() const {
  return std::visit([](const auto& e) { return compiler_error::text(e); }, inner);
}

}  // namespace npu::config
