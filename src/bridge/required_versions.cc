/*
 * Turns a fixed table of range texts into parsed entries and picks one by version. The first
 * lookup builds the table through a once cell, and later lookups scan the same entries, so the
 * references handed out point into that one static table. Bad table text or a bad release version
 * stops the process, while a bad compiler version comes back as an error value.
 */
#include "bridge/required_versions.h"

#include <atomic>

#include "base/bounded_text.h"
#include "base/once_cell.h"
#include "base/panic.h"
#include "bridge/messages.h"
#include "build_info/version_info.h"

namespace npu::bridge {
namespace {

// rt, firmware, driver, toolchain; the toolchain range of each line is its rt range.
#define NPU_REQUIRED_VERSIONS(X)                                                             \
  X(">=0.10.0-dev, <0.11.0", ">=1.3.0, <1.8.0", ">=1.5.0, <1.10.0", ">=0.10.0-dev, <0.11.0") \
  X(">=0.11.0-dev, <0.12.0", ">=1.3.0, <1.8.0", ">=1.5.0, <1.10.0", ">=0.11.0-dev, <0.12.0") \
  X(">=2024.2.0-dev, <2024.3.0", ">=1.3.0, <1.8.0", ">=1.5.0, <1.10.0",                      \
    ">=2024.2.0-dev, <2024.3.0")

std::atomic<int> required_versions_builds{0};

// The dereference relies on the panic above it not returning: past that line the range has parsed.
VersionRange required_range_or_stop(std::string_view text, std::string_view field_message) {
  auto range = parse_version_range(text);
  if (range.is_error()) base::panic(std::string(field_message) + ": " + range.error());
  return std::move(*range);
}

}  // namespace

RequiredVersions RequiredVersions::make(std::string_view rt, std::string_view firmware,
                                        std::string_view driver, std::string_view toolchain) {
  // Braced initialisation evaluates left to right, so with several bad ranges the message names
  // the first in field order.
  return RequiredVersions{required_range_or_stop(rt, messages::kInvalidRtRange),
                          required_range_or_stop(firmware, messages::kInvalidFirmwareRange),
                          required_range_or_stop(driver, messages::kInvalidDriverRange),
                          required_range_or_stop(toolchain, messages::kInvalidToolchainRange)};
}

const std::vector<RequiredVersions>& required_versions_table() {
  static base::FailingOnceCell<std::vector<RequiredVersions>> table;
  return *table.get_or_init([]() -> base::Result<std::vector<RequiredVersions>> {
    // Counted inside the builder, so the number reflects runs of the build and not calls to the
    // accessor.
    required_versions_builds.fetch_add(1);
    std::vector<RequiredVersions> entries;
#define NPU_REQUIRED_VERSIONS_ENTRY(rt, firmware, driver, toolchain) \
  entries.push_back(RequiredVersions::make(rt, firmware, driver, toolchain));
    NPU_REQUIRED_VERSIONS(NPU_REQUIRED_VERSIONS_ENTRY)
#undef NPU_REQUIRED_VERSIONS_ENTRY
    return entries;
  });
}

int required_versions_table_builds() { return required_versions_builds.load(); }

const RequiredVersions& required_versions_for(std::string_view release_version) {
  auto version = parse_version(release_version);
  if (version.is_error()) {
    base::panic("invalid version '" + std::string(release_version) + "': " + version.error());
  }
  // The first match in table order wins. 0.11.0-dev sorts below 0.11.0, yet the first row refuses
  // it because neither of its comparators names 0.11.0 with a pre-release; the second row's
  // >=0.11.0-dev does.
  for (const RequiredVersions& entry : required_versions_table()) {
    if (entry.rt.matches(*version)) return entry;
  }
  base::panic(std::string(messages::kNoRequiredVersions));
}

const RequiredVersions& required_versions() {
  return required_versions_for(build_info::kVersion);
}

base::Result<void, BridgeError> check_compiler_version(
    const protocol::GetVersionResponse& response, const RequiredVersions& required) {
  auto version = parse_version(response.version);
  if (version.is_error()) return BridgeError{BridgeError::InvalidVersion{version.error()}};
  if (required.toolchain.matches(*version)) return {};
  // This build's identity comes first, the compiler's second. The compiler's texts have passed no
  // length check here, so they are bounded before they enter the error.
  return BridgeError{BridgeError::Incompatible{
      std::string(build_info::kIrVersion) + "#" + build_info::kIrGitShortHash,
      base::bounded_text(response.version) + "#" + base::bounded_text(response.git_revision)}};
}

#undef NPU_REQUIRED_VERSIONS

}  // namespace npu::bridge
