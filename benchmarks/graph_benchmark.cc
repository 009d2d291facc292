// Building graphs through add_operator and replacing every operator once through copy_operator,
// checking them whole (verify) and pruning them (remove_unused): a chain (each operator reads
// the previous one's output) and a fan-out (a tree in which every tensor feeds eight operators),
// at 1,000 and 100,000 operators. The time per operator should not grow with the graph's size.
//   build/release/benchmarks/graph_benchmark
// Freed memory is kept (kept_heap_main.cc), so a large graph measured earlier in the same run
// scatters a small graph's allocations: compare the sizes of one case family run alone, e.g.
//   --benchmark_filter='^BM_RemoveUnusedFanOut/' --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "benchmarks/kept_heap.h"
#include "ir/graph/graph.h"
#include "ir/graph/operator_mut.h"

namespace {

using npu::ir::Graph;
using npu::ir::OperatorIndex;
using npu::ir_common::TensorIndex;

constexpr std::uint64_t kFanOut = 8;

npu::ir_common::TensorLike tensor() {
  return npu::ir_common::TensorLike::from_sizes(
      {4}, npu::ir_common::ElementType(npu::ir_common::ElementKind::Float32));
}

Graph tensors_only(std::uint64_t count) {
  Graph graph;
  for (std::uint64_t i = 0; i <= count; ++i) graph.add_tensor(tensor());
  graph.inputs = {TensorIndex{0}};
  graph.outputs = {TensorIndex{count}};
  return graph;
}

// Operator k reads tensor read(k) and writes tensor k + 1; the last tensor is the output, so in
// the chain every operator is used and in the fan-out those on the last leaf's path.
void build(Graph& graph, std::uint64_t count, bool fan_out) {
  for (std::uint64_t k = 0; k < count; ++k) {
    const std::uint64_t read = fan_out ? (k == 0 ? 0 : (k - 1) / kFanOut + 1) : k;
    auto added = graph.add_operator(npu::ir::kind::Noop{TensorIndex{read}, TensorIndex{k + 1}});
    benchmark::DoNotOptimize(added);
  }
}

void replace_all(Graph& graph, std::uint64_t count) {
  for (std::uint64_t k = 0; k < count; ++k) {
    auto copied = graph.copy_operator(OperatorIndex{k});
    benchmark::DoNotOptimize(copied);
  }
}

void per_operator_counter(benchmark::State& state, std::uint64_t count) {
  state.counters["ns_per_operator"] = benchmark::Counter(
      static_cast<double>(count) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void run(benchmark::State& state, bool fan_out) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    // Only the operators are timed: the tensors are made, and the graph released, untimed.
    state.PauseTiming();
    auto graph = std::make_unique<Graph>(tensors_only(count));
    state.ResumeTiming();
    build(*graph, count, fan_out);
    replace_all(*graph, count);
    benchmark::DoNotOptimize(graph);
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
  per_operator_counter(state, count);
}

// Only the whole-graph check is timed; the graph is built once.
void run_verify(benchmark::State& state, bool fan_out) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  Graph graph = tensors_only(count);
  build(graph, count, fan_out);
  for (auto _ : state) {
    auto verified = graph.verify();
    benchmark::DoNotOptimize(verified);
  }
  per_operator_counter(state, count);
}

// Only the pruning is timed, with the allocator's merge of the blocks it freed; each iteration
// prunes a freshly built graph (in the fan-out all but the last leaf's path goes).
void run_remove_unused(benchmark::State& state, bool fan_out) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto graph = std::make_unique<Graph>(tensors_only(count));
    build(*graph, count, fan_out);
    state.ResumeTiming();
    auto removed = graph->remove_unused();
    benchmark::DoNotOptimize(removed);
    npu::benchmarks::merge_freed_blocks();
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
  per_operator_counter(state, count);
}

void BM_Chain(benchmark::State& state) { run(state, false); }
void BM_FanOut(benchmark::State& state) { run(state, true); }
void BM_VerifyChain(benchmark::State& state) { run_verify(state, false); }
void BM_VerifyFanOut(benchmark::State& state) { run_verify(state, true); }
void BM_RemoveUnusedChain(benchmark::State& state) { run_remove_unused(state, false); }
void BM_RemoveUnusedFanOut(benchmark::State& state) { run_remove_unused(state, true); }

BENCHMARK(BM_Chain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FanOut)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyFanOut)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveUnusedChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RemoveUnusedFanOut)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
