// The exchange with the compiler's child process, against the stand-in compiler: what the child
// is sent and sees, and every failure a child can cause, one stand-in mode each. After every
// exchange no child of this test remains.

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include <yaml-cpp/yaml.h>

#include "base/trace.h"
#include "bridge/bridge_client.h"
#include "bridge/exchange.h"

namespace npu::bridge {
namespace {

// A fresh directory under the temporary directory, removed with its contents.
class ExchangeScratch {
 public:
  ExchangeScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "exchange-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~ExchangeScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::filesystem::path path_;
};

// The stand-in found through PATH, steered by its knobs.
EnvironmentMap standin_env(EnvironmentMap knobs) {
  knobs.emplace("PATH", NPU_STANDIN_BIN_DIR);
  return knobs;
}

protocol::Request version_request() { return protocol::Request{protocol::GetVersion{}}; }

std::vector<Model> exchange_models() {
  return {Model::from_bytes({0x11, 0x22, 0x33, 0x00, 0x44}, ModelFormat::Dfg)};
}

base::Result<BridgeOutput, BridgeError> compile_with(const EnvironmentMap& env,
                                                     CompileOptions options = {}) {
  return bridge_compile(options, std::nullopt, std::nullopt, std::nullopt, exchange_models(), &env);
}

// Every child of this process has been waited for.
void expect_no_child_left(const std::string& context) {
  int status = 0;
  errno = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << context;
  EXPECT_EQ(errno, ECHILD) << context;
}

template <class Variant>
bool holds(const BridgeError& error) {
  return std::holds_alternative<Variant>(error.value);
}

TEST(ExchangeTest, ChildSeesTheFramedRequestAndForcedColour) {
  ExchangeScratch record;
  EnvironmentMap env = standin_env({{"NPU_STANDIN_RECORD_DIR", record.path().string()},
                                    {"CLICOLOR_FORCE", "0"},
                                    {"EXCHANGE_MARK", "compile-only"}});
  auto version = bridge_get_version(version_request(), &env);
  ASSERT_TRUE(version.has_value()) << version.error().to_string();
  EXPECT_EQ(version->version, "2024.2.0");
  EXPECT_EQ(record.read("1.frame"), std::string("\x00\x00\x00\x00\x00\x00\x00\x02\x0A\x00", 10));
  EXPECT_NE(record.read("1.env").find("\nCLICOLOR_FORCE=1\n"), std::string::npos);

  env["NPU_STANDIN_MODE"] = "echo";
  CompileOptions options;
  options.options.target_ir.reset();
  auto output = compile_with(env, options);
  ASSERT_TRUE(output.has_value()) << output.error().to_string();
  EXPECT_EQ(output->ir_kind, IrKind::Edf);
  EXPECT_EQ(output->output, *exchange_models()[0].bytes);
  EXPECT_EQ(output->number_of_models, 1u);
  std::string seen = record.read("2.env");
  EXPECT_NE(seen.find("\nCLICOLOR_FORCE=1\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("CLICOLOR_FORCE=0"), std::string::npos) << seen;
  EXPECT_NE(seen.find("EXCHANGE_MARK=compile-only"), std::string::npos) << seen;
  expect_no_child_left("record mode");
}

enum class Expect { Ok, Io, IoOrDecode, Decode, InvalidResponse, OutOfDram, NotFound };

bool matches_expectation(Expect expect, const BridgeError* error) {
  switch (expect) {
    case Expect::Ok: return error == nullptr;
    case Expect::Io: return error != nullptr && holds<BridgeError::Io>(*error);
    case Expect::IoOrDecode:
      return error != nullptr &&
             (holds<BridgeError::Io>(*error) || holds<BridgeError::Decode>(*error));
    case Expect::Decode: return error != nullptr && holds<BridgeError::Decode>(*error);
    case Expect::InvalidResponse:
      return error != nullptr && holds<BridgeError::InvalidResponse>(*error);
    case Expect::OutOfDram:
      return error != nullptr && error->to_string() == "Out of DRAM";
    case Expect::NotFound:
      return error != nullptr && holds<BridgeError::NotFound>(*error) &&
             error->to_string() == "velmora-compiler not found";
  }
  return false;
}

// One row per stand-in mode: what the version query and the compile each give. Frame modes bend
// both requests; compile answers of frame modes are unchecked where the stand-in's lowering of
// our placeholder model decides them (Expect::Ok is only asked of echo).
TEST(ExchangeTest, EveryFailureAChildCanCause) {
  struct Row {
    const char* mode;
    Expect version;
    std::optional<Expect> compile;
  } rows[] = {
      {"garbage-before", Expect::Ok, std::nullopt},
      {"zero-among-leading", Expect::IoOrDecode, Expect::IoOrDecode},
      {"close-before-zero", Expect::Io, Expect::Io},
      {"close-in-length", Expect::Io, Expect::Io},
      {"close-in-body", Expect::Io, Expect::Io},
      {"empty-body", Expect::Ok, Expect::InvalidResponse},
      {"exit:1", Expect::InvalidResponse, Expect::InvalidResponse},
      {"signal:9", Expect::InvalidResponse, Expect::InvalidResponse},
      {"signal:15", Expect::InvalidResponse, Expect::InvalidResponse},
      {"error:7", Expect::Ok, Expect::OutOfDram},
      {"no-result", Expect::Ok, Expect::InvalidResponse},
      {"wrong-wire-type", Expect::Ok, Expect::Decode},
      {"non-utf8-version", Expect::Decode, std::nullopt},
      {"truncated-varint", Expect::Decode, Expect::Decode},
      {"deep-nesting", Expect::Decode, Expect::Decode},
      {"huge-length", Expect::Io, Expect::Io},
      {"close-unread", Expect::Io, Expect::Io},
      {"flood-before-read", Expect::Ok, std::nullopt},
      {"flood-after-response", Expect::Ok, std::nullopt},
      {"echo", Expect::Ok, Expect::Ok},
  };
  for (const Row& row : rows) {
    EnvironmentMap env = standin_env({{"NPU_STANDIN_MODE", row.mode}});
    auto version = bridge_get_version(version_request(), &env);
    EXPECT_TRUE(matches_expectation(row.version, version.is_error() ? &version.error() : nullptr))
        << row.mode << " version: " << (version.is_error() ? version.error().to_string() : "ok");
    if (row.mode == std::string("empty-body") && version.has_value()) {
      EXPECT_EQ(*version, protocol::GetVersionResponse{});
    }
    expect_no_child_left(std::string(row.mode) + " version");
    if (!row.compile) continue;
    auto output = compile_with(env);
    EXPECT_TRUE(matches_expectation(*row.compile, output.is_error() ? &output.error() : nullptr))
        << row.mode << " compile: " << (output.is_error() ? output.error().to_string() : "ok");
    expect_no_child_left(std::string(row.mode) + " compile");
  }
}

// Flooding children and a frame among 1 MiB of other output still give their answer.
TEST(ExchangeTest, FloodingChildrenComplete) {
  for (const char* mode : {"flood-before-read", "flood-after-response"}) {
    EnvironmentMap env = standin_env({{"NPU_STANDIN_MODE", mode}, {"NPU_STANDIN_FAIL_ON", "compile"}});
    env["NPU_STANDIN_MODE"] = mode;
    auto version = bridge_get_version(version_request(), &env);
    ASSERT_TRUE(version.has_value()) << mode << ": " << version.error().to_string();
    EXPECT_EQ(version->version, "2024.2.0") << mode;
    expect_no_child_left(mode);
  }
}

// A model of several MiB, not a multiple of any buffer size, comes back byte for byte: the request
// writes it from the caller's bytes and the response body is read and regrown in place.
TEST(ExchangeTest, LargeEchoComesBackWhole) {
  std::vector<std::uint8_t> model((std::size_t{5} << 20) + 12345);
  for (std::size_t i = 0; i < model.size(); ++i) {
    model[i] = static_cast<std::uint8_t>(i * 131 + i / 977);
  }
  EnvironmentMap env = standin_env({{"NPU_STANDIN_MODE", "echo"}});
  auto output = bridge_compile({}, std::nullopt, std::nullopt, std::nullopt,
                               {Model::from_bytes(model, ModelFormat::Dfg)}, &env);
  ASSERT_TRUE(output.has_value()) << output.error().to_string();
  EXPECT_TRUE(output->output == model);
  expect_no_child_left("large echo");
}

TEST(ExchangeTest, ProgramOnlyOutsideTheAbsoluteSearchPathIsNotFound) {
  ExchangeScratch empty;
  // A relative entry naming the stand-in's directory from the current one is never searched.
  std::string relative =
      std::filesystem::relative(NPU_STANDIN_BIN_DIR, std::filesystem::current_path()).string();
  for (const std::string& path : {empty.path().string(), std::string(), relative,
                                  "::" + relative + ":" + empty.path().string()}) {
    EnvironmentMap env{{"PATH", path}};
    auto version = bridge_get_version(version_request(), &env);
    EXPECT_TRUE(matches_expectation(Expect::NotFound, version.is_error() ? &version.error() : nullptr))
        << "PATH=" << path;
    auto output = compile_with(env);
    EXPECT_TRUE(matches_expectation(Expect::NotFound, output.is_error() ? &output.error() : nullptr))
        << "PATH=" << path;
  }
  // The program is found again once an absolute entry names its directory.
  EnvironmentMap env{{"PATH", relative + ":" + std::string(NPU_STANDIN_BIN_DIR)}};
  EXPECT_TRUE(bridge_get_version(version_request(), &env).has_value());
  expect_no_child_left("search path");
}

TEST(ExchangeTest, RequestFaultsStopBeforeAnyChildStarts) {
  ExchangeScratch record;
  EnvironmentMap env = standin_env({{"NPU_STANDIN_RECORD_DIR", record.path().string()}});
  std::filesystem::path non_utf8 = record.path() / std::string("dir-\xff\xfe");
  auto by_dir = bridge_compile({}, std::nullopt, std::nullopt, non_utf8, exchange_models(), &env);
  ASSERT_TRUE(by_dir.is_error());
  EXPECT_EQ(by_dir.error(), BridgeError{BridgeError::NonUtf8Config{}});
  auto by_log = bridge_compile({}, std::nullopt, non_utf8, std::nullopt, exchange_models(), &env);
  ASSERT_TRUE(by_log.is_error());
  EXPECT_EQ(by_log.error(), BridgeError{BridgeError::NonUtf8Config{}});
  EXPECT_TRUE(std::filesystem::is_empty(record.path()));
}

TEST(ExchangeTest, ConfigurationReachesTheChildAsYamlText) {
  ExchangeScratch record;
  EnvironmentMap env = standin_env({{"NPU_STANDIN_RECORD_DIR", record.path().string()},
                                    {"NPU_STANDIN_MODE", "echo"}});
  YAML::Node config;
  config["npu"]["cores"] = 2;
  auto output = bridge_compile({}, config, std::nullopt, std::nullopt, exchange_models(), &env);
  ASSERT_TRUE(output.has_value()) << output.error().to_string();
  EXPECT_NE(record.read("1.frame").find("npu:\n  cores: 2"), std::string::npos);
}

// How a failed child ended is the error's cause: the display texts stay those of the protocol.
TEST(ExchangeTest, AFailureSaysHowTheChildEnded) {
  struct Row {
    const char* mode;
    const char* text;
    const char* cause;
  } rows[] = {
      {"exit:1", "Failed to decode the compiler response", "the compiler exited with status 1"},
      {"signal:9", "Failed to decode the compiler response",
       "the compiler was ended by signal 9 (SIGKILL)"},
      {"signal:15", "Failed to decode the compiler response",
       "the compiler was ended by signal 15 (SIGTERM)"},
      {"close-in-body", "the compiler's output ended before its response was complete",
       "the compiler exited with status 0"},
      {"no-result", "Failed to decode the compiler response",
       "the compile response holds neither an error kind nor an output"},
  };
  for (const Row& row : rows) {
    EnvironmentMap env = standin_env({{"NPU_STANDIN_MODE", row.mode}});
    auto output = compile_with(env);
    ASSERT_TRUE(output.is_error()) << row.mode;
    EXPECT_EQ(output.error().to_string(), row.text) << row.mode;
    EXPECT_EQ(output.error().cause, row.cause) << row.mode;
    expect_no_child_left(row.mode);
  }
}

// A compiler written as a shell script, first on the search path of the child's environment.
class ScriptCompiler {
 public:
  explicit ScriptCompiler(const std::string& script) {
    const std::filesystem::path program = bin_.path() / std::string(kCompilerProgram);
    std::ofstream(program) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  EnvironmentMap env() const {
    return {{"PATH", bin_.path().string() + ":/usr/bin:/bin"},
            {"EXCHANGE_HELD", (bin_.path() / "held").string()}};
  }
  // The process the script left holding its output, which wrote its id to $EXCHANGE_HELD.
  pid_t held() const { return static_cast<pid_t>(std::stol(bin_.read("held"))); }

 private:
  ExchangeScratch bin_;
};

// Whether `pid` still runs: a zombie waiting for its new parent has ended.
bool still_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' &&
         text[close + 2] != 'X';
}

// Whether `pid` still ran, which it no longer does afterwards.
bool ran_until_ended(pid_t pid) {
  const bool running = still_running(pid);
  ::kill(pid, SIGKILL);
  return running;
}

// Waits a little for `pid` to end, then ends it: true when it ended by itself.
bool ends_soon(pid_t pid) {
  for (int i = 0; i < 200 && still_running(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const bool ended = !still_running(pid);
  ::kill(pid, SIGKILL);
  return ended;
}

// Each reads the request first: a child that ended before it was written fails the write.
constexpr const char* kEmptyFrame =
    "cat >/dev/null\nprintf '\\000\\000\\000\\000\\000\\000\\000\\000'\n";
constexpr const char* kPartialFrame =
    "cat >/dev/null\nprintf '\\000\\000\\000\\000\\000\\000\\000\\020abc'\n";
constexpr const char* kHoldOutput = "sleep 30 &\necho $! > \"$EXCHANGE_HELD\"\n";

// An answer is taken once the child has ended, while a process it left (a cache server) still
// holds its output, with or without an interrupt check; that process is the child's business.
TEST(ExchangeTest, AnAnswerIsTakenWhenTheChildEnds) {
  const ScriptCompiler compiler(std::string(kEmptyFrame) + kHoldOutput);
  const EnvironmentMap env = compiler.env();
  for (const InterruptCheck& interrupt : {InterruptCheck(), InterruptCheck([] {
                                            return base::Status();
                                          })}) {
    const auto start = std::chrono::steady_clock::now();
    auto version = bridge_get_version(version_request(), &env, interrupt);
    ASSERT_TRUE(version.has_value()) << version.error().to_string();
    EXPECT_EQ(*version, protocol::GetVersionResponse{});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    expect_no_child_left("an answer with its output held");
    EXPECT_TRUE(ran_until_ended(compiler.held()));
  }
}

// A failed child's whole group is killed: nothing it started outlives the exchange. One that
// closed its output but runs on is given a second, then killed, which the cause says.
TEST(ExchangeTest, AFailedChildsGroupIsKilled) {
  struct Row {
    std::string script;
    const char* cause;
  } rows[] = {
      {std::string(kPartialFrame) + kHoldOutput + "exit 3\n", "the compiler exited with status 3"},
      {std::string(kPartialFrame) + "exec >&-\n" + kHoldOutput + "exec sleep 30\n",
       "the compiler was still running 1000 ms after the failure and was killed"},
  };
  for (const Row& row : rows) {
    const ScriptCompiler compiler(row.script);
    const EnvironmentMap env = compiler.env();
    auto version = bridge_get_version(version_request(), &env);
    ASSERT_TRUE(version.is_error()) << row.script;
    EXPECT_EQ(version.error().to_string(),
              "the compiler's output ended before its response was complete");
    EXPECT_EQ(version.error().cause, row.cause) << row.script;
    expect_no_child_left(row.script);
    EXPECT_TRUE(ends_soon(compiler.held())) << row.script;
  }
}

// A child that answered in full and runs on is given a second, then killed with what it started,
// and its answer taken, which a WARN event says.
TEST(ExchangeTest, AnAnswerIsTakenFromAChildThatRunsOn) {
  const ScriptCompiler compiler(std::string(kEmptyFrame) + kHoldOutput + "exec sleep 30\n");
  const EnvironmentMap env = compiler.env();
  auto receiver = std::make_shared<base::CapturingTraceReceiver>(base::TraceLevel::Warn);
  auto previous = base::set_trace_receiver(receiver);
  const auto start = std::chrono::steady_clock::now();
  auto version = bridge_get_version(version_request(), &env);
  const auto waited = std::chrono::steady_clock::now() - start;
  base::set_trace_receiver(previous);
  ASSERT_TRUE(version.has_value()) << version.error().to_string();
  EXPECT_EQ(*version, protocol::GetVersionResponse{});
  EXPECT_LT(waited, std::chrono::seconds(5));
  ASSERT_EQ(receiver->events.size(), 1u);
  EXPECT_EQ(receiver->events[0].target, "velmora_compiler::api");
  EXPECT_EQ(receiver->events[0].message,
            "the compiler did not exit within 1000 ms of its complete response and was killed");
  expect_no_child_left("a child that ran on after its answer");
  EXPECT_TRUE(ends_soon(compiler.held()));
}

// A stopped child, before or after its answer, fails the exchange naming the signal, and is
// killed. (In a session of its own only SIGSTOP can stop it: the terminal's stop signals do not
// stop an orphaned group.) The check bounds a wait that would not see the stop.
TEST(ExchangeTest, AStoppedChildFailsTheExchange) {
  const std::string scripts[] = {
      "kill -STOP $$\n",
      std::string(kEmptyFrame) + "kill -STOP $$\n",
  };
  for (std::size_t i = 0; i < std::size(scripts); ++i) {
    const ScriptCompiler compiler(scripts[i]);
    const EnvironmentMap env = compiler.env();
    const auto start = std::chrono::steady_clock::now();
    const InterruptCheck bound = [&]() -> base::Status {
      if (std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) return {};
      return base::make_error("the stop was not seen");
    };
    auto version = bridge_get_version(version_request(), &env, bound);
    ASSERT_TRUE(version.is_error()) << scripts[i];
    EXPECT_EQ(version.error().to_string(), "the compiler was stopped by signal 19 (SIGSTOP)");
    expect_no_child_left(scripts[i]);
  }
}

// A compiler that never answers, or answers and then runs on with its output closed: the caller's
// check ends either wait, the child killed and reaped, its error handed back as Interrupted.
TEST(ExchangeTest, TheInterruptCheckEndsBothWaits) {
  const char* scripts[] = {
      "exec sleep 30\n",
      // An empty version response, then the output closed while the child goes on.
      "printf '\\000\\000\\000\\000\\000\\000\\000\\000'\nexec >&-\nexec sleep 30\n",
  };
  for (const char* script : scripts) {
    ExchangeScratch bin;
    const std::filesystem::path program = bin.path() / std::string(kCompilerProgram);
    std::ofstream(program) << "#!/bin/sh\n" << script;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EnvironmentMap env{{"PATH", bin.path().string() + ":/usr/bin:/bin"}};
    // Quiet for the first 300 ms, by which the second child has answered and closed its output.
    const auto start = std::chrono::steady_clock::now();
    const InterruptCheck interrupt = [&]() -> base::Status {
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300)) return {};
      return base::make_error("interrupted by the test");
    };
    auto version = bridge_get_version(version_request(), &env, interrupt);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(version.is_error()) << script;
    ASSERT_TRUE(holds<BridgeError::Interrupted>(version.error()))
        << script << version.error().to_string();
    EXPECT_EQ(version.error().to_string(), "interrupted by the test");
    EXPECT_LT(waited, std::chrono::seconds(5)) << script;
    expect_no_child_left(script);
  }
}

// A model only the request holds is freed once written, before the answer comes: the compiler
// reads it all, then answers a moment later, while the check looks.
TEST(ExchangeTest, AModelIsFreedOnceSent) {
  const ScriptCompiler compiler(std::string("cat >/dev/null\nsleep 0.5\n") + kEmptyFrame);
  const EnvironmentMap env = compiler.env();
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::size_t{1} << 20, 0x5a);
  const std::weak_ptr<const std::vector<std::uint8_t>> sent = bytes;
  std::vector<Model> models{Model{ModelSource{ModelSource::Memory{bytes->size()}},
                                  std::move(bytes), ModelFormat::Dfg}};
  bool freed_while_waiting = false;
  const InterruptCheck look = [&]() -> base::Status {
    freed_while_waiting = freed_while_waiting || sent.expired();
    return {};
  };
  auto output = bridge_compile({}, std::nullopt, std::nullopt, std::nullopt, std::move(models),
                               &env, look);
  ASSERT_TRUE(output.is_error());
  EXPECT_TRUE(holds<BridgeError::InvalidResponse>(output.error()));
  EXPECT_TRUE(freed_while_waiting);
  expect_no_child_left("a model freed once sent");
}

// A program that cannot be run is named with the system's reason; nothing of it is left.
TEST(ExchangeTest, AProgramThatCannotRunIsNamed) {
  ExchangeScratch bin;
  const std::filesystem::path program = bin.path() / std::string(kCompilerProgram);
  std::ofstream(program) << "not a program\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EnvironmentMap env{{"PATH", bin.path().string()}};
  auto version = bridge_get_version(version_request(), &env);
  ASSERT_TRUE(version.is_error());
  EXPECT_TRUE(holds<BridgeError::Io>(version.error())) << version.error().to_string();
  EXPECT_EQ(version.error().to_string(), "Exec format error");
  EXPECT_EQ(version.error().cause, "the compiler (" + program.string() + ") could not be started");
  expect_no_child_left("a program that cannot run");
}

// Without an error from the check, an exchange goes on as without one.
TEST(ExchangeTest, AQuietInterruptCheckChangesNothing) {
  EnvironmentMap env = standin_env({});
  int asked = 0;
  const InterruptCheck interrupt = [&]() -> base::Status {
    ++asked;
    return {};
  };
  auto version = bridge_get_version(version_request(), &env, interrupt);
  ASSERT_TRUE(version.has_value()) << version.error().to_string();
  EXPECT_EQ(version->version, "2024.2.0");
  EXPECT_GT(asked, 0);
  expect_no_child_left("quiet check");
}

}  // namespace
}  // namespace npu::bridge
