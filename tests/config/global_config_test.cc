// The process-wide configuration is built once per process, so every case runs in a forked
// child with its own environment.

#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/debug.h"
#include "base/panic.h"
#include "base/trace.h"
#include "child_process.h"
#include "config/builtin_targets.h"
#include "config/global_config.h"
#include "temp_dir.h"

namespace npu::config {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::TempDir;

// An absent value means the variable is unset, which differs from an empty string: an empty value
// is still taken as a given path or name.
struct Environment {
  std::optional<std::string> npu_global_config_path = std::nullopt;
  std::optional<std::string> nvp_config_path = std::nullopt;
};

// Unsetting matters as much as setting, because the forked child inherits the environment of the
// test run and a variable left over from there would change the result.
void set_or_unset(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

// Calls global_config() twice in a child with `env` and reports, per call, "ok" with the
// configuration's debug form or "stop: " with the message.
struct Outcome {
  // Holds the whole text when the child produced no separator, for example "unexpected exception"
  // after something other than a Panic was thrown.
  std::string first;
  std::string second;
};

// Results travel back as text because the child has its own memory: a failed expectation recorded
// there would be lost when it exits. Both calls must share one child, since the second is meant to
// meet the state left by the first.
Outcome two_calls(const Environment& env) {
  std::string text = testing::run_in_child([&] {
    set_or_unset("NPU_GLOBAL_CONFIG_PATH", env.npu_global_config_path);
    set_or_unset("NVP_CONFIG_PATH", env.nvp_config_path);
    std::string out;
    for (int call = 0; call < 2; ++call) {
      try {
        out += "ok " + base::debug_string(global_config());
      } catch (const base::Panic& stop) {
        out += "stop: " + stop.message();
      }
      // Ends each record, the last one included; the parsing below relies on that. The character
      // was picked up again by position, so it must not occur inside a record.
      out += '\x1e';
    }
    return out;
  });
  std::size_t split = text.find('\x1e');
  if (split == std::string::npos) return {text, ""};
  // The 2 accounts for both separators. For two records "ab" and "cd" the text has 6 characters
  // and split is 2, so the second record starts at 3 and has 6 - 2 - 2 = 2 characters.
  return {text.substr(0, split), text.substr(split + 1, text.size() - split - 2)};
}

std::string ok(const Config& config) { return "ok " + base::debug_string(config); }

TEST(GlobalConfig, DefaultIsCorvaneS) {
  Outcome outcome = two_calls({});
  EXPECT_EQ(outcome.first, ok(*from_npu_id("corvane-s")));
  EXPECT_EQ(outcome.second, outcome.first);
}

// The quantities are computed inside the child and only the formatted line comes back. The last
// word tells whether a second call returned the very same object.
TEST(GlobalConfig, DefaultDerivedQuantities) {
  std::string text = testing::run_in_child([] {
    ::unsetenv("NPU_GLOBAL_CONFIG_PATH");
    ::unsetenv("NVP_CONFIG_PATH");
    const Config& c = global_config();
    return fmt::format("{} {} {} {} {} {} {}", c.sram_page_size(), c.num_slices_per_dmn(),
                       c.aligned_fetch_network_width(), c.alignment(), c.tensor_alignment(),
                       c.num_pe_per_cluster(), &global_config() == &c ? "same" : "copied");
  });
  EXPECT_EQ(text, "2097152 32 32 16384 512 8 same");
}

TEST(GlobalConfig, TargetNameFromEitherVariable) {
  EXPECT_EQ(two_calls({.npu_global_config_path = "corvane-8pe"}).first,
            ok(*from_npu_id("corvane-8pe")));
  EXPECT_EQ(two_calls({.nvp_config_path = "CORVANE-2PE"}).first, ok(*from_npu_id("corvane-2pe")));
}

// The second variable holds a value that is no target name. If it were consulted at all, the build
// would stop instead of giving corvane-4pe.
TEST(GlobalConfig, NpuVariableAloneDecidesWhenBothAreSet) {
  EXPECT_EQ(two_calls({.npu_global_config_path = "corvane-4pe", .nvp_config_path = "nothing"}).first,
            ok(*from_npu_id("corvane-4pe")));
}

// The byte 0xFF cannot occur in valid UTF-8. Such a value is skipped without an error, and the
// other variable decides.
TEST(GlobalConfig, NonUnicodeValueCountsAsUnset) {
  EXPECT_EQ(two_calls({.npu_global_config_path = "\xFF", .nvp_config_path = "corvane-s-2pe"}).first,
            ok(*from_npu_id("corvane-s-2pe")));
}

// The second call does not try again: it stops with a fixed prefix followed by the first call's
// message.
TEST(GlobalConfig, FailedBuildStaysFailed) {
  Outcome outcome = two_calls({.nvp_config_path = "dunmark"});
  EXPECT_EQ(outcome.first, "stop: not implemented: dunmark is deprecated");
  EXPECT_EQ(outcome.second,
            "stop: the global configuration failed to initialise earlier: not implemented: "
            "dunmark is deprecated");
}

TEST(GlobalConfig, LoadFailureShowsTheWholeChain) {
  Outcome outcome = two_calls({.npu_global_config_path = "/no/such/config.yaml"});
  EXPECT_THAT(outcome.first,
              StartsWith("stop: '/no/such/config.yaml' is specified, but failed to load config\n"));
  EXPECT_THAT(outcome.first, HasSubstr("cannot load config by npu id."));
  EXPECT_THAT(outcome.first, HasSubstr("cannot load config from a file."));
  EXPECT_THAT(outcome.first, HasSubstr("/no/such/config.yaml"));
  EXPECT_THAT(outcome.first, HasSubstr("No such file or directory (os error 2)"));
  EXPECT_THAT(outcome.second, StartsWith("stop: the global configuration failed to initialise"));

  // An empty value is set, so it goes through loading and fails there; it does not fall back to
  // the default target.
  EXPECT_THAT(two_calls({.npu_global_config_path = ""}).first,
              StartsWith("stop: '' is specified, but failed to load config\n"));
}

TEST(GlobalConfig, FilesAreValidated) {
  TempDir dir;
  struct Case {
    const char* content;
    const char* stop;
  };
  // Keys missing from a file come from corvane-s, so one line is enough to break one rule. For
  // example, mac_width 60 leaves 60 % 8 = 4. The version case stops while the file is loaded,
  // before the rules are reached.
  const Case cases[] = {
      {"architecture_id: 7\n", "stop: invalid architecture id: 7"},
      {"num_clusters: 2\n", "stop: assertion failed: self.num_fused_pe() % 4 == 0"},
      {"physical_pages: 0\n", "stop: attempt to divide by zero"},
      {"mac_width: 60\n", "stop: assertion `left == right` failed\n  left: 4\n right: 0"},
      {"version: [1, 1, 0]\n",
       "stop: The given configuration file (w/ version 1.1.0) is not compatible with the current "
       "version(1.0.0)."},
  };
  // The same file name is rewritten in each round; a fresh child reads it each time, so no earlier
  // configuration is carried over.
  for (const Case& c : cases) {
    std::string path = dir.write("config.yaml", c.content);
    Outcome outcome = two_calls({.npu_global_config_path = path});
    EXPECT_EQ(outcome.first, c.stop) << c.content;
    EXPECT_THAT(outcome.second, StartsWith("stop: the global configuration failed to initialise"));
  }
}

TEST(GlobalConfig, FileOverCorvaneS) {
  TempDir dir;
  std::string path = dir.write("config.yaml", "num_slices: 128\n");
  Config expected = *from_npu_id("corvane-s");
  expected.num_slices = 128;
  // A file that gives no version or valid_length gets 1.0.0 and 184, so both are set here instead
  // of being left as the target has them.
  expected.version = {1, 0, 0};
  expected.valid_length = 184;
  EXPECT_EQ(two_calls({.nvp_config_path = path}).first, ok(expected));
}

// dunmark-2pe loads but does not pass validation, so events that are captured here must have been
// sent before the panic.
TEST(GlobalConfig, TraceEventsComeBeforeValidation) {
  std::string text = testing::run_in_child([] {
    ::unsetenv("NPU_GLOBAL_CONFIG_PATH");
    ::setenv("NVP_CONFIG_PATH", "dunmark-2pe", 1);
    auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Debug);
    // Has to be installed before the first global_config() call, since the build happens only
    // once. The local shared pointer keeps the events readable afterwards.
    base::set_trace_receiver(receiver);
    try {
      (void)global_config();
    } catch (const base::Panic&) {
    }
    std::string out;
    for (const auto& event : receiver->events)
      if (event.target == "npu_config::config" && event.level == base::TraceLevel::Debug)
        out += event.message + '\x1e';
    return out;
  });
  EXPECT_EQ(text, "num_slices: 128\x1eglobal config:\n" +
                      base::debug_string(*from_npu_id("dunmark-2pe"), true) +
                      '\x1e');
}

}  // namespace
}  // namespace npu::config
