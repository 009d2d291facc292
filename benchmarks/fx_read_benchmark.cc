// Reading a traced resnet50 graph module (every node, every parameter and buffer range)
// against the time the tracing stand-in takes to produce it, in the same run. The read
// benchmark reports its wall time as a fraction of the mean trace time (counter `of_trace`).
#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <chrono>

#include "fx/graph_module.h"

namespace py = pybind11;

namespace {

py::dict& scope() {
  static py::scoped_interpreter* interpreter = new py::scoped_interpreter();
  static py::dict* scope = [] {
    auto* s = new py::dict();
    (*s)["__builtins__"] = py::module_::import("builtins");
    py::exec(R"PY(
import sys
sys.path.insert(0, SOURCE_DIR + "/python")
import torch, torchvision, velmora_torch_ext
torch.manual_seed(0)
model = torchvision.models.resnet50().eval()
x = torch.randn(1, 3, 224, 224)
def trace():
    return velmora_torch_ext.trace_module(model, [x], {})
gm = trace()
)PY",
             [s] {
               (*s)["SOURCE_DIR"] = NPU_SOURCE_DIR;
               return *s;
             }());
    return s;
  }();
  (void)interpreter;
  return *scope;
}

double trace_seconds = 0;

void BM_TraceResnet50(benchmark::State& state) {
  py::object trace = scope()["trace"];
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    py::object gm = trace();
    benchmark::DoNotOptimize(gm.ptr());
  }
  trace_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                  static_cast<double>(state.iterations());
}
BENCHMARK(BM_TraceResnet50)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadResnet50(benchmark::State& state) {
  py::object gm = scope()["gm"];
  std::size_t nodes = 0;
  std::size_t tensors = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    npu::fx::GraphModule module = npu::fx::GraphModule::extract(gm);
    nodes = module.graph.named_nodes.size();
    tensors = module.parameters.size() + module.buffers.size();
    benchmark::DoNotOptimize(module);
  }
  const double read_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["tensors"] = static_cast<double>(tensors);
  if (trace_seconds > 0) state.counters["of_trace"] = read_seconds / trace_seconds;
}
BENCHMARK(BM_ReadResnet50)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
