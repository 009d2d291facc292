#pragma once
// Semantic versions (major.minor.patch, optional "-pre.release" and "+build" metadata) with their
// precedence, and version ranges: comma-separated comparators that must all hold. The companion
// component versions and the compiler version check are written in these terms.

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace npu::bridge {

// One dot-separated identifier of a pre-release: numeric identifiers compare as numbers and
// precede alphanumeric ones.
struct PreReleaseId {
  bool numeric = false;
  std::uint64_t number = 0;
  std::string text;

  bool operator==(const PreReleaseId&) const = default;
};

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<PreReleaseId> pre_release;
  std::string build;  // kept as written; no part of precedence

  bool has_pre_release() const { return !pre_release.empty(); }
  bool same_core(const Version& other) const {
    return major == other.major && minor == other.minor && patch == other.patch;
  }
  std::string to_string() const;
  bool operator==(const Version&) const = default;
};

// The version written exactly as `text`, or the reason it is not one.
base::Result<Version, std::string> parse_version(std::string_view text);

// Precedence: build metadata ignored, a pre-release precedes its release.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

enum class VersionOp { Greater, GreaterEqual, Less, LessEqual, Equal };

struct Comparator {
  VersionOp op = VersionOp::Equal;
  Version version;

  bool matches(const Version& version) const;
};

struct VersionRange {
  std::vector<Comparator> comparators;

  // Every comparator holds, and a pre-release version is admitted only when some comparator
  // names its major.minor.patch with a pre-release of its own.
  bool matches(const Version& version) const;
};

// Comparators separated by commas, blanks around each allowed: ">=2024.2.0-dev, <2024.3.0".
// A comparator without an operator is an exact "=".
base::Result<VersionRange, std::string> parse_version_range(std::string_view text);

}  // namespace npu::bridge
