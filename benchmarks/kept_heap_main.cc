// The main of the benchmarks that compare a graph of 1,000 operators with one of 100,000.
//
// Between iterations glibc gives freed memory back to the system (it trims the top of the heap
// and unmaps large blocks), so every iteration on the large graph pays a page fault for each
// 4 KB it touches anew, while the small graph is served warm from the free lists. Keeping freed
// memory makes both sizes measure the code rather than the kernel's page zeroing.

#include <malloc.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "benchmarks/kept_heap.h"

namespace npu::benchmarks {

void merge_freed_blocks() {
  // A request of 1 MB (below the mmap threshold set below, so served from the heap) makes
  // glibc merge every small block still waiting to be merged before it looks for room.
  void* large = std::malloc(1 << 20);
  benchmark::DoNotOptimize(large);
  std::free(large);
}

}  // namespace npu::benchmarks

int main(int argc, char** argv) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
