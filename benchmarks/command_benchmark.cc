// Reading 10,000 tensor-unit execution commands (fetch unit, operation unit, adder tree, vector
// engine pass, commit unit) from one JSON array, parse and readers, and writing them back, beside
// nlohmann-json's parse and dump of the same text.
//   build/release/benchmarks/command_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/ir/ops/command/command_fixtures.h"

namespace {

using npu::ir::Command;
namespace fixtures = npu::ir::command_fixtures;

// Measures JSON reading and writing of one command list through npu::base and through
// nlohmann-json. The list and its text are function-local statics, each built on first use, and
// the text is written from the list, so the four benchmarks share the same data and divide by the
// same byte count. The configuration override has to be in place before the fixtures are built,
// and the npu::base benchmarks also request it themselves.
constexpr std::size_t kCommands = 10'000;

// The configuration the fixtures are built for, for the whole run.
void use_command_config() {
  // Being static, the override stays until the program ends; later calls find it already made and
  // change nothing.
  static const npu::config::ScopedConfigOverride config(fixtures::command_config());
}

const std::vector<Command>& commands() {
  static const std::vector<Command> list = [] {
    use_command_config();
    npu::ir::CommandTuExec exec = fixtures::full_tu_exec();
    exec.cast_compaction.reset();
    exec.transpose_engine.reset();
    exec.commit_to = fixtures::bare_tu_exec().commit_to;
    // The 10,000 entries are copies of a single command, so the text repeats one object.
    return std::vector<Command>(kCommands, Command{npu::ir::command::TuExec{exec}});
  }();
  return list;
}

const std::string& commands_text() {
  static const std::string text = npu::base::to_json_string(commands());
  return text;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * commands_text().size()));
}

void BM_LibraryParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(commands_text()));
  set_bytes(state);
}
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);

void BM_LibraryDump(benchmark::State& state) {
  // Parsed once ahead of the loop, which leaves only the dump in the timing.
  const nlohmann::json document = nlohmann::json::parse(commands_text());
  for (auto _ : state) benchmark::DoNotOptimize(document.dump());
  set_bytes(state);
}
BENCHMARK(BM_LibraryDump)->Unit(benchmark::kMillisecond);

void BM_ReadCommands(benchmark::State& state) {
  use_command_config();
  for (auto _ : state) {
    auto value = npu::base::parse_json_text(commands_text());
    // Parsing and conversion to typed commands are both timed, whereas the library's parse stops
    // at a generic tree.
    auto read = npu::base::from_value<std::vector<Command>>(*value);
    if (!read.has_value()) state.SkipWithError("the commands do not read");
    benchmark::DoNotOptimize(read);
  }
  set_bytes(state);
}
BENCHMARK(BM_ReadCommands)->Unit(benchmark::kMillisecond);

void BM_WriteCommands(benchmark::State& state) {
  use_command_config();
  const std::vector<Command>& list = commands();
  for (auto _ : state) benchmark::DoNotOptimize(npu::base::to_json_string(list));
  set_bytes(state);
}
BENCHMARK(BM_WriteCommands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
