// Container bytes of a DFG holding about 100 MB of tensor data in four large tensors: to_bytes
// (with its read-back self-check) and from_bytes, beside a plain copy of the same bytes.
//   build/release/benchmarks/container_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"

namespace {

using npu::container::VelmoraIR;
using npu::ir_common::TensorIndex;

// Builds one graph of four 25 MiB tensors, 104,857,600 bytes of data in all, and times its
// conversion to container bytes and back. The graph and its container are statics made on first
// use and shared by the benchmarks. The plain copy works on the finished container, so it moves
// exactly the bytes that from_bytes reads.
constexpr std::size_t kTensorBytes = 25 * 1024 * 1024;

const VelmoraIR& large_dfg() {
  static const VelmoraIR ir = [] {
    npu::ir::SerializedGraph stored;
    for (int i = 0; i < 4; ++i) {
      // The single dimension equals the buffer's length, one byte per Bool element; the two must
      // change together.
      auto tensor = npu::ir_common::TensorLike::from_sizes(
          {kTensorBytes}, npu::ir_common::ElementType(npu::ir_common::ElementKind::Bool));
      // Each tensor gets its own fill value, 1 to 4, so no two buffers are equal.
      tensor.buffer = npu::ir_common::Buffer::from_vec(
          std::vector<std::uint8_t>(kTensorBytes, static_cast<std::uint8_t>(i + 1)));
      stored.tensors.push(std::move(tensor));
    }
    // The indices follow the order of the pushes above, and every tensor is an output; the graph
    // has no operators.
    stored.outputs = {TensorIndex{0}, TensorIndex{1}, TensorIndex{2}, TensorIndex{3}};
    return VelmoraIR{npu::ir::Graph::from_serialized(std::move(stored))};
  }();
  return ir;
}

const std::vector<std::uint8_t>& container() {
  static const std::vector<std::uint8_t> bytes = large_dfg().to_bytes().value();
  return bytes;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * container().size()));
}

void BM_PlainCopy(benchmark::State& state) {
  const std::vector<std::uint8_t>& bytes = container();
  for (auto _ : state) {
    // A new vector each time, so allocation counts as part of the copy's cost.
    std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
    benchmark::DoNotOptimize(copy.data());
  }
  set_bytes(state);
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);

void BM_ToBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(large_dfg().to_bytes());
  set_bytes(state);
}
BENCHMARK(BM_ToBytes)->Unit(benchmark::kMillisecond);

void BM_FromBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(VelmoraIR::from_bytes(container()));
  set_bytes(state);
}
BENCHMARK(BM_FromBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
