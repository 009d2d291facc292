// The import of a traced resnet50 (random weights, [1, 3, 224, 224]) against the time the
// tracing stand-in takes to produce it, in the same run. The import is all compile does to
// reach the DFG before it wraps the result (driver::import_dfg: FX read, tensor population,
// clustering, import, the whole-graph checks, preprocessing, merge and bindings); it must copy
// no parameter byte. The copy into owned memory that the DFG gets when it leaves compile is
// measured on its own. Counter `of_trace`: the wall time over the mean trace time.
#include <benchmark/benchmark.h>
#include <pybind11/eval.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "driver/compiled_graph.h"
#include "driver/import_dfg.h"
#include "traced_model_fixture.h"

namespace py = pybind11;

namespace {

using npu::benchmarks::BM_TraceResnet50;
using npu::benchmarks::seconds_per_iteration;
using npu::benchmarks::trace_seconds;
using npu::benchmarks::traced_resnet50_scope;

npu::ir::Graph import_resnet50(benchmark::State& state) {
  auto dfg = npu::driver::import_dfg(traced_resnet50_scope()["gm"], false);
  if (dfg.is_error()) {
    state.SkipWithError(dfg.error().to_string().c_str());
    return {};
  }
  return std::move(dfg).value();
}

// Bytes of the parameter tensors (those made for get_attr nodes) that the graph holds in
// memory of its own, and in memory lent by PyTorch. Constants the import makes itself, such as
// wrapped scalars, are not parameters.
std::pair<std::size_t, std::size_t> parameter_bytes(const npu::ir::Graph& dfg) {
  static const auto attributes = [] {
    std::set<std::string> names;
    for (auto name : py::eval("[n.name for n in gm.graph.nodes if n.op == 'get_attr']",
                              traced_resnet50_scope())) {
      names.insert(name.cast<std::string>());
    }
    return names;
  }();
  std::size_t owned = 0;
  std::size_t lent = 0;
  for (const auto& [index, tensor] : dfg.tensors.inner.map) {
    const auto* some = std::get_if<npu::ir_common::tensor_source::Some>(&tensor.source.value);
    if (some == nullptr) continue;
    const bool parameter =
        std::any_of(some->tensor_uids.begin(), some->tensor_uids.end(), [](const auto& uid) {
          const auto* torch = std::get_if<npu::ir_common::tensor_uid::PyTorch>(&uid.value);
          return torch != nullptr && attributes.count(torch->node) != 0;
        });
    if (!parameter) continue;
    (tensor.buffer.storage().is_foreign() ? lent : owned) += tensor.buffer.as_bytes().size();
  }
  return {owned, lent};
}

BENCHMARK(BM_TraceResnet50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportResnet50(benchmark::State& state) {
  std::size_t operators = 0;
  std::pair<std::size_t, std::size_t> bytes;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    npu::ir::Graph dfg = import_resnet50(state);
    operators = dfg.operators.operators.size();
    bytes = parameter_bytes(dfg);
    benchmark::DoNotOptimize(dfg);
  }
  const double import_seconds = seconds_per_iteration(start, state);
  if (bytes.first != 0 || bytes.second == 0) {
    state.SkipWithError("the import copied parameter bytes");
  }
  state.counters["operators"] = static_cast<double>(operators);
  state.counters["lent_MB"] = static_cast<double>(bytes.second) / 1e6;
  if (trace_seconds > 0) state.counters["of_trace"] = import_seconds / trace_seconds;
}
BENCHMARK(BM_ImportResnet50)->Unit(benchmark::kMillisecond)->Iterations(5);

// The copy into owned memory as the DFG leaves compile (CompiledGraph::from_dfg).
void BM_OwnResnet50Parameters(benchmark::State& state) {
  npu::ir::Graph imported = import_resnet50(state);
  double copy_seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    npu::ir::Graph dfg = imported;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    npu::driver::own_lent_memory(dfg);
    copy_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(dfg);
  }
  const double mean = copy_seconds / static_cast<double>(state.iterations());
  state.counters["owned_MB"] = static_cast<double>(parameter_bytes(imported).second) / 1e6;
  if (trace_seconds > 0) state.counters["of_trace"] = mean / trace_seconds;
}
BENCHMARK(BM_OwnResnet50Parameters)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
