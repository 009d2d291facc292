#pragma once
// Allocator settings shared by the benchmarks that compare a graph of 1,000 operators with one
// of 100,000 (their main is kept_heap_main.cc).

namespace npu::benchmarks {

// glibc merges small freed blocks lazily: whichever later call needs a large block merges them
// all. A timed call that frees many small blocks (a prune destroying its tensors) would pay for
// that merge at one size, when it happens to free a large block itself, and leave it to the
// untimed part at another. Calling this at the end of the timed part charges the call for the
// merge at every size.
void merge_freed_blocks();

}  // namespace npu::benchmarks
