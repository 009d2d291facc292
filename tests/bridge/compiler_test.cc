// The compile request driver against the stand-in compiler: the builder's fields and switches,
// the road of one compile (which children run, what each is sent), the version rules, the
// read-back of the reply and the telemetry span. The stand-in is found through this process's
// PATH, as the version query inherits the caller's environment.

#include "bridge/compiler.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/panic.h"
#include "base/trace.h"
#include "bridge.pb.h"
#include "build_info/version_info.h"
#include "container/lir/lir_program.h"
#include "container/velmora_ir.h"
#include "ir/graph/graph.h"
#include "ir/graph/stored_form.h"

namespace npu::bridge {
namespace {

// Sets process environment variables for one test and restores what was there before.
class ScopedProcessEnv {
 public:
  ScopedProcessEnv() = default;
  // A copy would put the same variables back a second time on its own destruction, perhaps after
  // the test had changed them again, so copying is ruled out.
  ScopedProcessEnv(const ScopedProcessEnv&) = delete;
  ScopedProcessEnv& operator=(const ScopedProcessEnv&) = delete;
  ~ScopedProcessEnv() {
    for (const auto& [name, old] : saved_) {
      // An engaged but empty string means the variable existed with no text and is set back to
      // that. A disengaged one means it did not exist, so it is removed, since a program can tell
      // the two apart.
      if (old) {
        ::setenv(name.c_str(), old->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // The old value is saved before the overwrite; in the other order the destructor would restore
  // the test's own value.
  void set(const std::string& name, const std::string& value) {
    remember(name);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void unset(const std::string& name) {
    remember(name);
    ::unsetenv(name.c_str());
  }

 private:
  void remember(const std::string& name) {
    // The first call for a name wins. A test that sets NPU_STANDIN_VERSION twice in a loop must
    // get back the value from before the first change, not the one its previous round left.
    if (saved_.count(name) != 0) return;
    const char* old = ::getenv(name.c_str());
    // getenv's pointer may go stale at the next setenv or unsetenv, so the text is copied into the
    // map here.
    saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// A fresh directory, removed with its contents.
class CompilerScratch {
 public:
  CompilerScratch() {
    std::string pattern = (std::filesystem::temp_directory_path() / "compiler-XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so the pattern has to be
    // mutable and becomes the path afterwards. If this throws, the destructor does not run, and
    // there is no directory to remove.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~CompilerScratch() {
    // The overload taking an error code reports a failed removal there instead of throwing, and an
    // exception leaving a destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }
  bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }
  // A file that is missing or cannot be opened reads as an empty string. compile_request() relies
  // on its size check to turn that into a test failure.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An existing file of the same name is truncated, so one name can serve row after row. The
  // stream closes on return, which puts the bytes on disk before the caller hands the path to a
  // child.
  std::filesystem::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// The stand-in first on PATH, recording its runs; knobs are added per test.
class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // PATH is replaced, not extended, so a real compiler installed on the machine cannot be picked
    // up.
    env_.set("PATH", NPU_STANDIN_BIN_DIR);
    env_.set("NPU_STANDIN_RECORD_DIR", record_.path().string());
    for (const char* knob : {"NPU_STANDIN_MODE", "NPU_STANDIN_VERSION", "NPU_STANDIN_REPLY_FILE",
                             "NPU_STANDIN_EDF_NODES", "NPU_STANDIN_GIT_REVISION"}) {
      env_.unset(knob);
    }
  }
  // The compile request child `n` received.
  bridge_proto::Compile compile_request(int n) const {
    const std::string frame = record_.read(std::to_string(n) + ".frame");
    bridge_proto::Request request;
    // The first eight bytes of a frame hold the length of the body, and the protobuf message
    // follows. The size is tested first because substr(8) throws on a shorter string.
    EXPECT_TRUE(frame.size() >= 8 && request.ParseFromString(frame.substr(8)));
    // This helper returns a value, which the ASSERT macros do not allow, so a bad frame is
    // recorded as a failure and the caller goes on with whatever was parsed.
    EXPECT_TRUE(request.has_compile_request());
    return request.compile_request();
  }

  ScopedProcessEnv env_;
  CompilerScratch record_;
  // Kept apart from record_, so that what a test writes or names itself is not mistaken for the
  // trace of a child.
  CompilerScratch files_;
};

// How many children recorded their runs in `record` (each leaves N.env).
int children_in(const CompilerScratch& record) {
  // Runs are numbered from 1 and the count stops at the first missing number: with 1.env and 2.env
  // present and 3.env absent the result is 2.
  int count = 0;
  while (record.has(std::to_string(count + 1) + ".env")) ++count;
  return count;
}

// Two tensors of data and one no-op between them.
std::vector<std::uint8_t> small_dfg_container() {
  ir::SerializedGraph stored;
  // The loop variable is a copy, not a const reference, so that its bytes can be moved into the
  // tensor.
  for (std::vector<std::uint8_t> bytes : {std::vector<std::uint8_t>{1, 2, 3}, {4, 5, 6}}) {
    // The shape is taken from the byte count, giving [3] for three bytes, and must be read before
    // the move below empties the vector.
    ir_common::TensorLike tensor = ir_common::TensorLike::from_sizes(
        {bytes.size()}, ir_common::ElementType(ir_common::ElementKind::Bool));
    tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
    stored.tensors.push(std::move(tensor));
  }
  // Indices follow the order of the pushes above: tensor 0 holds 1, 2, 3 and is the input, tensor
  // 1 holds 4, 5, 6 and is the output.
  stored.inputs = {ir_common::TensorIndex{0}};
  stored.outputs = {ir_common::TensorIndex{1}};
  stored.operators.add_operator(
      ir::Operator{"noop", ir::kind::Noop{ir_common::TensorIndex{0}, ir_common::TensorIndex{1}}});
  return container::VelmoraIR{ir::Graph::from_serialized(std::move(stored))}.to_bytes().value();
}

std::vector<Model> dfg_models() {
  return {Model::from_bytes(small_dfg_container(), ModelFormat::Dfg)};
}

template <class Variant>
const Variant* error_as(const base::Result<CompiledArtifact, BridgeError>& result) {
  // A null result means either that the compile succeeded or that it failed with another kind of
  // error. A non-null one points into `result` and is valid no longer than that object.
  if (result.has_value()) return nullptr;
  return std::get_if<Variant>(&result.error().value);
}

TEST(CompilerSwitchesTest, SettersChangeOnlyTheirField) {
  struct Row {
    const char* what;
    std::function<void(Compiler&)> apply;
    // The whole environment expected after the setters, compared as a map, so a stray extra entry
    // fails the row as much as a missing one.
    EnvironmentMap env;
  } rows[] = {
      {"pe off on fresh", [](Compiler& c) { c.set_dump_pe_program(false); }, {}},
      {"pe on then off",
       [](Compiler& c) { c.set_dump_pe_program(true).set_dump_pe_program(false); },
       {}},
      {"pe on", [](Compiler& c) { c.set_dump_pe_program(true); }, {{"DUMP_PE_PROGRAM", "1"}}},
      {"einsum 0",
       [](Compiler& c) { c.set_experimental_lower_only_einsum_by_dpe(0); },
       {{"EXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE", "0"}}},
      {"einsum max replaces",
       [](Compiler& c) {
         // The second value is 2^64 - 1, the largest an unsigned 64-bit integer holds, so passing
         // through a signed or floating type on the way to text would show.
         c.set_experimental_lower_only_einsum_by_dpe(7).set_experimental_lower_only_einsum_by_dpe(
             18446744073709551615ull);
       },
       {{"EXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE", "18446744073709551615"}}},
      {"skip true",
       [](Compiler& c) { c.set_skip_aten_kernelization(true); },
       {{"SKIP_ATEN_KERNELIZATION", "true"}}},
      {"skip false replaces",
       [](Compiler& c) { c.set_skip_aten_kernelization(true).set_skip_aten_kernelization(false); },
       {{"SKIP_ATEN_KERNELIZATION", "false"}}},
  };
  for (const Row& row : rows) {
    // Each row gets a new Compiler, as entries left by the row before would break the comparison
    // of the whole map.
    Compiler compiler;
    row.apply(compiler);
    EXPECT_EQ(compiler.env, row.env) << row.what;
    EXPECT_EQ(compiler.compile_options, CompileOptions()) << row.what;
  }

  Compiler compiler;
  EXPECT_EQ(compiler.compile_options.options.target_ir, "edf");
  EXPECT_EQ(compiler.compile_options.options.enable_cache, true);
  // Comparing addresses shows that the chained setters hand back the object itself; with a
  // returned copy, the second setter would change something that is then lost.
  EXPECT_EQ(&compiler.set_target_ir(IrKind::Lir).set_target_npu("corvane-s"), &compiler);
  EXPECT_EQ(compiler.compile_options.options.target_ir, "lir");
  EXPECT_EQ(compiler.compile_options.options.target_npu, "corvane-s");
  EXPECT_TRUE(compiler.env.empty());
  try {
    // The byte FF occurs in no valid UTF-8 text. The refusal arrives as a thrown Panic, not as an
    // error result, and the check after the block shows the field still unset.
    compiler.set_graph_path(std::string("g\xff.dot"));
    ADD_FAILURE() << "a non-UTF-8 graph path was taken";
  } catch (const base::Panic& panic) {
    EXPECT_STREQ(panic.what(), "path is not encoded in UTF-8");
  }
  EXPECT_FALSE(compiler.compile_options.options.graph_path.has_value());
}

TEST(CompilerSwitchesTest, FingerprintIsSipHash13OfLengthThenBytes) {
  // The values of Python's hash() (SipHash-1-3, PYTHONHASHSEED=0) of the same byte strings.
  std::vector<std::uint8_t> forty(40);
  // Forty bytes fill several of the eight-byte words SipHash reads, while \"abc\" does not fill
  // one, so both the word loop and the handling of a short tail are exercised.
  for (std::size_t i = 0; i < forty.size(); ++i) forty[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(output_fingerprint({}), 13646096770106105413ull);
  EXPECT_EQ(output_fingerprint({'a', 'b', 'c'}), 5378393838603134665ull);
  EXPECT_EQ(output_fingerprint(forty), 16850385532789849180ull);
}

TEST_F(CompilerTest, OneCompilerRunsSeveralCompilesUnchanged) {
  Compiler compiler;
  const std::vector<Model> models = dfg_models();
  auto edf = compiler.compile(models);
  // The streamed text is evaluated only if the check fails, so error() is not called on a
  // successful result.
  ASSERT_TRUE(edf.has_value()) << edf.error().to_string();
  EXPECT_EQ(edf->ir.kind(), IrKind::Edf);
  ASSERT_EQ(edf->models.size(), 1u);
  EXPECT_EQ(edf->models[0].source, (ModelSource{ModelSource::Memory{models[0].bytes->size()}}));
  EXPECT_TRUE(edf->models[0].inputs.empty() && edf->models[0].metadata.empty());
  // One compile costs two children: the first is asked for its version, the second receives the
  // compile request.
  EXPECT_EQ(children_in(record_), 2);
  // Seven zeros and a 02 are the body length, high byte first; the body 0A 00 is request field 1
  // with an empty message, the version query. The explicit count of 10 is needed because the text
  // contains zero bytes.
  EXPECT_EQ(record_.read("1.frame"), std::string("\0\0\0\0\0\0\0\x02\x0A\0", 10));
  EXPECT_EQ(compile_request(2).options().target_ir(), "edf");

  compiler.set_target_ir(IrKind::Lir);
  // Taken after the target changes, so that a difference found below can only come from compile()
  // itself.
  const Compiler before = compiler;
  auto lir = compiler.compile(models);
  ASSERT_TRUE(lir.has_value()) << lir.error().to_string();
  EXPECT_EQ(lir->ir.kind(), IrKind::Lir);
  EXPECT_EQ(compiler.compile_options, before.compile_options);
  EXPECT_EQ(compiler.env, before.env);

  // The LIR just produced becomes the input of a third compile, which shows that a model may enter
  // at a later stage than Dfg.
  auto lir_bytes = lir->ir.ir().to_bytes();
  ASSERT_TRUE(lir_bytes.has_value());
  compiler.set_target_ir(IrKind::Edf);
  auto from_lir = compiler.compile({Model::from_bytes(*lir_bytes, ModelFormat::Lir)});
  ASSERT_TRUE(from_lir.has_value()) << from_lir.error().to_string();
  EXPECT_EQ(from_lir->ir.kind(), IrKind::Edf);
  // Three compiles at two children each: the version is asked again every time, not remembered
  // from the first compile.
  EXPECT_EQ(children_in(record_), 6);
}

TEST_F(CompilerTest, SwitchesAndPathsReachTheCompileChildOnly) {
  Compiler compiler;
  compiler.set_target_npu("corvane-s")
      .set_config(YAML::Load("npu:\n  pes: 4"))
      .set_graph_path(files_.path() / "t.edf.dot")
      .set_log_path(files_.path() / "t.log")
      .set_working_dir(files_.path())
      .set_dump_pe_program(true)
      .set_skip_aten_kernelization(false)
      .set_experimental_lower_only_einsum_by_dpe(0);
  // Verbose and enable_cache are both moved off their defaults, so the values found in the request
  // cannot be defaults that happened to match.
  compiler.compile_options.verbose = true;
  compiler.compile_options.options.enable_cache = false;
  auto result = compiler.compile(dfg_models());
  ASSERT_TRUE(result.has_value()) << result.error().to_string();

  // Child 1 is the version query and child 2 the compile. The searched lines carry a newline at
  // both ends, so DUMP_PE_PROGRAM=10 or a longer name ending the same way would not match.
  const std::string version_env = record_.read("1.env");
  const std::string compile_env = record_.read("2.env");
  for (const char* line : {"\nDUMP_PE_PROGRAM=1\n", "\nSKIP_ATEN_KERNELIZATION=false\n",
                           "\nEXPERIMENTAL_LOWER_ONLY_EINSUM_BY_DPE=0\n"}) {
    EXPECT_EQ(version_env.find(line), std::string::npos) << line;
    EXPECT_NE(compile_env.find(line), std::string::npos) << line;
  }
  const bridge_proto::Compile sent = compile_request(2);
  EXPECT_EQ(sent.config(), "npu:\n  pes: 4");
  EXPECT_EQ(sent.log_path(), (files_.path() / "t.log").string());
  EXPECT_EQ(sent.working_dir(), files_.path().string());
  EXPECT_TRUE(sent.verbose());
  EXPECT_EQ(sent.options().graph_path(), (files_.path() / "t.edf.dot").string());
  EXPECT_EQ(sent.options().target_npu(), "corvane-s");
  EXPECT_FALSE(sent.options().enable_cache());
  EXPECT_EQ(sent.models_size(), 1);
}

// Each row steers the stand-in by its knobs: what the compile gives and how many children ran.
TEST_F(CompilerTest, VersionRulesAndChildFailures) {
  struct Row {
    std::map<std::string, std::string> knobs;
    const char* expect;  // "ok", or the start of the error's display text
    // 1 means the compile stopped at the version query, 2 that the version was accepted and the
    // compile request was sent.
    int children;
  } rows[] = {
      {{{"NPU_STANDIN_VERSION", "2024.2.5"}}, "ok", 2},
      {{{"NPU_STANDIN_VERSION", "2024.3.0"}},
       "Incompatible Compiler: {ir}#{rev} required, but 2024.3.0#5a7e1d0c3 found.",
       1},
      {{{"NPU_STANDIN_VERSION", "2024.2"}}, "invalid compiler version: ", 1},
      {{{"NPU_STANDIN_MODE", "error:7"}}, "Out of DRAM", 2},
      {{{"NPU_STANDIN_MODE", "exit:1"}, {"NPU_STANDIN_FAIL_ON", "version"}},
       "Failed to decode the compiler response",
       1},
  };
  const std::string required =
      std::string(build_info::kIrVersion) + "#" + build_info::kIrGitShortHash;
  for (const Row& row : rows) {
    // Both objects live for one row: the knobs of a row are undone before the next, and a fresh
    // record directory makes the children count from 1 again.
    ScopedProcessEnv knobs;
    CompilerScratch record;
    knobs.set("NPU_STANDIN_RECORD_DIR", record.path().string());
    for (const auto& [name, value] : row.knobs) knobs.set(name, value);
    auto result = Compiler().compile(dfg_models());
    std::string expect = row.expect;
    // The placeholder is 10 characters long (4 + 1 + 5) and is replaced by the version and hash
    // this build was made with, so the table need not change with them.
    if (auto at = expect.find("{ir}#{rev}"); at != std::string::npos) {
      expect.replace(at, 10, required);
    }
    // The map is ordered by name, so for the row with two knobs this is the value of
    // NPU_STANDIN_FAIL_ON, \"version\", and not \"exit:1\".
    const std::string what = row.knobs.begin()->second;
    if (expect == "ok") {
      EXPECT_TRUE(result.has_value()) << what << ": " << result.error().to_string();
    } else {
      ASSERT_TRUE(result.is_error()) << what;
      // Only as many characters as `expect` has are compared, so a row can leave out the tail of a
      // message.
      EXPECT_EQ(result.error().to_string().substr(0, expect.size()), expect) << what;
    }
    EXPECT_EQ(children_in(record), row.children) << what;
  }
}

TEST_F(CompilerTest, RepliesTheRuntimeCannotLoadAreIncompatible) {
  struct Row {
    const char* what;
    std::vector<std::uint8_t> reply;
    const char* event_start;
  } rows[] = {
      {"no container", {'n', 'o', 't', ' ', 'i', 'r'}, "failed to deserialize VelmoraIR: "},
      {"resource lir", container::VelmoraIR{container::ResourceLir{}}.to_bytes().value(),
       "failed to deserialize VelmoraIR: the compiler returned a rlir container"},
  };
  for (const Row& row : rows) {
    env_.set("NPU_STANDIN_REPLY_FILE", files_.write("reply", row.reply).string());
    env_.set("NPU_STANDIN_GIT_REVISION", "0123abc");
    auto receiver = std::make_shared<base::CapturingTraceReceiver>();
    auto previous = base::set_trace_receiver(receiver);
    auto result = Compiler().compile(dfg_models());
    // The former receiver goes back before any ASSERT can leave the test, or later tests would
    // report into this one.
    base::set_trace_receiver(previous);

    const auto* incompatible = error_as<BridgeError::Incompatible>(result);
    ASSERT_NE(incompatible, nullptr) << row.what;
    // Here the build time stands before the revision, whereas the version check in the test above
    // reports the version number there, as in 2024.3.0#5a7e1d0c3.
    EXPECT_EQ(incompatible->found, "2024-06-03T12:00:00Z#0123abc") << row.what;

    EXPECT_EQ(incompatible->required,
              std::string(build_info::kIrVersion) + "#" + build_info::kIrGitShortHash);
    ASSERT_EQ(receiver->events.size(), 1u) << row.what;
    const base::TraceEvent& event = receiver->events[0];
    EXPECT_EQ(event.target, "velmora_compiler::api");
    EXPECT_EQ(event.level, base::TraceLevel::Error);
    // rfind with position 0 can match at the very start or not at all, which makes it a prefix
    // test.
    EXPECT_EQ(event.message.rfind(row.event_start, 0), 0u) << event.message;
    // The reader's reason, which the display text leaves out, is the error's cause.
    EXPECT_EQ(event.message, "failed to deserialize VelmoraIR: " + result.error().cause);
    EXPECT_TRUE(receiver->spans.empty()) << row.what;
  }
}

// The compiler's version text comes from outside: a message shows it cut, whatever its length.
TEST_F(CompilerTest, VersionTextsOfAnyLengthAreShownCut) {
  // The second count is 9 characters of \"2025.0.0-\" plus 100000. The character after each note
  // shows where the cut text sits: in quotes for the unreadable version, before # and the revision
  // for the other.
  const std::pair<std::string, const char*> versions[] = {
      {std::string(100000, '2') + ".2.0", "... (100000 characters)'"},   // no version
      {"2025.0.0-" + std::string(100000, 'a'), "... (100009 characters)#"},  // out of range
  };
  for (const auto& [version, note] : versions) {
    env_.set("NPU_STANDIN_VERSION", version);
    auto result = Compiler().compile(dfg_models());
    ASSERT_TRUE(result.is_error());
    const std::string text = result.error().to_string();
    EXPECT_LT(text.size(), 1000u) << text.substr(0, 100);
    EXPECT_NE(text.find(note), std::string::npos) << text;
  }
}

TEST_F(CompilerTest, UnsupportedTargetStartsNoChild) {
  Compiler compiler;
  compiler.set_target_ir(IrKind::Dfg);
  auto result = compiler.compile(dfg_models());
  ASSERT_TRUE(result.is_error());
  EXPECT_EQ(result.error().to_string(), "not yet implemented: Not supported target ir: dfg");
  // A child would have left its record here, so an empty directory shows that the target was
  // refused before even the version was asked.
  EXPECT_TRUE(std::filesystem::is_empty(record_.path()));
}

TEST_F(CompilerTest, TelemetrySpanCarriesTheOutputFingerprint) {
  env_.set("NPU_STANDIN_MODE", "echo");
  const std::vector<Model> models = dfg_models();
  auto receiver = std::make_shared<base::CapturingTraceReceiver>();
  auto previous = base::set_trace_receiver(receiver);
  auto result = Compiler().compile(models);
  base::set_trace_receiver(previous);
  ASSERT_TRUE(result.has_value()) << result.error().to_string();
  ASSERT_EQ(receiver->spans.size(), 1u);
  const base::TraceSpanRecord& span = receiver->spans[0];
  EXPECT_EQ(span.target, "telemetry");
  EXPECT_EQ(span.name, "Compiler");
  EXPECT_EQ(span.level, base::TraceLevel::Info);
  // echo answers with the model's own bytes
  const base::TraceFields expected = {
      {"cat", "velmora-compiler"},
      {"enf_fingerprint", std::to_string(output_fingerprint(*models[0].bytes))}};
  EXPECT_EQ(span.fields, expected);
  // The span was left as well as entered, so its duration is complete for whoever receives it.
  EXPECT_EQ(receiver->spans_left, 1u);
}

TEST_F(CompilerTest, CompilerVersionAnswersOrIsNotFound) {
  env_.set("NPU_STANDIN_VERSION", "2024.2.7");
  auto version = Compiler::compiler_version();
  ASSERT_TRUE(version.has_value()) << version.error().to_string();
  EXPECT_EQ(version->version, "2024.2.7");
  EXPECT_EQ(version->git_revision, "5a7e1d0c3");
  EXPECT_EQ(version->build_time, "2024-06-03T12:00:00Z");

  // This directory exists but holds no program, so the search itself comes up empty; the result is
  // an error value and nothing is thrown.
  env_.set("PATH", files_.path().string());
  auto missing = Compiler::compiler_version();
  ASSERT_TRUE(missing.is_error());
  EXPECT_TRUE(std::holds_alternative<BridgeError::NotFound>(missing.error().value));
}

}  // namespace
}  // namespace npu::bridge
