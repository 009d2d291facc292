// Verifying 100,000 valid operators against a tensor map, beside only looking up their operands:
// the ratio is what the verification rules cost over the lookups they cannot avoid. The operators
// cycle through a high-level kind (Bridge), a low-level one (LowLevelReshape, lowered tensors),
// Cast and DmaCommandDramToSpm.
//   build/release/benchmarks/verify_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ir/graph/graph.h"
#include "ir/verify/verify_operator.h"

namespace {

using npu::ir::Operator;
using npu::ir::OperatorKind;
using npu::ir_common::AxisTag;
using npu::ir_common::ElementKind;
using npu::ir_common::ElementType;
using npu::ir_common::TensorIndex;
using npu::ir_common::TensorLike;
using npu::ir_common::TensorLikeMap;

// Number of operators in the fixture. Both benchmarks also multiply it into their item counts, so
// their items per second are operators per second and can be compared directly.
constexpr std::uint64_t kOperators = 100'000;

TensorLike plain_tensor() { return TensorLike::from_sizes({8, 16}, ElementType(ElementKind::Float32)); }

// The low-level counterpart of plain_tensor, with the same sizes 8 and 16, but split into an
// in-slice part (H) and a tail part (W) and held as raw bytes.
TensorLike lowered_tensor() {
  npu::ir_common::BufferShape shape;
  shape.in_slice_shape.inner = {{AxisTag::labelled("H"), 8}};
  shape.tail_shape.inner = {{AxisTag::labelled("W"), 16}};
  shape.tail_shape_alignment = 1;
  return TensorLike::from_shape(shape, ElementType(ElementKind::RawInt8));
}

struct Fixture {
  TensorLikeMap tensors;
  std::vector<Operator> operators;
};

// Operator k reads tensor 2k and writes tensor 2k + 1.
const Fixture& fixture() {
  // Built once, on the first call, and shared by both benchmarks. Each calls fixture() before its
  // timed loop, so construction is not measured.
  static const Fixture built = [] {
    Fixture f;
    for (std::uint64_t k = 0; k < kOperators; ++k) {
      // No two operators share a tensor, so the map ends up with 2 * kOperators entries. For
      // example, k = 5 takes tensors 10 and 11 and, as 5 % 4 is 1, becomes a LowLevelReshape.
      const TensorIndex in{2 * k};
      const TensorIndex out{2 * k + 1};
      // Must select the same k as the LowLevelReshape case of the switch below, because the
      // tensors are created before the kind is chosen.
      const bool low_level = k % 4 == 1;
      f.tensors.inner.map.emplace(in, low_level ? lowered_tensor() : plain_tensor());
      f.tensors.inner.map.emplace(out, low_level ? lowered_tensor() : plain_tensor());
      OperatorKind op_kind;
      switch (k % 4) {
        case 0: op_kind = npu::ir::kind::Bridge{in, out}; break;
        case 1: op_kind = npu::ir::kind::LowLevelReshape{in, out}; break;
        case 2: op_kind = npu::ir::kind::Cast{in, out}; break;
        default: op_kind = npu::ir::kind::DmaCommandDramToSpm{in, out}; break;
      }
      f.operators.push_back(Operator{"", std::move(op_kind)});
    }
    return f;
  }();
  return built;
}

void BM_VerifyOperators(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const Operator& op : f.operators) {
      auto result = npu::ir::wrap_verification_error(
          npu::ir::verify_operator_kind(f.tensors, op), f.tensors, op);
      if (!result) state.SkipWithError("an operator failed verification");
      // Keeps the compiler from discarding a result that nothing else reads.
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * kOperators);
}
BENCHMARK(BM_VerifyOperators)->Unit(benchmark::kMillisecond);

void BM_LookUpOperands(benchmark::State& state) {
  const Fixture& f = fixture();
  for (auto _ : state) {
    for (const Operator& op : f.operators) {
      // The braced list holds both operand lists for the whole loop, inputs first. Building it is
      // part of the time measured here.
      for (const auto& list : {op.option.inputs(), op.option.outputs()}) {
        for (const TensorIndex index : list) {
          auto tensor = f.tensors.try_get(index);
          benchmark::DoNotOptimize(tensor);
        }
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kOperators);
}
BENCHMARK(BM_LookUpOperands)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
