// One compile exchange whose reply carries 256 MiB (the stand-in echoes the model back), beside
// the same bytes sent through the stand-in's raw copy mode with a plain poll pump: the ratio is
// what framing, encoding and decoding cost over moving the bytes through two pipes.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bridge/bridge_client.h"
#include "bridge/exchange.h"

namespace {

// Both benchmarks pass the same 268,435,456 bytes of 0x5a through a child process and require
// exactly that many back, so their byte rates can be set side by side. The first gives the bytes
// to bridge_compile as a model; the second spawns the child itself and moves them in one thread
// with poll, write and read. An error, or a reply of another size, skips the benchmark and returns
// before a rate is set.
constexpr std::size_t kBenchBytes = std::size_t{256} << 20;

npu::bridge::EnvironmentMap bench_env(const char* mode) {
  return {{"PATH", NPU_STANDIN_BIN_DIR}, {"NPU_STANDIN_MODE", mode}};
}

void BM_CompileExchangeEcho(benchmark::State& state) {
  using namespace npu::bridge;
  // Filled before the loop, so making the 256 MiB model is not timed.
  std::vector<Model> models{Model::from_bytes(std::vector<std::uint8_t>(kBenchBytes, 0x5a),
                                              ModelFormat::Dfg)};
  EnvironmentMap env = bench_env("echo");
  for (auto _ : state) {
    auto output = bridge_compile({}, std::nullopt, std::nullopt, std::nullopt, models, &env);
    // The error test comes first because the result may be dereferenced only on success; the reply
    // is checked by length, not content.
    if (output.is_error() || output->output.size() != kBenchBytes) {
      state.SkipWithError("the echo exchange failed");
      return;
    }
    benchmark::DoNotOptimize(output->output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBenchBytes));
}

// The same bytes in and out of the stand-in's raw copy, nothing framed or decoded.
void BM_RawCopyPump(benchmark::State& state) {
  using namespace npu::bridge;
  std::vector<std::uint8_t> input(kBenchBytes, 0x5a);
  std::vector<std::string> env = child_environment(nullptr);
  env.push_back(std::string("NPU_STANDIN_MODE=raw"));
  auto path = find_on_search_path(kCompilerProgram, {std::string("PATH=") + NPU_STANDIN_BIN_DIR});
  if (path.is_error()) {
    state.SkipWithError("no stand-in");
    return;
  }
  for (auto _ : state) {
    auto child = ChildProcess::spawn(*path, kCompilerProgram, env);
    if (child.is_error()) {
      state.SkipWithError("spawn failed");
      return;
    }
    ::fcntl(child->input().get(), F_SETFL, O_NONBLOCK);
    std::vector<std::uint8_t> output;
    std::vector<std::uint8_t> chunk(64 * 1024);
    std::size_t written = 0;
    bool eof = false;
    // Writing and reading take turns because a pipe holds far less than 256 MiB: sending
    // everything first would stall both sides, the child on its full output and this thread on its
    // full input.
    while (!eof) {
      pollfd fds[2] = {{child->output().get(), POLLIN, 0}, {child->input().get(), POLLOUT, 0}};
      ::poll(fds, child->input().is_open() ? 2 : 1, -1);
      if (child->input().is_open() && fds[1].revents != 0) {
        ssize_t n = ::write(child->input().get(), input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        // Closing the input is what tells the child that no more bytes come; without it the copy
        // would keep waiting and the end of output would not arrive.
        if (written == input.size()) child->input().reset();
      }
      // Any event leads to a read, since a hangup can be reported without POLLIN; the read then
      // returns 0 and ends the loop.
      if (fds[0].revents != 0) {
        ssize_t n = ::read(child->output().get(), chunk.data(), chunk.size());
        if (n == 0) eof = true;
        if (n > 0) output.insert(output.end(), chunk.data(), chunk.data() + n);
      }
    }
    auto ended = child->peek_exit();
    // The output can end before the process does, so the exit is polled with a 1 ms sleep between
    // looks.
    while (ended.has_value() && !*ended) {
      ::poll(nullptr, 0, 1);
      ended = child->peek_exit();
    }
    const bool ok = ended.has_value() && (*ended)->succeeded();
    if (ok) child->reap();
    if (output.size() != kBenchBytes || !ok) {
      state.SkipWithError("the raw copy failed");
      return;
    }
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBenchBytes));
}

// Wall time is used because much of the work happens in another process, whose CPU time this
// thread's clock would miss.
BENCHMARK(BM_CompileExchangeEcho)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawCopyPump)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
