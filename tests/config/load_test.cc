/*
 * Checks how a text becomes a configuration, either as a built-in target name or as a YAML file
 * laid over corvane-s. from_npu_id() handles names only, while load() tries the text as a file
 * first and turns to the names when no file can be read. Ordinary failures come back as a result
 * whose chain runs from the outermost message to the innermost cause; an incompatible version
 * panics instead. The load() tests work inside a temporary directory, so relative names meet only
 * the files a test has written.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "base/panic.h"
#include "config/builtin_targets.h"
#include "config/load.h"
#include "temp_dir.h"

namespace npu::config {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;
using testing::TempDir;

// Comparing pointers shows that different spellings lead to the same shared entry, not to equal
// copies.
TEST(FromNpuId, LowerCasesThenMatchesWhole) {
  const Config* corvane_s = from_npu_id("corvane-s");
  ASSERT_NE(corvane_s, nullptr);
  EXPECT_EQ(from_npu_id("CORVANE-S"), corvane_s);
  EXPECT_EQ(from_npu_id("Corvane-S"), corvane_s);
  // The three bytes encode U+212A, whose lower case is a plain k. The name becomes "korvane-s",
  // which matches nothing.
  EXPECT_EQ(from_npu_id("\xE2\x84\xAA" "ORVANE-s"), nullptr);  // KELVIN SIGN is not a C
  EXPECT_EQ(from_npu_id("dun\xE2\x84\xAA" "ark"), nullptr);
  EXPECT_EQ(from_npu_id("corvane-s-4pe"), from_npu_id("CORVANE-S-4PE"));
  // The whole name has to match: spaces, line ends and file extensions are not stripped, and
  // invalid UTF-8 gives null instead of an error.
  for (const char* name : {" corvane-s", "corvane_s", "corvane-s.yaml", "", "corvane-s\n",
                           "corvan\xC3\xA9", "\xFF"})
    EXPECT_EQ(from_npu_id(name), nullptr) << name;
}

TEST(FromNpuId, KelvinSignLowerCasesToK) {
  // There is no target with a k, so build one from the rule: DUNMARK with U+212A for the K.
  EXPECT_EQ(from_npu_id("DUNMAR\xE2\x84\xAA"), from_npu_id("dunmark"));
  // Needed beside the comparison above, which would also hold if both lookups returned null.
  EXPECT_NE(from_npu_id("dunmar\xE2\x84\xAA"), nullptr);
}

// Each test runs in its own directory, since load tries the text as a relative path first.
class Load : public ::testing::Test {
 protected:
  // The working directory belongs to the whole process, so the old one has to be read before the
  // switch or it could not be restored.
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  // Runs before the members are destroyed, so the process leaves the directory while dir_ still
  // exists.
  void TearDown() override { std::filesystem::current_path(previous_); }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(Load, FileIsLaidOverCorvaneSWithItsOwnVersion) {
  dir_.write("slices.yaml", "num_slices: 128\n");
  Config c = *load("slices.yaml");
  Config expected = *from_npu_id("corvane-s");
  expected.num_slices = 128;
  expected.version = {1, 0, 0};
  expected.valid_length = 184;
  EXPECT_EQ(c, expected);
}

// The patch number 9 is accepted, as only major and minor have to agree. size_dram is not in the
// file and comes from corvane-s.
TEST_F(Load, FileValuesWinAndExtraKeysAreIgnored) {
  dir_.write("c.yaml",
             "version: [1, 0, 9]\nvalid_length: 300\narchitecture_id: 2\ntarget: corvane\n"
             "num_clusters: 2\n");
  Config c = *load((dir_.path() / "c.yaml").string());
  EXPECT_EQ(c.version, (std::array<std::uint32_t, 3>{1, 0, 9}));
  EXPECT_EQ(c.valid_length, 300u);
  EXPECT_EQ(c.architecture_id, 2u);  // not validated here
  EXPECT_EQ(c.num_clusters, 2u);
  EXPECT_EQ(c.size_dram, 17112760320u);
}

// A target taken by name keeps its own version, here 1.0.4, where a file without one would get
// 1.0.0.
TEST_F(Load, TargetNameWhenNoSuchFile) {
  Config c = *load("corvane-8pe");
  EXPECT_EQ(c.version, (std::array<std::uint32_t, 3>{1, 0, 4}));
  EXPECT_EQ(c.num_clusters, 2u);
  EXPECT_EQ(*load("DUNMARK-2PE"), *from_npu_id("dunmark-2pe"));
}

TEST_F(Load, ReadableFileShadowsTargetName) {
  dir_.write("corvane-8pe", "num_pe: 4\n");
  Config c = *load("corvane-8pe");
  EXPECT_EQ(c.num_pe, 4u);
  // corvane-8pe has two clusters, so the value 1 proves that the file was laid over corvane-s and
  // not over the target whose name it bears.
  EXPECT_EQ(c.num_clusters, 1u);
  EXPECT_EQ(c.version, (std::array<std::uint32_t, 3>{1, 0, 0}));
}

// Once a file can be read, an error in it is final. Falling back to the target would hide the
// mistake, so the outermost message says why the target was not used.
TEST_F(Load, BrokenFileNamedLikeATargetReportsTheFile) {
  dir_.write("corvane", "num_pe: -1\n");
  auto result = load("corvane");
  ASSERT_TRUE(result.is_error());
  EXPECT_THAT(result.error().chain(),
              ElementsAre("a file of this name exists, so the built-in target of the same name is "
                          "not used.",
                          "cannot load config from a file.", "corvane",
                          StartsWith("num_pe: invalid value: integer `-1`, expected u32")));
}

// A directory cannot be read as a file, so the name lookup still gets its turn.
TEST_F(Load, DirectoryNamedLikeATargetDoesNotShadowIt) {
  std::filesystem::create_directory(dir_.path() / "corvane");
  EXPECT_EQ(*load("corvane"), *from_npu_id("corvane"));
}

TEST_F(Load, MissingFileThatIsNoTarget) {
  auto result = load("nowhere.yaml");
  ASSERT_TRUE(result.is_error());
  EXPECT_THAT(result.error().chain(),
              ElementsAre("cannot load config by npu id.", "cannot load config from a file.",
                          "nowhere.yaml", "No such file or directory (os error 2)"));
}

TEST_F(Load, FileStepFailures) {
  struct Case {
    const char* content;
    const char* innermost;
  };
  // Covers failures at different depths: text encoding, YAML syntax, document shape, then single
  // fields. Only the start of each message is compared, since a position may follow, as in the
  // yaml-cpp case.
  const Case cases[] = {
      {"", "EOF while parsing a value"},
      {"- 1\n- 2\n", "invalid type: sequence, expected a map"},
      {"7\n", "invalid type: integer `7`, expected a map"},
      {"num_pe: 1\n---\nnum_pe: 2\n",
       "deserializing from YAML containing more than one document is not supported"},
      {"version: 1.0.3\n", "version: invalid type: string \"1.0.3\", expected an array of length 3"},
      {"version: [1, 0]\n", "version: invalid length 2, expected an array of length 3"},
      {"num_slices: abc\n", "num_slices: invalid type: string \"abc\", expected u32"},
      {"valid_length: -4\n", "valid_length: invalid value: integer `-4`, expected u32"},
      {"num_pe: 1\nnum_pe: 2\n", "duplicate entry with key \"num_pe\""},
      {"[a]: 1\n", "invalid type: sequence, expected a string"},
      {"num_pe: [1\n", "yaml-cpp: error at line"},
      {"num_pe: \xFF\n", "stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    dir_.write("bad.yaml", c.content);
    auto result = load("bad.yaml");
    ASSERT_TRUE(result.is_error()) << c.content;
    auto chain = result.error().chain();
    // Stops the test here if the chain is shorter, because the checks below index up to 3.
    ASSERT_EQ(chain.size(), 4u) << c.content;
    EXPECT_EQ(chain[0], "cannot load config by npu id.");
    EXPECT_THAT(chain[3], StartsWith(c.innermost)) << c.content;
  }
}

// The file lists num_pe first, yet mac_width is reported, so the order in the file does not decide
// which bad field is named.
TEST_F(Load, FirstBadFieldInKeyOrder) {
  dir_.write("bad.yaml", "num_pe: x\nmac_width: y\n");
  EXPECT_THAT(load("bad.yaml").error().chain().back(), StartsWith("mac_width: "));
}

TEST_F(Load, EmptyTextIsNeitherFileNorTarget) {
  auto result = load("");
  ASSERT_TRUE(result.is_error());
  EXPECT_THAT(result.error().chain(),
              ElementsAre("cannot load config by npu id.", "cannot load config from a file.", "",
                          "No such file or directory (os error 2)"));
}

TEST_F(Load, PathWithNulIsNotTruncated) {
  dir_.write("a.yaml", "num_pe: 4\n");
  // The length 8 covers "a.yaml", the NUL and the "b". Cut at the NUL, the path would name the
  // existing file and load without error.
  auto result = load(std::string_view("a.yaml\0b", 8));
  ASSERT_TRUE(result.is_error());
  EXPECT_EQ(result.error().chain().back(), "file name contained an unexpected NUL byte");
}

TEST_F(Load, OversizedFileIsRefused) {
  // 2 << 20 is 2097152, twice the limit. The filler is one long YAML comment, so the size is the
  // only reason to refuse the file.
  dir_.write("big.yaml", "num_pe: 8\n" + std::string(2 << 20, '#'));
  EXPECT_EQ(load("big.yaml").error().chain().back(), "configuration file is larger than 1048576 bytes");
}

TEST_F(Load, VersionRule) {
  dir_.write("minor.yaml", "version: [1, 1, 0]\n");
  EXPECT_THAT([] { (void)load("minor.yaml"); },
              ThrowsMessage<base::Panic>("The given configuration file (w/ version 1.1.0) is not "
                                         "compatible with the current version(1.0.0)."));
  // The bad num_pe is not what gets reported: the version is checked before the fields. A
  // different major number also gives another message than a different minor one.
  dir_.write("major.yaml", "version: [2, 0, 0]\nnum_pe: -1\n");
  EXPECT_THAT([] { (void)load("major.yaml"); },
              ThrowsMessage<base::Panic>(
                  "assertion `left == right` failed: The given configuration file (w/ version "
                  "2.0.0) is not compatible with the current version(1.0.0).\n  left: \"2\"\n "
                  "right: \"1\""));
  // A file named like a target still stops on its version; there is no fallback.
  dir_.write("corvane", "version: [2, 0, 0]\n");
  EXPECT_THAT([] { (void)load("corvane"); }, ThrowsMessage<base::Panic>(HasSubstr("2.0.0")));
}

}  // namespace
}  // namespace npu::config
