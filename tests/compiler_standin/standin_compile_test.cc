// The stand-in's compile answers on real containers, the files a compile leaves behind and the
// record of each run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bridge.pb.h"
#include "container/edf/edf_sample.h"
#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "tests/compiler_standin/run_standin.h"
#include "tests/compiler_standin/standin_files.h"

namespace npu::standin::testing {
namespace {

ir_common::TensorLike standin_bool_tensor(std::vector<std::uint8_t> bytes) {
  auto tensor = ir_common::TensorLike::from_sizes({bytes.size()}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
  return tensor;
}

// Tensors 0 -> 1 -> 2 through two Noops, input 0, output 2.
ir::Graph standin_small_graph() {
  ir::SerializedGraph stored;
  stored.tensors.push(standin_bool_tensor({1, 2, 3}));
  stored.tensors.push(standin_bool_tensor({0, 0, 0}));
  stored.tensors.push(standin_bool_tensor({7, 7, 7}));
  stored.inputs = {ir_common::TensorIndex{0}};
  stored.outputs = {ir_common::TensorIndex{2}};
  stored.operators.add_operator(ir::Operator{"first", ir::kind::Noop{ir_common::TensorIndex{0}, ir_common::TensorIndex{1}}});
  stored.operators.add_operator(ir::Operator{"second", ir::kind::Noop{ir_common::TensorIndex{1}, ir_common::TensorIndex{2}}});
  return ir::Graph::from_serialized(std::move(stored));
}

std::string standin_dfg_container() {
  auto bytes = container::VelmoraIR{standin_small_graph()}.to_bytes();
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

// The small graph's tensors and ends, no executions.
container::Lir standin_small_lir() {
  ir::Graph graph = standin_small_graph();
  container::Lir lir;
  lir.tensors = graph.tensors;
  lir.inputs = graph.inputs;
  lir.outputs = graph.outputs;
  return lir;
}

std::string standin_lir_container() {
  container::Lir lir = standin_small_lir();
  auto bytes = container::VelmoraIR{std::move(lir)}.to_bytes();
  if (!bytes) return {};
  return std::string(bytes->begin(), bytes->end());
}

container::VelmoraIR standin_read_output(const std::string& bytes) {
  auto read = container::VelmoraIR::from_bytes(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(read.has_value()) << read.error().message();
  if (!read) return container::VelmoraIR{};
  return std::move(read).value();
}

bridge_proto::CompileResponse compile_answer_of(const ChildResult& result) {
  bridge_proto::CompileResponse answer;
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_GE(result.output.size(), 8u);
  if (result.output.size() >= 8) {
    EXPECT_TRUE(answer.ParseFromString(result.output.substr(8)));
  }
  return answer;
}

TEST(StandinCompileTest, DfgTargetReturnsTheGraphWithItsEndsAndModelCount) {
  std::string dfg = standin_dfg_container();
  ASSERT_FALSE(dfg.empty());
  auto answer = compile_answer_of(run_standin(compile_request_frame("dfg", {dfg, dfg}), {}));
  ASSERT_EQ(answer.result_case(), bridge_proto::CompileResponse::kCompilerOutput);
  const auto& output = answer.compiler_output();
  EXPECT_EQ(output.number_of_models(), 2u);
  EXPECT_EQ(std::vector<std::uint32_t>(output.inputs().begin(), output.inputs().end()), std::vector<std::uint32_t>{0});
  EXPECT_EQ(std::vector<std::uint32_t>(output.outputs().begin(), output.outputs().end()), std::vector<std::uint32_t>{2});
  auto read = standin_read_output(output.output());
  const auto* graph = std::get_if<ir::Graph>(&read.value);
  ASSERT_NE(graph, nullptr);
  EXPECT_TRUE(*graph == standin_small_graph());
}

// The LIR holds the DFG's tensors (data included), its ends and one execution of its operators.
TEST(StandinCompileTest, LirTargetReturnsAnLirOfTheGraph) {
  auto answer = compile_answer_of(run_standin(compile_request_frame("lir", {standin_dfg_container()}), {}));
  ASSERT_EQ(answer.result_case(), bridge_proto::CompileResponse::kCompilerOutput);
  EXPECT_EQ(answer.compiler_output().number_of_models(), 1u);
  auto read = standin_read_output(answer.compiler_output().output());
  const auto* lir = std::get_if<container::Lir>(&read.value);
  ASSERT_NE(lir, nullptr);
  ir::Graph graph = standin_small_graph();
  EXPECT_TRUE(ir::same_tensors(lir->tensors, graph.tensors));
  EXPECT_EQ(lir->inputs, graph.inputs);
  EXPECT_EQ(lir->outputs, graph.outputs);
  ASSERT_EQ(lir->executions.size(), 1u);
  std::vector<std::string> names;
  for (const auto& op : lir->executions[0].instructions) names.push_back(op.name);
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

// Models the trivial lowering refuses are answered with an error kind, never a crash.
TEST(StandinCompileTest, UnusableModelsAndTargetsAreAnsweredWithErrorKinds) {
  std::string dfg = standin_dfg_container();
  struct Case {
    std::string target;
    std::vector<std::string> models;
    bridge_proto::CompileErrorKind kind;
  };
  for (const Case& c : std::vector<Case>{
           {"dfg", {}, bridge_proto::EMPTY_INPUT_FILE},
           {"dfg", {""}, bridge_proto::EMPTY_INPUT_FILE},
           {"dfg", {"not a container"}, bridge_proto::INVALID_FORMAT},
           {"gir", {dfg}, bridge_proto::BAD_USER_COMMAND},
           {"lir", {standin_lir_container()}, bridge_proto::INVALID_MODEL},  // lowers only a DFG
           {"", {"not a container"}, bridge_proto::INVALID_FORMAT},  // absent target: edf
       }) {
    auto answer = compile_answer_of(run_standin(compile_request_frame(c.target, c.models), {}));
    EXPECT_EQ(answer.result_case(), bridge_proto::CompileResponse::kError) << c.target;
    EXPECT_EQ(answer.error(), c.kind) << c.target;
  }
}

// An edf compile: one Cpu node holding the LIR program of a DFG, or the LIR model itself; with
// the node-count knob, the sample EDF of that many Npu then Cpu nodes, whatever the model.
TEST(StandinCompileTest, EdfTargetReturnsAnEdfOfTheAskedNodes) {
  struct Case {
    const char* name;
    std::string target;
    std::string model;
    std::map<std::string, std::string> knobs;
    std::vector<bool> node_is_npu;
  };
  for (const Case& c : std::vector<Case>{
           {"dfg", "edf", standin_dfg_container(), {}, {false}},
           {"dfg, target absent", "", standin_dfg_container(), {}, {false}},
           {"lir", "edf", standin_lir_container(), {}, {false}},
           {"2 npu 1 cpu", "edf", standin_dfg_container(), {{"NPU_STANDIN_EDF_NODES", "2,1"}}, {true, true, false}},
           {"lir, 0 npu 2 cpu", "edf", standin_lir_container(), {{"NPU_STANDIN_EDF_NODES", "0,2"}}, {false, false}},
       }) {
    SCOPED_TRACE(c.name);
    auto answer = compile_answer_of(run_standin(compile_request_frame(c.target, {c.model}), c.knobs));
    ASSERT_EQ(answer.result_case(), bridge_proto::CompileResponse::kCompilerOutput);
    const auto& output = answer.compiler_output();
    EXPECT_EQ(output.number_of_models(), 1u);
    EXPECT_EQ(std::vector<std::uint32_t>(output.inputs().begin(), output.inputs().end()), std::vector<std::uint32_t>{0});
    EXPECT_EQ(std::vector<std::uint32_t>(output.outputs().begin(), output.outputs().end()), std::vector<std::uint32_t>{2});
    auto read = standin_read_output(output.output());
    const auto* edf = std::get_if<container::EdfGraph>(&read.value);
    ASSERT_NE(edf, nullptr);
    std::vector<bool> kinds;
    for (const auto& node : edf->nodes) kinds.push_back(node.kind.is_npu());
    EXPECT_EQ(kinds, c.node_is_npu);
    if (c.knobs.empty()) {
      // The one Cpu node holds the model's tensors, data included, and reads and writes its ends.
      const auto& program = std::get<container::edf_node_kind::Cpu>(edf->nodes[0].kind.value).program;
      container::Lir lir = standin_small_lir();
      EXPECT_TRUE(ir::same_tensors(program.tensors, lir.tensors));
      EXPECT_EQ(program.inputs, lir.inputs);
      EXPECT_EQ(edf->nodes[0].inputs, lir.inputs);
      EXPECT_EQ(edf->nodes[0].outputs, lir.outputs);
      EXPECT_EQ(edf->inputs, lir.inputs);
      EXPECT_EQ(edf->outputs, lir.outputs);
      EXPECT_EQ(edf->placeholders.size(), 2u);
    } else {
      // The fixed records, each node in its place.
      const auto npu = static_cast<std::uint64_t>(std::count(kinds.begin(), kinds.end(), true));
      EXPECT_TRUE(*edf == container::sample_edf(npu, kinds.size() - npu));
    }
  }
}

TEST(StandinCompileTest, ReplyFileBytesComeBackWithTheModelsEnds) {
  ScratchDir scratch;
  write_scratch_file(scratch.file("reply"), "junk of another level");
  auto answer = compile_answer_of(
      run_standin(compile_request_frame("lir", {standin_dfg_container()}), {{"NPU_STANDIN_REPLY_FILE", scratch.file("reply")}}));
  ASSERT_EQ(answer.result_case(), bridge_proto::CompileResponse::kCompilerOutput);
  EXPECT_EQ(answer.compiler_output().output(), "junk of another level");
  EXPECT_EQ(answer.compiler_output().inputs_size(), 1);
  EXPECT_EQ(answer.compiler_output().outputs_size(), 1);

  auto missing = compile_answer_of(
      run_standin(compile_request_frame("lir", {"abc"}), {{"NPU_STANDIN_REPLY_FILE", scratch.file("absent")}}));
  EXPECT_EQ(missing.error(), bridge_proto::FILE_IO);
}

// The graph and log land at the request's paths and one entry of the asked kind in the working
// directory, also when the compile then fails.
TEST(StandinCompileTest, LeavesGraphLogAndOneWorkingEntry) {
  struct Case {
    const char* knob;
    std::string name;
    std::filesystem::file_type type;
  };
  for (const Case& c : std::vector<Case>{
           {"file", "standin-work.txt", std::filesystem::file_type::regular},
           {"non-utf8", "standin-\xff.txt", std::filesystem::file_type::regular},
           {"symlink", "standin-link", std::filesystem::file_type::symlink},
           {"directory", "standin-dir", std::filesystem::file_type::directory},
       }) {
    ScratchDir scratch;
    std::filesystem::create_directory(scratch.path() / "work");
    bridge_proto::Compile paths;
    paths.mutable_options()->set_graph_path(scratch.file("t.lir.dot"));
    paths.set_log_path(scratch.file("t.log"));
    paths.set_working_dir(scratch.file("work"));
    auto answer = compile_answer_of(run_standin(compile_request_frame("lir", {"abc"}, paths),
                                                {{"NPU_STANDIN_WORK_ENTRY", c.knob}, {"NPU_STANDIN_MODE", "error:1"}}));
    EXPECT_EQ(answer.error(), bridge_proto::COMPILATION);
    EXPECT_FALSE(read_scratch_file(scratch.file("t.lir.dot")).empty()) << c.knob;
    EXPECT_FALSE(read_scratch_file(scratch.file("t.log")).empty()) << c.knob;
    std::vector<std::filesystem::directory_entry> entries(std::filesystem::directory_iterator(scratch.path() / "work"), {});
    ASSERT_EQ(entries.size(), 1u) << c.knob;
    EXPECT_EQ(entries[0].path().filename().string(), c.name);
    EXPECT_EQ(entries[0].symlink_status().type(), c.type) << c.knob;
  }
}

TEST(StandinCompileTest, UnwritableGraphPathIsAFileIoError) {
  bridge_proto::Compile paths;
  paths.mutable_options()->set_graph_path("/nonexistent-standin-dir/t.lir.dot");
  auto answer = compile_answer_of(run_standin(compile_request_frame("lir", {"abc"}, paths), {}));
  EXPECT_EQ(answer.error(), bridge_proto::FILE_IO);
}

// Two runs leave two numbered records: the frames as sent and the environments as seen.
TEST(StandinRecordTest, EachRunLeavesItsFrameAndEnvironment) {
  ScratchDir scratch;
  std::string compile = compile_request_frame("lir", {"abc"});
  run_standin(kVersionRequestFrame, {{"NPU_STANDIN_RECORD_DIR", scratch.path().string()}, {"STANDIN_MARK", "first"}});
  run_standin(compile, {{"NPU_STANDIN_RECORD_DIR", scratch.path().string()}, {"STANDIN_MARK", "second"}});

  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"1.env", "1.frame", "2.env", "2.frame"}));
  EXPECT_EQ(read_scratch_file(scratch.file("1.frame")), kVersionRequestFrame);
  EXPECT_EQ(read_scratch_file(scratch.file("2.frame")), compile);
  EXPECT_NE(read_scratch_file(scratch.file("1.env")).find("\nSTANDIN_MARK=first\n"), std::string::npos);
  EXPECT_NE(read_scratch_file(scratch.file("2.env")).find("\nSTANDIN_MARK=second\n"), std::string::npos);
}

// A run that reads no request still counts: its environment is recorded, no frame.
TEST(StandinRecordTest, UnreadRequestLeavesOnlyTheEnvironment) {
  ScratchDir scratch;
  run_standin(kVersionRequestFrame, {{"NPU_STANDIN_RECORD_DIR", scratch.path().string()}, {"NPU_STANDIN_MODE", "close-unread"}});
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "1.env"));
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "1.frame"));
}

}  // namespace
}  // namespace npu::standin::testing
