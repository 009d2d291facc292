// The broadcast of two shapes at ranks 1 to 8, concrete and symbolic, and the elementwise shape
// rule built on it, with the heap allocations each call makes (global operator new is counted).
// Ranks up to four should allocate nothing in the broadcast itself; the rule allocates only the
// std::vector it returns.
//   build/release/benchmarks/broadcast_benchmark

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "alu/shape_rules.h"
#include "aten/infer/rules.h"
#include "ir_common/symbolic/sym_expr.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

}  // namespace

// Counted, then served by malloc as libstdc++'s own operator new is, so its operator delete (a
// free) still matches. Array and nothrow forms come through this one. Not inlined: GCC would
// see malloc paired with operator delete and warn of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

namespace {

using npu::ir_common::SymExpr;

// [2, 3, ..] of the rank, and the same with every other size 1, which broadcasts back to it.
std::vector<std::vector<std::uint64_t>> concrete_pair(std::size_t rank) {
  std::vector<std::uint64_t> full;
  std::vector<std::uint64_t> holes;
  for (std::size_t i = 0; i < rank; ++i) {
    full.push_back(i + 2);
    holes.push_back(i % 2 == 0 ? 1 : i + 2);
  }
  return {full, holes};
}

// The same with a symbol for the size 2 (a name short enough to be copied without an allocation).
std::vector<std::vector<SymExpr>> symbolic_pair(std::size_t rank) {
  std::vector<std::vector<SymExpr>> out;
  for (const auto& sizes : concrete_pair(rank)) {
    std::vector<SymExpr>& shape = out.emplace_back();
    for (std::uint64_t size : sizes) {
      shape.push_back(size == 2 ? SymExpr::var("s0")
                                : SymExpr::constant(static_cast<std::int64_t>(size)));
    }
  }
  return out;
}

// Runs `call` in the timed loop and reports the heap allocations per call.
template <class Call>
void run_counting(benchmark::State& state, Call call) {
  const std::uint64_t before = allocations.load();
  for (auto _ : state) {
    auto result = call();
    if (!result) state.SkipWithError("the shapes did not broadcast");
    benchmark::DoNotOptimize(result);
  }
  state.counters["allocations"] = benchmark::Counter(
      static_cast<double>(allocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_BroadcastAll(benchmark::State& state) {
  const auto shapes = concrete_pair(static_cast<std::size_t>(state.range(0)));
  run_counting(state, [&] { return npu::alu::broadcast_all(shapes); });
}
BENCHMARK(BM_BroadcastAll)->DenseRange(1, 5)->Arg(8);

void BM_BroadcastAllSym(benchmark::State& state) {
  const auto shapes = symbolic_pair(static_cast<std::size_t>(state.range(0)));
  run_counting(state, [&] { return npu::ir_common::broadcast_all_sym(shapes); });
}
BENCHMARK(BM_BroadcastAllSym)->DenseRange(1, 5)->Arg(8);

// The elementwise shape rule: the broadcast, then the std::vector it returns.
void BM_BroadcastPairRule(benchmark::State& state) {
  const auto shapes = concrete_pair(static_cast<std::size_t>(state.range(0)));
  run_counting(state, [&] { return npu::aten::infer::broadcast_pair(shapes[0], shapes[1]); });
}
BENCHMARK(BM_BroadcastPairRule)->DenseRange(1, 5)->Arg(8);

}  // namespace

BENCHMARK_MAIN();
