/*
 * Parses version and range texts into values and decides whether a version lies in a range.
 * Parsing cuts the text at its separators and checks each piece, returning the first failure as a
 * reason text. Matching rests on one precedence order: each comparator asks it for an ordering,
 * and the range then adds its own rule for pre-releases.
 */
#include "bridge/semver.h"

#include <algorithm>

#include "base/bounded_text.h"

namespace npu::bridge {
namespace {

// A part of the text a reason quotes; the text comes from outside and may be of any length.
std::string semver_quoted(std::string_view part) { return "'" + base::bounded_text(part) + "'"; }

// Plain ASCII comparison: it does not depend on the locale and, unlike std::isdigit, is defined
// for negative char values.
bool semver_is_digit(char c) { return c >= '0' && c <= '9'; }
bool semver_is_ident_char(char c) {
  return semver_is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A decimal number without leading zeros that fits 64 bits; `what` names it in reasons.
base::Result<std::uint64_t, std::string> semver_number(std::string_view digits,
                                                       std::string_view what) {
  if (digits.empty()) return "empty " + std::string(what);
  if (!std::all_of(digits.begin(), digits.end(), semver_is_digit)) {
    return "unexpected character in " + std::string(what) + " " + semver_quoted(digits);
  }
  // A lone "0" is a valid number; "01" is not.
  if (digits.size() > 1 && digits[0] == '0') {
    return "leading zero in " + std::string(what) + " " + semver_quoted(digits);
  }
  std::uint64_t value = 0;
  for (char c : digits) {
    std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, since unsigned overflow would wrap silently. With
    // 1844674407370955161 read so far, a next digit 5 gives exactly UINT64_MAX and passes, while
    // for 6 the limit drops to 1844674407370955160 and the number is refused.
    if (value > (UINT64_MAX - digit) / 10) {
      return std::string(what) + " " + semver_quoted(digits) + " is too large";
    }
    value = value * 10 + digit;
  }
  return value;
}

// Keeps empty parts, so callers can refuse them: "1..2" gives "1", "" and "2", and an empty text
// gives one empty part, never an empty list. The parts are views into `text` and must not outlive
// it.
std::vector<std::string_view> semver_split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string_view semver_trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

base::Result<std::vector<PreReleaseId>, std::string> semver_pre_release(std::string_view text) {
  std::vector<PreReleaseId> ids;
  for (std::string_view part : semver_split(text, '.')) {
    if (part.empty()) return std::string("empty identifier in pre-release");
    if (!std::all_of(part.begin(), part.end(), semver_is_ident_char)) {
      return "unexpected character in pre-release identifier " + semver_quoted(part);
    }
    // Digits alone make an identifier numeric, which brings in the leading-zero and 64-bit rules:
    // "rc.01" is refused, while "0a" is alphanumeric and accepted.
    if (std::all_of(part.begin(), part.end(), semver_is_digit)) {
      auto number = semver_number(part, "pre-release identifier");
      if (number.is_error()) return number.error();
      ids.push_back(PreReleaseId{true, *number, std::string(part)});
    } else {
      ids.push_back(PreReleaseId{false, 0, std::string(part)});
    }
  }
  return ids;
}

std::strong_ordering semver_compare_ids(const PreReleaseId& a, const PreReleaseId& b) {
  if (a.numeric && b.numeric) return a.number <=> b.number;
  // Numeric identifiers sort first whatever their value, so 1.0.0-99 precedes 1.0.0-a.
  if (a.numeric != b.numeric) return a.numeric ? std::strong_ordering::less
                                                : std::strong_ordering::greater;
  // Compared character by character, not by the number inside: "rc10" precedes "rc9", whereas
  // "rc.9" precedes "rc.10".
  return a.text.compare(b.text) <=> 0;
}

}  // namespace

base::Result<Version, std::string> parse_version(std::string_view text) {
  if (text.empty()) return std::string("empty version text");
  Version version;
  std::string_view rest = text;
  // Build metadata is cut off first because it may itself contain '-': in "1.2.3+a-b" the dash
  // must not start a pre-release. A second '+' stays in the build part and is refused there as an
  // unexpected character.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    std::string_view build = rest.substr(plus + 1);
    for (std::string_view part : semver_split(build, '.')) {
      if (part.empty()) return std::string("empty identifier in build metadata");
      if (!std::all_of(part.begin(), part.end(), semver_is_ident_char)) {
        return "unexpected character in build metadata " + semver_quoted(part);
      }
    }
    version.build = std::string(build);
    rest = rest.substr(0, plus);
  }
  // The first dash separates the pre-release and later ones belong to its identifiers:
  // "1.0.0-rc-1" has the single identifier "rc-1". A trailing dash, as in "1.0.0-", leaves one
  // empty identifier and is refused.
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    auto pre = semver_pre_release(rest.substr(dash + 1));
    if (pre.is_error()) return pre.error();
    version.pre_release = std::move(*pre);
    rest = rest.substr(0, dash);
  }
  std::vector<std::string_view> core = semver_split(rest, '.');
  // Short forms such as "1.2" are refused, in ranges too, since comparators go through this same
  // parser.
  if (core.size() != 3) {
    return "expected major.minor.patch, found " + semver_quoted(rest);
  }
  const char* names[] = {"major version number", "minor version number", "patch version number"};
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = semver_number(core[i], names[i]);
    if (number.is_error()) return number.error();
    *fields[i] = *number;
  }
  return version;
}

