// Writing and reading back a list of 100,000 small records through their field descriptions,
// beside nlohmann-json's own dump and parse of the same data; then the same for deep records
// (lists of lists of shapes, floats at every level).
//   build/release/benchmarks/json_benchmark

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace {

// The enumerators keep their default values 0, 1 and 2, and records() casts a remainder straight
// to this type, so a new or renumbered enumerator has to be weighed there as well.
enum class Placement { Dram, Sram, Vrf };
// The unnamed parameter only selects the overload by type. The names stand in enumerator order,
// Dram first.
constexpr auto enum_names(Placement) { return std::array{"Dram", "Sram", "Vrf"}; }

// One flat record with a field of each basic sort: string, unsigned, signed, floating point, flag,
// enum, list and optional.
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
  // These names and their order are repeated by hand in library_tree(). Change both together, or
  // the library benchmark dumps different data from the described writer.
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

// Built once, on the first call, and shared by reference from then on. The values depend only on
// the position i, so every run measures the same data.
const std::vector<SmallRecord>& records() {
  static const std::vector<SmallRecord> data = [] {
    std::vector<SmallRecord> out;
    out.reserve(kRecords);
    for (std::size_t i = 0; i < kRecords; ++i) {
      SmallRecord r;
      r.name = "tensor_" + std::to_string(i);
      r.index = i;
      // The product is made signed before it is negated, since negating the unsigned value would
      // wrap. Record 3 gets -192, and the largest product, 99,999 * 64 = 6,399,936, is far inside
      // the range.
      r.offset = -static_cast<std::int64_t>(i * 64);
      // Runs from 0.1 to 96 * 0.125 + 0.1 = 12.1 and repeats every 97 records. The 0.1 has no
      // exact binary form, which keeps the numbers from being trivial to print.
      r.scale = 0.125 * static_cast<double>(i % 97) + 0.1;
      r.enabled = i % 3 == 0;
      // The remainder stays within 0 to 2, so the cast always names an enumerator. Enabled records
      // are exactly those placed in Dram, because both fields follow i % 3.
      r.placement = static_cast<Placement>(i % 3);
      r.sizes = {1, 3, 224 + i % 7, 224};
      // Odd records leave the group empty, so half of the list exercises the null case. Even ones
      // hold an even number from 0 to 14, for example 2 for record 18.
      if (i % 2 == 0) r.group = static_cast<std::uint32_t>(i % 16);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return data;
}

// The same data as the library's own value tree.
const nlohmann::ordered_json& library_tree() {
  // An ordered_json object keeps its keys in insertion order, while the plain json type would sort
  // them. The assignments below therefore fix the order in which the fields are dumped.
  static const nlohmann::ordered_json tree = [] {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SmallRecord& r : records()) {
      nlohmann::ordered_json o;
      o["name"] = r.name;
      o["index"] = r.index;
      o["offset"] = r.offset;
      o["scale"] = r.scale;
      o["enabled"] = r.enabled;
      // Stored as its name, because the library by default turns an enum into its integer value.
      o["placement"] = npu::base::enum_name(r.placement);
      o["sizes"] = r.sizes;
      // Both arms are spelled as trees because a conditional needs one common type. An empty group
      // becomes an explicit null, so the key is present in every object.
      o["group"] = r.group ? nlohmann::ordered_json(*r.group) : nlohmann::ordered_json(nullptr);
      list.push_back(std::move(o));
    }
    return list;
  }();
  return tree;
}

// The described writer's output, used as input by the read and parse benchmarks and as the byte
// count of all the small-record ones. A shared count makes their rates comparable as ratios of
// time, even for the library's dump.
const std::string& text() {
  static const std::string t = npu::base::to_json_string(records());
  return t;
}

// The records are fetched before the loop and text() is called after it, so neither building the
// data nor making the reference text is timed. Freeing the output string falls inside each
// iteration.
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
  // Fetched ahead of the loop, so the cost of building the tree stays out of the dump's time.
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
    // The first test guards the second: a failed read holds no vector to ask for its size. The
    // size test catches a list of the wrong length, but field values are not compared.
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
  // Parsed once, outside the loop, so an iteration covers only the step from tree to records. The
  // rate still counts the text's bytes, though no text is read here, so that it can be set beside
  // the parsing rates.
  const auto tree = npu::base::parse_json_text(text()).value();
  for (auto _ : state) {
    auto read = npu::base::from_value<std::vector<SmallRecord>>(tree);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text().size()));
}
BENCHMARK(BM_FromValueOnly)->Unit(benchmark::kMillisecond);

// Builds the library's tree and no records, so its direct counterpart is BM_ParseBounded;
// BM_ReadDescribed also does the conversion into structs.
void BM_LibraryParse(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    auto tree = nlohmann::ordered_json::parse(t);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_LibraryParse)->Unit(benchmark::kMillisecond);

// ---- deep records ----------------------------------------------------------------------------

struct AxisRecord {
  std::int64_t offset = 0;
  double stride = 0;
  std::optional<std::vector<float>> pads;
  bool operator==(const AxisRecord&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<AxisRecord>("AxisRecord", field("offset", &AxisRecord::offset),
                              field("stride", &AxisRecord::stride),
                              field("pads", &AxisRecord::pads));
  }
};

