// Semantic versions, ranges, the required-versions table and the compiler version check.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/panic.h"
#include "bridge/required_versions.h"
#include "build_info/version_info.h"

namespace npu::bridge {
namespace {

// Racing first uses: the table is built once and every thread sees the same entry.
TEST(RequiredVersionsTest, ThreadsReachingTheTableFirstBuildItOnce) {
  // All eight slots exist before a thread starts, so each thread writes only its own element and
  // the vector never reallocates under them. No lock is needed for that reason.
  std::vector<const RequiredVersions*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // The index is captured by value because the loop changes it while earlier threads may still
    // be running.
    threads.emplace_back([&seen, i] { seen[i] = &required_versions(); });
  }
  // Joining makes the threads' writes visible here, so the slots may be read only after this loop.
  for (auto& thread : threads) thread.join();
  for (const RequiredVersions* entry : seen) EXPECT_EQ(entry, seen[0]);
  // The count covers the whole process, so it stays 1 even if another test in the same binary used
  // the table first.
  EXPECT_EQ(required_versions_table_builds(), 1);
}

// These numbers are pinned to the release: a new version or a new table entry fails here until the
// expectations move along with it.
TEST(RequiredVersionsTest, ReleaseVersionSelectsTheThirdEntry) {
  EXPECT_STREQ(build_info::kVersion, "2024.2.0");
  EXPECT_STREQ(build_info::kIrVersion, "2024.2.0");
  const auto& table = required_versions_table();
  ASSERT_EQ(table.size(), 3u);
  // Addresses are compared, so the lookup has to return a reference into the table itself and not
  // an equal copy.
  EXPECT_EQ(&required_versions(), &table[2]);
  // Comparators keep the order in which the range was written: the lower bound at 0, the upper
  // bound at 1.
  EXPECT_EQ(table[2].toolchain.comparators[0].version, parse_version("2024.2.0-dev").value());
  EXPECT_EQ(table[2].toolchain.comparators[1].version, parse_version("2024.3.0").value());
  // The first two lines are selected only by their own releases; none holds 2025.
  EXPECT_EQ(&required_versions_for("0.10.3"), &table[0]);
  EXPECT_EQ(&required_versions_for("0.11.0-dev"), &table[1]);
  // ADD_FAILURE is reached only if the call returns. It records the failure and goes on, so the
  // checks below still run.
  try {
    required_versions_for("2025.1.0");
    ADD_FAILURE() << "no entry holds 2025.1.0";
  } catch (const base::Panic& panic) {
    EXPECT_STREQ(panic.what(), "No required versions found");
  }
  try {
    required_versions_for("v2024.2.0");
    ADD_FAILURE() << "not a version";
  } catch (const base::Panic& panic) {
    // Calling rfind with position 0 tests for a prefix: it gives 0 on a match and npos otherwise.
    // The parser's reason after the prefix is left open.
    EXPECT_EQ(std::string(panic.what()).rfind("invalid version 'v2024.2.0': ", 0), 0u)
        << panic.what();
  }
}

// Each row spoils one field and keeps the other three valid, so the prefix must name exactly that
// field. Partial versions such as <2 and >=1.3, an empty range and a trailing comma are all
// refused.
TEST(RequiredVersionsTest, ARangeThatDoesNotParseStopsWithItsField) {
  struct Row {
    const char* rt;
    const char* firmware;
    const char* driver;
    const char* toolchain;
    const char* message;
  } rows[] = {
      {"<2", ">=1.3.0", ">=1.5.0", ">=0.1.0", "invalid RT version: "},
      {">=0.1.0", ">=1.3", ">=1.5.0", ">=0.1.0", "invalid FIRMWARE version: "},
      {">=0.1.0", ">=1.3.0", "", ">=0.1.0", "invalid DRIVER version: "},
      {">=0.1.0", ">=1.3.0", ">=1.5.0", ">=2024.2.0-dev,", "invalid TOOLCHAIN version: "},
  };
  for (const Row& row : rows) {
    try {
      RequiredVersions::make(row.rt, row.firmware, row.driver, row.toolchain);
      ADD_FAILURE() << row.message;
    } catch (const base::Panic& panic) {
      std::string text = panic.what();
      EXPECT_EQ(text.rfind(row.message, 0), 0u) << text;
      // A text longer than the prefix proves that a reason was added, without fixing its wording.
      EXPECT_GT(text.size(), std::string(row.message).size()) << "the reason follows: " << text;
    }
  }
}

// What a row expects: a value, or one of two alternatives of BridgeError. A text that is not a
// version must not be reported as merely incompatible.
enum class Outcome { Accepted, Incompatible, InvalidVersion };

// The range runs from 2024.2.0-dev inclusive to 2024.3.0 exclusive. 2024.2.0-rc.1 passes because
// rc sorts after dev and the lower bound names a pre-release of 2024.2.0. 2024.3.0-dev sorts below
// the upper bound, yet is refused because no comparator carries a pre-release of 2024.3.0.
TEST(CompilerVersionCheckTest, EntryInEffectAcceptsItsOwnLineOnly) {
  struct Row {
    const char* version;
    Outcome outcome;
  } rows[] = {
      {"2024.2.0", Outcome::Accepted},
      {"2024.2.0-dev", Outcome::Accepted},
      {"2024.2.0-rc.1", Outcome::Accepted},
      {"2024.2.7", Outcome::Accepted},
      {"2024.2.0+build.5", Outcome::Accepted},
      {"2024.2.0-alpha", Outcome::Incompatible},  // precedes the -dev lower bound
      {"2024.2.1-dev", Outcome::Incompatible},    // a pre-release no comparator names
      {"2024.3.0-dev", Outcome::Incompatible},
      {"2024.3.0", Outcome::Incompatible},
      {"0.10.4", Outcome::Incompatible},
      {"2025.1.0", Outcome::Incompatible},
      {"v2024.2.0", Outcome::InvalidVersion},
      {"2024.2", Outcome::InvalidVersion},
      {"", Outcome::InvalidVersion},
  };
  for (const Row& row : rows) {
    // The other two fields are the same for every row, so the outcome depends on the version
    // alone.
    auto result = check_compiler_version({row.version, "0123abc", "now"}, required_versions());
    switch (row.outcome) {
      case Outcome::Accepted:
        // The streamed text is evaluated only when the expectation fails, so error() is not called
        // on an accepted result.
        EXPECT_TRUE(result.has_value()) << row.version << ": " << result.error().to_string();
        break;
      case Outcome::Incompatible:
        ASSERT_TRUE(result.is_error()) << row.version;
        EXPECT_TRUE(std::holds_alternative<BridgeError::Incompatible>(result.error().value))
            << row.version << ": " << result.error().to_string();
        break;
      case Outcome::InvalidVersion:
        ASSERT_TRUE(result.is_error()) << row.version;
        // ASSERT is needed here because std::get below throws if another alternative is held.
        ASSERT_TRUE(std::holds_alternative<BridgeError::InvalidVersion>(result.error().value))
            << row.version << ": " << result.error().to_string();
        EXPECT_EQ(result.error().to_string().rfind("invalid compiler version: ", 0), 0u);
        EXPECT_GT(std::get<BridgeError::InvalidVersion>(result.error().value).reason.size(), 0u);
        break;
    }
  }
}

TEST(CompilerVersionCheckTest, RefusalNamesBothSidesWithoutTheRange) {
  auto result = check_compiler_version({"2024.3.0", "0123abc", "t"}, required_versions());
  ASSERT_TRUE(result.is_error());
  // The required side is built from the build's own hash, which differs between builds, so only
  // the version part is a literal.
  std::string required = std::string("2024.2.0#") + build_info::kIrGitShortHash;
  EXPECT_EQ(result.error(), (BridgeError{BridgeError::Incompatible{required, "2024.3.0#0123abc"}}));
  EXPECT_EQ(result.error().to_string(),
            "Incompatible Compiler: " + required + " required, but 2024.3.0#0123abc found.");
}

// The precedence chain of the versioning rules, each strictly below the next.
TEST(SemverTest, PrecedenceFollowsTheVersioningRules) {
  // Neighbours differ by one rule each: a longer identifier list ranks higher (alpha, alpha.1),
  // numbers rank below words (alpha.1, alpha.beta), and numbers compare by value, so beta.2
  // precedes beta.11 and 1.2.0 precedes 1.10.0.
  const char* chain[] = {"1.0.0-alpha",      "1.0.0-alpha.1", "1.0.0-alpha.beta",
                         "1.0.0-beta",       "1.0.0-beta.2",  "1.0.0-beta.11",
                         "1.0.0-rc.1",       "1.0.0",         "1.0.1",
                         "1.2.0",            "1.10.0",        "2.0.0"};
  // Both directions are checked, so a comparison that gives the same sign whatever the order
  // cannot pass.
  for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
    Version lower = parse_version(chain[i]).value();
    Version upper = parse_version(chain[i + 1]).value();
    EXPECT_TRUE(compare_precedence(lower, upper) < 0) << chain[i] << " < " << chain[i + 1];
    EXPECT_TRUE(compare_precedence(upper, lower) > 0) << chain[i + 1] << " > " << chain[i];
  }
  // Build metadata has no weight in precedence, but printing must keep it, as the next check
  // shows.
  EXPECT_TRUE(compare_precedence(parse_version("1.0.0+a").value(),
                                 parse_version("1.0.0+b").value()) == 0);
  EXPECT_EQ(parse_version("1.0.0-rc.1+build.5").value().to_string(), "1.0.0-rc.1+build.5");
}

