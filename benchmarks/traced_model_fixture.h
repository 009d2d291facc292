#pragma once
// The setup shared by the benchmarks over traced models: an embedded interpreter with one scope
// per torchvision model, holding the model with random weights (seed 0), an input `x` of
// [1, 3, 224, 224], `trace()` (the stand-in's tracing of the two) and `gm`, traced once; and the
// trace benchmark of resnet50 whose mean time others report against (counter `of_trace`). A
// program registers BM_TraceResnet50 before the benchmarks that read `trace_seconds`, which
// stays 0 until it ran.

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <chrono>
#include <map>
#include <string>

namespace npu::benchmarks {

// The interpreter starts on first use and is never finalised: the benchmarks end with the process.
inline pybind11::dict& traced_model_scope(const std::string& model) {
  static auto* interpreter = new pybind11::scoped_interpreter();
  static auto* scopes = new std::map<std::string, pybind11::dict>();
  (void)interpreter;
  auto found = scopes->find(model);
  if (found != scopes->end()) return found->second;
  pybind11::dict s;
  s["__builtins__"] = pybind11::module_::import("builtins");
  s["SOURCE_DIR"] = NPU_SOURCE_DIR;
  s["MODEL"] = model;
  pybind11::exec(R"PY(
import sys
sys.path.insert(0, SOURCE_DIR + "/python")
import torch, torchvision, velmora_torch_ext
torch.manual_seed(0)
model = getattr(torchvision.models, MODEL)().eval()
x = torch.randn(1, 3, 224, 224)
def trace():
    return velmora_torch_ext.trace_module(model, [x], {})
gm = trace()
)PY",
                 s);
  return scopes->emplace(model, std::move(s)).first->second;
}

inline pybind11::dict& traced_resnet50_scope() { return traced_model_scope("resnet50"); }

// The mean wall time of one trace, in seconds.
inline double trace_seconds = 0;

inline double seconds_per_iteration(std::chrono::steady_clock::time_point start,
                                    const benchmark::State& state) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
         static_cast<double>(state.iterations());
}

inline void BM_TraceResnet50(benchmark::State& state) {
  pybind11::object trace = traced_resnet50_scope()["trace"];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    pybind11::object gm = trace();
    benchmark::DoNotOptimize(gm.ptr());
  }
  trace_seconds = seconds_per_iteration(start, state);
}

}  // namespace npu::benchmarks
