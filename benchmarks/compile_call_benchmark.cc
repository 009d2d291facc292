// The whole compile call to the DFG on a traced resnet50 and a traced mobilenet_v3_large (random
// weights, [1, 3, 224, 224]; the trace itself is excluded), step by step, against a plain memcpy
// of the parameter bytes into fresh memory in the same run:
//   memcpy     every parameter storage copied into one newly allocated block
//   import     driver::import_dfg: FX read to the checked DFG, parameters lent, none copied
//   owned copy driver::own_lent_memory, as the DFG leaves compile: once per storage (checked)
//   serialize  CompiledGraph::serialize written into a new Python bytes object
//   dump       the "<tag>.dfg" file streamed from the graph's buffers
//   compile    compile_impl(gm, [x], target_ir="dfg") skipping the trace (import and owned
//              copy), then serialising its result
// The parameter bytes are those of the storages the imported DFG borrows (`param_MB`).
//
// Every step runs on a heap whose free memory went back to the system (malloc_trim), so each
// allocation meets fresh pages as in a new process, with the kernel's peak mark reset
// (/proc/self/clear_refs). Counters: `of_memcpy`, the step's mean wall time over the memcpy's;
// `growth`, the peak resident size past the size at the start, in parameter bytes, the largest
// over the iterations (the compile call's own; `serialize_growth` that of serialising its
// result afterwards, on the heap as the call left it, untrimmed).
//   build/release/benchmarks/compile_call_benchmark
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pybind11/eval.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <string>
#include <unistd.h>

#include "driver/compile_driver.h"
#include "driver/compiled_graph.h"
#include "driver/dump_files.h"
#include "driver/import_dfg.h"
#include "driver/python_bytes.h"
#include "traced_model_fixture.h"

namespace py = pybind11;

namespace {

using npu::benchmarks::traced_model_scope;

// The memcpy's mean time per model, set by BM_MemcpyParameters, which runs first.
std::map<std::string, double> memcpy_seconds;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A value of /proc/self/status in bytes (the lines are in kB); 0 when absent.
std::size_t status_bytes(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
  }
  return 0;
}

// The peak resident size reached since construction, over the resident size at construction;
// with `trim`, freed heap memory goes back to the system first.
class PeakGrowth {
 public:
  explicit PeakGrowth(bool trim) {
    if (trim) malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = status_bytes("VmRSS");
  }
  std::size_t bytes() const {
    const std::size_t peak = status_bytes("VmHWM");
    return peak > start_ ? peak - start_ : 0;
  }

 private:
  std::size_t start_ = 0;
};

npu::ir::Graph import_model(benchmark::State& state, const std::string& model) {
  auto dfg = npu::driver::import_dfg(traced_model_scope(model)["gm"], false);
  if (dfg.is_error()) {
    state.SkipWithError(dfg.error().to_string().c_str());
    return {};
  }
  return std::move(dfg).value();
}

// Each distinct storage block the graph's tensors hold, foreign (lent) or owned.
std::set<const npu::ir_common::BufferStorage*> storages(const npu::ir::Graph& dfg, bool foreign) {
  std::set<const npu::ir_common::BufferStorage*> blocks;
  for (const auto& [index, tensor] : dfg.tensors.inner.map) {
    const auto& block = tensor.buffer.storage();
    if (block.is_foreign() == foreign && block.length() != 0) blocks.insert(&block);
  }
  return blocks;
}

std::size_t total_length(const std::set<const npu::ir_common::BufferStorage*>& blocks) {
  std::size_t total = 0;
  for (const auto* block : blocks) total += block->length();
  return total;
}

// The imported DFG of a model, made once, and the bytes of the storages it borrows.
struct Imported {
  npu::ir::Graph dfg;
  std::size_t parameter_bytes = 0;
};

const Imported& imported(benchmark::State& state, const std::string& model) {
  static auto* models = new std::map<std::string, Imported>();
  auto found = models->find(model);
  if (found == models->end()) {
    npu::ir::Graph dfg = import_model(state, model);
    const std::size_t bytes = total_length(storages(dfg, true));
    found = models->emplace(model, Imported{std::move(dfg), bytes}).first;
  }
  return found->second;
}

// The time and peak growth of one benchmark's steps.
struct Measured {
  double seconds = 0;
  std::size_t growth = 0;  // the largest over the steps
};

// Runs one step with the peak mark reset, timing it, on a trimmed heap unless `trim` is false.
// What the step makes is kept by the caller and released after the measurement.
template <class Step>
void measure(Measured& measured, Step&& step, bool trim = true) {
  const PeakGrowth peak(trim);
  const auto start = std::chrono::steady_clock::now();
  step();
  measured.seconds += seconds_since(start);
  measured.growth = std::max(measured.growth, peak.bytes());
}

// Counters `of_memcpy` and `growth` (in parameter bytes).
void report(benchmark::State& state, const std::string& model, const Measured& measured) {
  const double mean = measured.seconds / static_cast<double>(state.iterations());
  const auto found = memcpy_seconds.find(model);
  if (found != memcpy_seconds.end()) state.counters["of_memcpy"] = mean / found->second;
  state.counters["growth"] = static_cast<double>(measured.growth) /
                             static_cast<double>(imported(state, model).parameter_bytes);
}

