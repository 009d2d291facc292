// The unstride pass on a chain of aten operators in which each reads the transposed view that
// its producer wrote, at 1,000 and 100,000 operators: every view is bridged twice, the runner
// folds and bypasses the bridges and prunes what is left over. The time per operator should not
// grow with the graph's size.
//   build/release/benchmarks/unstride_benchmark
// Freed memory is kept (kept_heap_main.cc), so a large graph measured earlier in the same run
// scatters a small graph's allocations: compare the sizes of one case family run alone, e.g.
//   --benchmark_filter='^BM_UnstrideTransposedChain/' --benchmark_repetitions=3

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "aten/aten.h"
#include "ir/graph/graph.h"
#include "preprocess/unstride/unstride.h"

namespace {

using npu::ir::Graph;
using npu::ir_common::TensorIndex;

npu::ir_common::ElementType float32() {
  return npu::ir_common::ElementType(npu::ir_common::ElementKind::Float32);
}

// t0 plain input; operator k reads t<k> and writes t<k+1>, a transposed [4, 4] view; the last
// tensor is the output, plain when asked (as a traced model's output usually is).
std::unique_ptr<Graph> transposed_chain(std::uint64_t count, bool plain_output = false) {
  auto graph = std::make_unique<Graph>();
  graph->add_tensor(npu::ir_common::TensorLike::from_sizes({4, 4}, float32()));
  const std::int64_t sizes[] = {4, 4};
  const std::int64_t strides[] = {1, 4};
  const npu::ir_common::StridedShape transposed =
      npu::ir_common::StridedShape::from_sizes_strides(sizes, strides).value();
  for (std::uint64_t k = 1; k <= count; ++k) {
    graph->add_tensor(k == count && plain_output
                          ? npu::ir_common::TensorLike::from_sizes({4, 4}, float32())
                          : npu::ir_common::TensorLike::from_shape(transposed, float32()));
  }
  graph->inputs = {TensorIndex{0}};
  graph->outputs = {TensorIndex{count}};
  for (std::uint64_t k = 0; k < count; ++k) {
    npu::ir::kind::Aten relu{
        {TensorIndex{k}}, {TensorIndex{k + 1}}, npu::aten::Aten(npu::aten::op::Relu{})};
    graph->add_operator(npu::ir::OperatorKind(std::move(relu))).value();
  }
  return graph;
}

void run_unstride_chain(benchmark::State& state, bool plain_output) {
  const auto count = static_cast<std::uint64_t>(state.range(0));
  // One untimed run first: the 1,000-operator case repeats on memory the allocator already
  // holds, so without it the single 100,000-operator run would also pay for the process's first
  // touch of hundreds of megabytes, which says nothing about the pass.
  {
    std::unique_ptr<Graph> warm_up = transposed_chain(count, plain_output);
    if (!npu::preprocess::unstride_graph(*warm_up)) state.SkipWithError("the pass failed");
  }
  for (auto _ : state) {
    // Only the pass is timed: the graph is built, and released, untimed.
    state.PauseTiming();
    std::unique_ptr<Graph> graph = transposed_chain(count, plain_output);
    state.ResumeTiming();
    auto status = npu::preprocess::unstride_graph(*graph);
    if (!status) state.SkipWithError("the pass failed");
    benchmark::DoNotOptimize(status);
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
  state.counters["ns_per_operator"] =
      benchmark::Counter(static_cast<double>(count) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_UnstrideTransposedChain(benchmark::State& state) { run_unstride_chain(state, false); }

// The output is not rebuilt, so every operator of the chain is still needed when its output is
// bridged.
void BM_UnstrideTransposedChainPlainOutput(benchmark::State& state) {
  run_unstride_chain(state, true);
}

BENCHMARK(BM_UnstrideTransposedChainPlainOutput)
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnstrideTransposedChain)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