TEST(SemverTest, TextsThatAreNotVersionsCarryAReason) {
  // The refusals cover leading zeros, empty identifiers, a wrong count of numbers, foreign
  // characters and overflow: 18446744073709551616 is one more than 64 bits can hold.
  for (const char* text : {"01.0.0", "1.0.00", "1.0.0-01", "1.0.0-", "1.0.0+", "1.0.0-a..b",
                           "1.0", "1.0.0.0", " 1.0.0", "1.0.0-a_b", "18446744073709551616.0.0",
                           "1.x.0", "-1.0.0"}) {
    auto result = parse_version(text);
    ASSERT_TRUE(result.is_error()) << text;
    EXPECT_FALSE(result.error().empty()) << text;
  }
  // The largest 64-bit value still parses. A lone 0 is a valid pre-release identifier, and hyphens
  // may stand inside one.
  EXPECT_EQ(parse_version("18446744073709551615.0.0-0.x-y-z").value().major, UINT64_MAX);
}

TEST(SemverTest, RangeOperatorsHoldAtTheirBounds) {
  struct Row {
    const char* range;
    const char* version;
    bool matches;
  } rows[] = {
      {">1.2.3", "1.2.3", false}, {">1.2.3", "1.2.4", true},    {">=1.2.3", "1.2.3", true},
      {"<1.2.3", "1.2.3", false}, {"<1.2.3", "1.2.2", true},    {"<=1.2.3", "1.2.3", true},
      {"=1.2.3", "1.2.3", true},  {"=1.2.3", "1.2.4", false},   {"1.2.3", "1.2.3", true},
      {">=1.0.0,<2.0.0", "1.5.0", true},                        {">=1.0.0 , <2.0.0", "2.0.0", false},
      // A pre-release needs a comparator with a pre-release of its own major.minor.patch.
      {">=1.0.0, <2.0.0", "1.5.0-rc.1", false},                 {">=1.5.0-a, <2.0.0", "1.5.0-rc.1", true},
      {"<2.0.0-beta", "2.0.0-alpha", true},
  };
  // A comma means that both comparators must hold, and spaces around it are allowed. For
  // 1.5.0-rc.1, the bound >=1.5.0-a matches since a sorts before rc, and it also names a
  // pre-release of 1.5.0, which lets the version through.
  for (const Row& row : rows) {
    VersionRange range = parse_version_range(row.range).value();
    EXPECT_EQ(range.matches(parse_version(row.version).value()), row.matches)
        << row.range << " ~ " << row.version;
  }
  // A range needs at least one comparator, something after every comma and a full three-part
  // version; there is no empty range that matches everything.
  for (const char* bad : {"", ">=1.0.0,", ">=", ">=1.0", "=>1.0.0"}) {
    EXPECT_TRUE(parse_version_range(bad).is_error()) << bad;
  }
}

}  // namespace
}  // namespace npu::bridge
