#pragma once
// Where the seed program puts each target's seeds: <folder>/<target>/seed_<n>, numbered across
// targets.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <span>
#include <string>

#include "base/json_writer.h"

namespace npu::fuzz {

class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // A seed already written for the target is not written again.
  void write(const std::string& target, std::string_view bytes) {
    if (!written_.insert(target + '\0' + std::string(bytes)).second) return;
    const std::filesystem::path dir = folder_ / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / ("seed_" + std::to_string(count_++)), std::ios::binary) << bytes;
  }
  void write(const std::string& target, std::span<const std::uint8_t> bytes) {
    write(target, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A JSON record behind its selector byte (a number or a selector enum).
  template <class T, class Selector>
  void record(const std::string& target, Selector selector, const T& value) {
    write(target, std::string(1, static_cast<char>(selector)) + base::to_json_string(value));
  }

 private:
  std::filesystem::path folder_;
  std::size_t count_ = 0;
  std::set<std::string> written_;
};

// The seeds of the IR's readers: containers of every level and the JSON records of the DFG and
// of the lower levels (ir_seeds.cc); the compiler's response frames (bridge_seeds.cc).
void write_ir_seeds(SeedWriter& seeds);
void write_bridge_seeds(SeedWriter& seeds);

}  // namespace npu::fuzz