// The middle level: a list of lists of integers beside a list of records that themselves hold
// optional lists.
struct ShapeClass {
  std::string label;
  std::vector<std::vector<std::uint64_t>> shapes;
  std::vector<AxisRecord> axes;
  bool operator==(const ShapeClass&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<ShapeClass>("ShapeClass", field("label", &ShapeClass::label),
                              field("shapes", &ShapeClass::shapes),
                              field("axes", &ShapeClass::axes));
  }
};

// Each generated record carries 110 numbers: 36 in shapes, 36 in axes (offsets, strides and pads,
// 12 each), 32 weights and 6 scales. That makes nesting and number handling weigh more here than
// in SmallRecord.
struct DeepRecord {
  std::string name;
  std::vector<ShapeClass> classes;
  std::vector<std::vector<double>> weights;
  std::vector<float> scales;
  bool operator==(const DeepRecord&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<DeepRecord>("DeepRecord", field("name", &DeepRecord::name),
                              field("classes", &DeepRecord::classes),
                              field("weights", &DeepRecord::weights),
                              field("scales", &DeepRecord::scales));
  }
};

constexpr std::size_t kDeepRecords = 2'000;

const std::vector<DeepRecord>& deep_records() {
  static const std::vector<DeepRecord> data = [] {
    std::vector<DeepRecord> out;
    for (std::size_t i = 0; i < kDeepRecords; ++i) {
      DeepRecord r;
      r.name = "layer_" + std::to_string(i);
      for (std::size_t c = 0; c < 3; ++c) {
        ShapeClass shape_class;
        shape_class.label = "class_" + std::to_string(c);
        for (std::size_t s = 0; s < 3; ++s) {
          // For record 10, class 1 and s = 2 this gives {1, 32, 57, 58}.
          shape_class.shapes.push_back({1, 16 * (c + 1), 56 + i % 9, 56 + s});
        }
        for (std::size_t a = 0; a < 4; ++a) {
          AxisRecord axis;
          // Cast before subtracting, as a is unsigned and 0 - 2 would wrap. The four axes get -2,
          // -1, 0 and 1.
          axis.offset = static_cast<std::int64_t>(a) - 2;
          // Gives 1/3, 1/4, 1/5 and 1/6. All but 1/4 lack an exact binary form and need many
          // digits as text.
          axis.stride = 1.0 / static_cast<double>(a + 3);
          // Axes 0 and 2 get pads, {0.5, 1/7} and {0.5, 1/9}; axes 1 and 3 have none.
          if (a % 2 == 0) axis.pads = std::vector<float>{0.5F, 1.0F / static_cast<float>(a + 7)};
          shape_class.axes.push_back(std::move(axis));
        }
        r.classes.push_back(std::move(shape_class));
      }
      for (std::size_t w = 0; w < 4; ++w) {
        std::vector<double> row;
        for (std::size_t k = 0; k < 8; ++k) {
          // Values lie within 0.001 of zero and take both signs, so the text holds small, long
          // fractions. The very first one is exactly 0.
          row.push_back(std::sin(static_cast<double>(i * 31 + w * 8 + k)) * 1e-3);
        }
        r.weights.push_back(std::move(row));
      }
      // Sevenths from 1/7 to 6/7, divided in float so that they carry single precision only.
      for (std::size_t k = 0; k < 6; ++k) r.scales.push_back(static_cast<float>(k + 1) / 7.0F);
      out.push_back(std::move(r));
    }
    return out;
  }();
  return data;
}

// Plays the part of text() for the deep records: input for reading and parsing, and the byte count
// for all four deep benchmarks.
const std::string& deep_text() {
  static const std::string t = npu::base::to_json_string(deep_records());
  return t;
}

void BM_WriteDeep(benchmark::State& state) {
  const auto& data = deep_records();
  for (auto _ : state) {
    std::string out = npu::base::to_json_string(data);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * deep_text().size()));
}
BENCHMARK(BM_WriteDeep)->Unit(benchmark::kMillisecond);

void BM_LibraryDumpDeep(benchmark::State& state) {
  // The tree comes from parsing the described text rather than from a hand-written copy, so its
  // keys and their order follow the describe() functions by themselves. The library holds every
  // fraction as a double, including those that began as floats.
  const auto tree = nlohmann::ordered_json::parse(deep_text());
  for (auto _ : state) {
    std::string out = tree.dump();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * deep_text().size()));
}
BENCHMARK(BM_LibraryDumpDeep)->Unit(benchmark::kMillisecond);

void BM_ReadDeep(benchmark::State& state) {
  const std::string& t = deep_text();
  for (auto _ : state) {
    auto read = npu::base::from_json_text<std::vector<DeepRecord>>(t);
    // Only the number of outer records is checked; the nested lists are not compared with
    // deep_records().
    if (!read || read->size() != kDeepRecords) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_ReadDeep)->Unit(benchmark::kMillisecond);

// Stops at the library's tree, with no DeepRecord built, so the gap to BM_ReadDeep includes the
// conversion into structs as well as any difference in parsing.
void BM_LibraryParseDeep(benchmark::State& state) {
  const std::string& t = deep_text();
  for (auto _ : state) {
    auto tree = nlohmann::ordered_json::parse(t);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.size()));
}
BENCHMARK(BM_LibraryParseDeep)->Unit(benchmark::kMillisecond);

}  // namespace