std::string Version::to_string() const {
  std::string text =
      std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre_release.size(); ++i) {
    text += (i == 0 ? "-" : ".") + pre_release[i].text;
  }
  if (!build.empty()) text += "+" + build;
  return text;
}

// Can return equal for versions that operator== tells apart, because only the latter compares the
// build text: 1.0.0+a and 1.0.0+b are equal here.
std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.has_pre_release() != b.has_pre_release()) {
    return a.has_pre_release() ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  // The shared identifiers decide first and only a full tie falls to the count, so 1.0.0-alpha
  // precedes 1.0.0-alpha.1, which precedes 1.0.0-beta.
  std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto c = semver_compare_ids(a.pre_release[i], b.pre_release[i]); c != 0) return c;
  }
  return a.pre_release.size() <=> b.pre_release.size();
}

bool Comparator::matches(const Version& candidate) const {
  // The candidate is the left operand; swapping the two would reverse every inequality below.
  std::strong_ordering order = compare_precedence(candidate, version);
  switch (op) {
    case VersionOp::Greater: return order > 0;
    case VersionOp::GreaterEqual: return order >= 0;
    case VersionOp::Less: return order < 0;
    case VersionOp::LessEqual: return order <= 0;
    case VersionOp::Equal: return order == 0;
  }
  return false;
}

bool VersionRange::matches(const Version& version) const {
  for (const Comparator& comparator : comparators) {
    if (!comparator.matches(version)) return false;
  }
  // Ordering alone would let 0.11.0-dev into "<0.11.0". With ">=0.10.0-dev, <0.11.0", 0.10.0-rc
  // passes because a comparator names 0.10.0 with a pre-release, but 0.10.1-rc does not, although
  // both comparators hold for it.
  if (!version.has_pre_release()) return true;
  return std::any_of(comparators.begin(), comparators.end(), [&](const Comparator& c) {
    return c.version.has_pre_release() && c.version.same_core(version);
  });
}

base::Result<VersionRange, std::string> parse_version_range(std::string_view text) {
  VersionRange range;
  for (std::string_view raw : semver_split(text, ',')) {
    std::string_view part = semver_trim(raw);
    // Refuses an empty text as well as a stray comma, so a parsed range has at least one
    // comparator. That matters because a range without any would match every release version.
    if (part.empty()) return std::string("empty comparator in version range");
    Comparator comparator;
    struct OpText {
      std::string_view text;
      VersionOp op;
    };
    // Two-character operators first, so ">=" is not read as ">".
    static constexpr OpText kOps[] = {{">=", VersionOp::GreaterEqual},
                                      {"<=", VersionOp::LessEqual},
                                      {">", VersionOp::Greater},
                                      {"<", VersionOp::Less},
                                      {"=", VersionOp::Equal}};
    // When no operator matches, `op` keeps its default Equal and the whole part is read as the
    // version. The second trim allows blanks after an operator, as in ">= 1.3.0".
    for (const OpText& op : kOps) {
      if (part.starts_with(op.text)) {
        comparator.op = op.op;
        part = semver_trim(part.substr(op.text.size()));
        break;
      }
    }
    auto version = parse_version(part);
    if (version.is_error()) return version.error();
    comparator.version = std::move(*version);
    range.comparators.push_back(std::move(comparator));
  }
  return range;
}

}  // namespace npu::bridge
