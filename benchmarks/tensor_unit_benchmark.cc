// Reading 10,000 tensor units with every block present from one JSON array (parse, then the
// readers) beside nlohmann-json's parse of the same text, and the whole-unit check per unit: on
// units that pass it whole (a chain of four pairs) and on the every-block units, whose operation
// unit does not fit their fetch network, so the check ends at that comparison.
//   build/release/benchmarks/tensor_unit_benchmark

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace {

using npu::tu::TensorUnit;
namespace fixtures = npu::tu::unit_fixtures;

constexpr std::size_t kUnits = 10'000;

// The configuration the fixtures are built for, for the whole run.
void use_unit_config() {
  static const npu::config::ScopedConfigOverride config(fixtures::unit_config());
}

const std::string& units_text() {
  static const std::string text = [] {
    use_unit_config();
    const std::vector<TensorUnit> units(kUnits, fixtures::full_unit());
    return npu::base::to_json_string(units);
  }();
  return text;
}

void set_bytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * units_text().size()));
}

void BM_LibraryParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(units_text()));
  set_bytes(state);
}
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);

void BM_ReadUnits(benchmark::State& state) {
  for (auto _ : state) {
    auto value = npu::base::parse_json_text(units_text());
    auto units = npu::base::from_value<std::vector<TensorUnit>>(*value);
    if (!units.has_value()) state.SkipWithError("the units do not read");
    benchmark::DoNotOptimize(units);
  }
  set_bytes(state);
}
BENCHMARK(BM_ReadUnits)->Unit(benchmark::kMillisecond);

void check_each(benchmark::State& state, const TensorUnit& unit, bool passes) {
  use_unit_config();
  const std::vector<TensorUnit> units(kUnits, unit);
  for (auto _ : state) {
    for (const TensorUnit& u : units) {
      const npu::base::Status status = u.check();
      if (status.has_value() != passes) state.SkipWithError("unexpected check outcome");
      benchmark::DoNotOptimize(status);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kUnits));
}

void BM_CheckPassingUnits(benchmark::State& state) {
  use_unit_config();
  check_each(state, fixtures::chained_unit(), true);
}
BENCHMARK(BM_CheckPassingUnits)->Unit(benchmark::kMillisecond);

void BM_CheckEveryBlockUnits(benchmark::State& state) {
  use_unit_config();
  check_each(state, fixtures::full_unit(), false);
}
BENCHMARK(BM_CheckEveryBlockUnits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
