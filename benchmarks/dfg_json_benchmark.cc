// Writing a stored graph of 100,000 operators and reading it back (parse, then the readers),
// beside nlohmann-json's dump and parse of the same text.
//   build/release/benchmarks/dfg_json_benchmark

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/stored_form.h"

namespace {

using npu::ir::Graph;
using npu::ir::Operator;
using npu::ir_common::TensorIndex;

// Times each stage of a large graph's trip through JSON: writing, parsing, and building the graph
// from the parsed value. Three statics depend on one another in turn: the graph gives the text,
// and the text gives the nlohmann-json tree. All the benchmarks therefore handle the same
// document, and their rates are based on the length of its text.
constexpr std::uint64_t kOperators = 100'000;

// A chain of operators of a few kinds over one small tensor per operator.
const Graph& chain() {
  static const Graph graph = [] {
    npu::ir::SerializedGraph stored;
    const auto tensor = npu::ir_common::TensorLike::from_sizes(
        {1, 64, 56, 56}, npu::ir_common::ElementType(npu::ir_common::ElementKind::Float32));
    // The bound is inclusive because a chain of 100,000 operators needs 100,001 tensors: operator
    // i reads tensor i and writes tensor i + 1, so the last one writes tensor 100,000.
    for (std::uint64_t i = 0; i <= kOperators; ++i) stored.tensors.push(tensor);
    for (std::uint64_t i = 0; i < kOperators; ++i) {
      const TensorIndex in{i};
      const TensorIndex out{i + 1};
      npu::ir::OperatorKind kind;
      // The kinds rotate: operator 0 is a Noop, 1 a Concatenation, 2 a Slice, 3 a Noop again.
      // Operator 99,999 is a Noop, which makes 33,334 of those and 33,333 of each other kind.
      switch (i % 3) {
        case 0: kind = npu::ir::kind::Noop{in, out}; break;
        case 1: kind = npu::ir::kind::Concatenation{{in, in}, out, npu::ir_common::AxisIndex{1}}; break;
        default: kind = npu::ir::kind::Slice{in, out, {0, 0, 4, 4}, {1, 1, 1, -1}}; break;
      }
      stored.operators.add_operator(Operator{"op_" + std::to_string(i), std::move(kind)});
    }
    stored.inputs = {TensorIndex{0}};
    stored.outputs = {TensorIndex{kOperators}};
    return Graph::from_serialized(std::move(stored));
  }();
  return graph;
}

const std::string& text() {
  static const std::string t = npu::base::to_json_string(chain());
  return t;
}

const nlohmann::json& tree() {
  static const nlohmann::json t = nlohmann::json::parse(text());
  return t;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void BM_WriteStoredGraph(benchmark::State& state) {
  const Graph& graph = chain();
  for (auto _ : state) benchmark::DoNotOptimize(npu::base::to_json_string(graph));
  set_bytes(state);
}
BENCHMARK(BM_WriteStoredGraph)->Unit(benchmark::kMillisecond);

void BM_LibraryDump(benchmark::State& state) {
  // Fetched before the loop so that a first call, which parses the whole text, is not timed as
  // dumping.
  const nlohmann::json& t = tree();
  for (auto _ : state) benchmark::DoNotOptimize(t.dump());
  set_bytes(state);
}
BENCHMARK(BM_LibraryDump)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  // Stops at the parsed value; no graph is built here.
  for (auto _ : state) benchmark::DoNotOptimize(npu::base::parse_json_text(text()));
  set_bytes(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

void BM_ReadStoredGraphAfterParse(benchmark::State& state) {
  // One parse serves all iterations, so only from_value is timed. Reading a graph from text costs
  // this time plus that of BM_ParseOnly.
  auto value = npu::base::parse_json_text(text());
  for (auto _ : state) benchmark::DoNotOptimize(Graph::from_value(*value));
  set_bytes(state);
}
BENCHMARK(BM_ReadStoredGraphAfterParse)->Unit(benchmark::kMillisecond);

void BM_LibraryParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text()));
  set_bytes(state);
}
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
