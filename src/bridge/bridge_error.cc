/*
 * Sorts raw failures into BridgeError variants and gives each its display text. The factories
 * translate io errors and the compiler's wire values, while to_string() visits `value` with one
 * overload per variant, so a new variant without a text does not compile. `cause` stays out of
 * that text.
 */
#include "bridge/bridge_error.h"

#include <fmt/format.h>

#include "bridge/messages.h"

namespace npu::bridge {

BridgeError BridgeError::from_io(IoError error) {
  if (error.is_not_found()) return BridgeError{NotFound{}};
  return BridgeError{Io{std::move(error)}};
}

BridgeError BridgeError::from_compile_error(protocol::CompileErrorValue error) {
  return BridgeError{
      Compile{compile_error_kind_from_wire(error.value).value_or(CompileErrorKind::Other)}};
}

namespace {
struct BridgeErrorText {
  std::string operator()(const BridgeError::NotFound&) const {
    return std::string(messages::kNotFound);
  }
  std::string operator()(const BridgeError::Compile& e) const {
    return std::string(compile_error_kind_text(e.kind));
  }
  std::string operator()(const BridgeError::NonUtf8Config&) const {
    return std::string(messages::kNonUtf8Config);
  }
  std::string operator()(const BridgeError::Io& e) const { return e.error.to_string(); }
  std::string operator()(const BridgeError::Yaml& e) const {
    // fmt::runtime skips the compile-time format check, so a placeholder in the message without a
    // matching argument throws only when the text is built. Braces inside e.message are printed as
    // they stand.
    return fmt::format(fmt::runtime(messages::kYaml), e.message);
  }
  std::string operator()(const BridgeError::Decode&) const {
    return std::string(messages::kUndecodable);
  }
  std::string operator()(const BridgeError::Incompatible& e) const {
    return fmt::format(fmt::runtime(messages::kIncompatible), e.required, e.found);
  }
  std::string operator()(const BridgeError::InvalidResponse&) const {
    return std::string(messages::kUndecodable);
  }
  std::string operator()(const BridgeError::InvalidVersion& e) const {
    return fmt::format(fmt::runtime(messages::kInvalidVersion), e.reason);
  }
  std::string operator()(const BridgeError::UnsupportedTarget& e) const {
    return fmt::format(fmt::runtime(messages::kUnsupportedTarget), ir_kind_name(e.target));
  }
  // Shows the report's message alone, although equality compares the whole chain.
  std::string operator()(const BridgeError::Interrupted& e) const { return e.report.message(); }
};
}  // namespace

std::string BridgeError::to_string() const { return std::visit(BridgeErrorText{}, value); }

}  // namespace npu::bridge
