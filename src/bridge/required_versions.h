#pragma once
// The versions of the companion components that belong to each runtime release line, the entry
// that this build's release version selects, and the check that accepts or refuses the external
// compiler by that entry's toolchain range before a compile.

#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/bridge_error.h"
#include "bridge/protocol.h"
#include "bridge/semver.h"

namespace npu::bridge {

struct RequiredVersions {
  VersionRange rt;         // selects the entry
  VersionRange firmware;   // carried, not consulted
  VersionRange driver;     // carried, not consulted
  VersionRange toolchain;  // the external compiler

  // Parses the four ranges in field order; a range that does not parse stops with its field's
  // message ("invalid TOOLCHAIN version: <reason>").
  static RequiredVersions make(std::string_view rt, std::string_view firmware,
                               std::string_view driver, std::string_view toolchain);
};

// Every release line's entry in table order; built on first use, once per process, even when
// several threads reach it together.
const std::vector<RequiredVersions>& required_versions_table();

// How many times the table was built in this process (0 or 1): lets tests see that racing first
// uses built it once.
int required_versions_table_builds();

// The entry whose rt range holds the release version; stops when that version does not parse or
// no entry holds it.
const RequiredVersions& required_versions();

// The same selection for any release version text (required_versions uses this build's).
const RequiredVersions& required_versions_for(std::string_view release_version);

// Accepts the compiler when its version lies in `required.toolchain`. A version text that does
// not parse is InvalidVersion with the parser's reason; one outside the range is Incompatible.
base::Result<void, BridgeError> check_compiler_version(
    const protocol::GetVersionResponse& response, const RequiredVersions& required);

}  // namespace npu::bridge