void BM_MemcpyParameters(benchmark::State& state, std::string model) {
  const auto lent = storages(imported(state, model).dfg, true);
  const std::size_t total = total_length(lent);
  Measured measured;
  for (auto _ : state) {
    std::byte* block = nullptr;
    measure(measured, [&] {
      block = static_cast<std::byte*>(::operator new(total));
      std::byte* next = block;
      for (const auto* storage : lent) {
        std::memcpy(next, storage->pointer(), storage->length());
        next += storage->length();
      }
      benchmark::DoNotOptimize(block);
      benchmark::ClobberMemory();
    });
    ::operator delete(block);
  }
  memcpy_seconds[model] = measured.seconds / static_cast<double>(state.iterations());
  state.counters["param_MB"] = static_cast<double>(total) / 1e6;
  state.counters["GB_per_s"] = static_cast<double>(total) / memcpy_seconds[model] / 1e9;
  report(state, model, measured);
}

void BM_Import(benchmark::State& state, std::string model) {
  imported(state, model);
  Measured measured;
  for (auto _ : state) {
    npu::ir::Graph dfg;
    measure(measured, [&] { dfg = import_model(state, model); });
  }
  report(state, model, measured);
}

void BM_OwnedCopy(benchmark::State& state, std::string model) {
  const npu::ir::Graph& dfg = imported(state, model).dfg;
  Measured measured;
  std::size_t owned = 0;
  for (auto _ : state) {
    npu::ir::Graph copy = dfg;
    measure(measured, [&] { npu::driver::own_lent_memory(copy); });
    owned = total_length(storages(copy, false)) - total_length(storages(dfg, false));
    if (!storages(copy, true).empty()) state.SkipWithError("lent memory left in the graph");
  }
  // One copy per lent storage: the owned blocks add up to the lent ones, no more.
  if (owned != imported(state, model).parameter_bytes) state.SkipWithError("not one copy per storage");
  state.counters["owned_MB"] = static_cast<double>(owned) / 1e6;
  report(state, model, measured);
}

void BM_Serialize(benchmark::State& state, std::string model) {
  const auto compiled = npu::driver::CompiledGraph::from_dfg(imported(state, model).dfg, std::nullopt);
  Measured measured;
  std::size_t size = 0;
  for (auto _ : state) {
    py::bytes bytes;
    measure(measured, [&] { bytes = npu::driver::to_python_bytes(compiled.serialize().value()); });
    size = static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()));
  }
  state.counters["MB"] = static_cast<double>(size) / 1e6;
  report(state, model, measured);
}

void BM_Dump(benchmark::State& state, std::string model) {
  const npu::ir::Graph& dfg = imported(state, model).dfg;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("compile_call_benchmark." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const npu::driver::DumpOptions dump{dir.string(), model};
  Measured measured;
  for (auto _ : state) {
    measure(measured, [&] { npu::driver::stream_dfg_dump(dump, dfg); });
    std::filesystem::remove(dir / (model + ".dfg"));
  }
  std::filesystem::remove_all(dir);
  report(state, model, measured);
}

void BM_CompileCall(benchmark::State& state, std::string model) {
  imported(state, model);
  py::dict& scope = traced_model_scope(model);
  Measured measured;
  Measured serialize;
  for (auto _ : state) {
    npu::driver::CompileRequest request;
    request.model = scope["gm"];
    request.input_args = py::list(py::make_tuple(scope["x"]));
    request.target_ir = "dfg";
    request.skip_trace = true;
    request.skip_preprocess = true;
    std::optional<npu::driver::CompiledGraph> compiled;
    measure(measured, [&] {
      compiled = std::get<npu::driver::CompiledGraph>(npu::driver::compile_impl(std::move(request)));
    });
    // On the heap as the call left it, as a caller who serialises the result meets it.
    py::bytes bytes;
    measure(serialize, [&] { bytes = npu::driver::to_python_bytes(compiled->serialize().value()); },
            false);
  }
  state.counters["serialize_growth"] = static_cast<double>(serialize.growth) /
                                       static_cast<double>(imported(state, model).parameter_bytes);
  report(state, model, measured);
}

void register_model(const std::string& model) {
  const auto add = [&](const char* name, void (*run)(benchmark::State&, std::string)) {
    benchmark::RegisterBenchmark((std::string(name) + "/" + model).c_str(), run, model)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  };
  add("BM_MemcpyParameters", &BM_MemcpyParameters);
  add("BM_Import", &BM_Import);
  add("BM_OwnedCopy", &BM_OwnedCopy);
  add("BM_Serialize", &BM_Serialize);
  add("BM_Dump", &BM_Dump);
  add("BM_CompileCall", &BM_CompileCall);
}

}  // namespace

int main(int argc, char** argv) {
  register_model("resnet50");
  register_model("mobilenet_v3_large");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
