// Reading a traced resnet50 graph module (every node, every parameter and buffer range)
// against the time the tracing stand-in takes to produce it, in the same run. The read
// benchmark reports its wall time as a fraction of the mean trace time (counter `of_trace`).
#include <benchmark/benchmark.h>
#include <pybind11/pybind11.h>

#include <chrono>

#include "fx/graph_module.h"
#include "traced_model_fixture.h"

namespace {

using npu::benchmarks::BM_TraceResnet50;
using npu::benchmarks::seconds_per_iteration;
using npu::benchmarks::trace_seconds;
using npu::benchmarks::traced_resnet50_scope;

BENCHMARK(BM_TraceResnet50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadResnet50(benchmark::State& state) {
  pybind11::object gm = traced_resnet50_scope()["gm"];
  std::size_t nodes = 0;
  std::size_t tensors = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    npu::fx::GraphModule module = npu::fx::GraphModule::extract(gm);
    nodes = module.graph.named_nodes.size();
    tensors = module.parameters.size() + module.buffers.size();
    benchmark::DoNotOptimize(module);
  }
  const double read_seconds = seconds_per_iteration(start, state);
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["tensors"] = static_cast<double>(tensors);
  if (trace_seconds > 0) state.counters["of_trace"] = read_seconds / trace_seconds;
}
BENCHMARK(BM_ReadResnet50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
