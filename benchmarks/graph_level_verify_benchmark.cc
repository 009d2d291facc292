// Verifying 10,000 aten operators of resnet-like shapes (3x3 convolution, addition, relu over
// [1, 64, 56, 56]) against 10,000 Noops between equal tensors, both against one tensor map: the
// aten rule runs the output-shape inference, the Noop rule compares two shapes, so the ratio is
// what inference costs per operator over the plainest rule.
//   build/release/benchmarks/graph_level_verify_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "aten/aten.h"
#include "ir/graph/graph.h"
#include "ir/verify/verify_operator.h"

namespace {

using npu::ir::Operator;
using npu::ir::OperatorKind;
using npu::ir_common::ElementKind;
using npu::ir_common::ElementType;
using npu::ir_common::TensorIndex;
using npu::ir_common::TensorLike;
using npu::ir_common::TensorLikeMap;
namespace op = npu::aten::op;

constexpr std::uint64_t kOperators = 10'000;

TensorLike f32(std::vector<std::uint64_t> sizes) {
  return TensorLike::from_sizes(std::move(sizes), ElementType(ElementKind::Float32));
}

struct VerifyFixture {
  TensorLikeMap tensors;
  std::vector<Operator> aten;
  std::vector<Operator> noop;
};

// Tensor 0 is the 3x3 filter shared by every convolution; each operator k gets its own
// activations (4k + 1 .. 4k + 4).
const VerifyFixture& verify_fixture() {
  static const VerifyFixture built = [] {
    VerifyFixture f;
    f.tensors.inner.map.emplace(TensorIndex{0}, f32({64, 64, 3, 3}));
    const npu::aten::Aten conv(op::Convolution{std::nullopt, {1, 1}, {1, 1}, {1, 1}, false, {0, 0}, 1});
    const npu::aten::Aten add(op::AddTensor{npu::aten::Scalar::of_int(1)});
    const npu::aten::Aten relu(op::Relu{});
    for (std::uint64_t k = 0; k < kOperators; ++k) {
      const TensorIndex a{4 * k + 1};
      const TensorIndex b{4 * k + 2};
      const TensorIndex c{4 * k + 3};
      const TensorIndex d{4 * k + 4};
      for (const TensorIndex t : {a, b, c, d}) f.tensors.inner.map.emplace(t, f32({1, 64, 56, 56}));
      switch (k % 3) {
        case 0: f.aten.push_back(Operator{"", npu::ir::kind::Aten{{a, TensorIndex{0}}, {b}, conv}}); break;
        case 1: f.aten.push_back(Operator{"", npu::ir::kind::Aten{{a, b}, {c}, add}}); break;
        default: f.aten.push_back(Operator{"", npu::ir::kind::Aten{{a}, {b}, relu}}); break;
      }
      f.noop.push_back(Operator{"", npu::ir::kind::Noop{c, d}});
    }
    return f;
  }();
  return built;
}

void verify_all(benchmark::State& state, const std::vector<Operator>& operators) {
  const VerifyFixture& f = verify_fixture();
  for (auto _ : state) {
    for (const Operator& op : operators) {
      auto result = npu::ir::verify_operator_kind(f.tensors, op);
      if (!result) state.SkipWithError(result.error().to_string().c_str());
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(operators.size()));
}

void BM_VerifyAten(benchmark::State& state) { verify_all(state, verify_fixture().aten); }
BENCHMARK(BM_VerifyAten)->Unit(benchmark::kMillisecond);

void BM_VerifyNoop(benchmark::State& state) { verify_all(state, verify_fixture().noop); }
BENCHMARK(BM_VerifyNoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
