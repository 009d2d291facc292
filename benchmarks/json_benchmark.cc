// Writing and reading back a list of 100,000 small records through their field descriptions,
// beside the parser library's own dump and parse of the same data.
//   build/release/benchmarks/json_benchmark

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace {

enum class Placement { Dram, Sram, Vrf };
constexpr auto enum_names(Placement) { return std::array{"Dram", "Sram", "Vrf"}; }

struct SmallRecord {
  std::string name;
  std::uint64_t index = 0;
  std::int64_t offset = 0;
  double scale = 0;
  bool enabled = false;
  Placement placement = Placement::Dram;
  std::vector<std::uint64_t> sizes;
  std::optional<std::uint32_t> group;
  bool operator==(const SmallRecord&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<SmallRecord>(
        "SmallRecord", field("name", &SmallRecord::name), field("index", &SmallRecord::index),
        field("offset", &SmallRecord::offset), field("scale", &SmallRecord::scale),
        field("enabled", &SmallRecord::enabled), field("placement", &SmallRecord::placement),
        field("sizes", &SmallRecord::sizes), field("group", &SmallRecord::group));
  }
};

constexpr std::size_t kRecords = 100'000;

const std::vector<SmallRecord>& records() {
  static const std::vector<SmallRecord> data = [] {
    std::vector<SmallRecord> out;
    out.reserve(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
      SmallRecord r;
      r.name = "tensor_" + std::to_string(i);
      r.index = i;
      r.offset = -static_cast<std::int64_t>(i * 64);
      r.scale = 0.125 * static_cast<double>(i % 97) + 0.1;
      r.enabled = i % 3 == 0;
      r.placement = static_cast<Placement>(i % 3);
      r.sizes = {1, 3, 224 + i % 7, 224};
      if (i % 2 == 0) r.group = static_cast<std::uint32_t>(i % 16);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return data;
}

// The same data as the library's own value tree.
const nlohmann::ordered_json& library_tree() {
  static const nlohmann::ordered_json tree = [] {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SmallRecord& r : records()) {
      nlohmann::ordered_json o;
      o["name"] = r.name;
      o["index"] = r.index;
      o["offset"] = r.offset;
      o["scale"] = r.scale;
      o["enabled"] = r.enabled;
      o["placement"] = npu::base::enum_name(r.placement);
      o["sizes"] = r.sizes;
      o["group"] = r.group ? nlohmann::ordered_json(*r.group) : nlohmann::ordered_json(nullptr);
      list.push_back(std::move(o));
    }
    return list;
  }();
  return tree;
}

const std::string& text() {
  static const std::string t = npu::base::to_json_string(records());
  return t;
}

void BM_WriteDescribed(benchmark::State& state) {
  const auto& data = records();
  for (auto _ : state) {
    std::string out = npu::base::to_json_string(data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_WriteDescribed)->Unit(benchmark::kMillisecond);

void BM_LibraryDump(benchmark::State& state) {
  const auto& tree = library_tree();
  for (auto _ : state) {
    std::string out = tree.dump();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_LibraryDump)->Unit(benchmark::kMillisecond);

void BM_ReadDescribed(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto read = npu::base::from_json_text<std::vector<SmallRecord>>(t);
    if (!read || read->size() != kRecords) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ReadDescribed)->Unit(benchmark::kMillisecond);

// The tree alone, through the depth-bounded parse, then the readers alone.
void BM_ParseBounded(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto tree = npu::base::parse_json_text(t);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ParseBounded)->Unit(benchmark::kMillisecond);

void BM_FromValueOnly(benchmark::State& state) {
  const auto tree = npu::base::parse_json_text(text()).value();
  for (auto _ : state) {
    auto read = npu::base::from_value<std::vector<SmallRecord>>(tree);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_FromValueOnly)->Unit(benchmark::kMillisecond);

void BM_LibraryParse(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto tree = nlohmann::ordered_json::parse(t);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);

}  // namespace
