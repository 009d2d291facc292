// A compiled binary whose image and weight block hold 16 MB each (32 MB of bytes written as
// JSON arrays of numbers): writing its JSON text, reading it back (parse included), and, as the
// reference in the same run, only parsing the same text. Bytes processed are the text's.
//   build/release/benchmarks/lir_binary_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/lir/binary.h"

namespace {

using npu::container::BinaryBlock;
using npu::container::LirBinary;

constexpr std::size_t kHalf = 16 * 1024 * 1024;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
  return bytes;
}

const LirBinary& large_binary() {
  static const LirBinary binary = [] {
    LirBinary b;
    b.binary = npu::ir_common::Buffer::from_vec(pattern(kHalf, 1));
    b.binary_size_in_inst_mem = kHalf;
    b.weight_block = BinaryBlock{kHalf, npu::container::BlockKind::NpuDram,
                                 npu::ir_common::Buffer::from_vec(pattern(kHalf, 2))};
    return b;
  }();
  return binary;
}

const std::string& text() {
  static const std::string t = npu::base::to_json_string(large_binary());
  return t;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}

void BM_WriteLirBinary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(npu::base::to_json_string(large_binary()));
  set_bytes(state);
}
BENCHMARK(BM_WriteLirBinary)->Unit(benchmark::kMillisecond);

void BM_ReadLirBinary(benchmark::State& state) {
  for (auto _ : state) {
    auto read = npu::base::from_json_text<LirBinary>(text());
    if (!read.has_value()) state.SkipWithError("the binary did not read back");
    benchmark::DoNotOptimize(read);
  }
  set_bytes(state);
}
BENCHMARK(BM_ReadLirBinary)->Unit(benchmark::kMillisecond);

void BM_ParseOnly(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(npu::base::parse_json_text(text()));
  set_bytes(state);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
