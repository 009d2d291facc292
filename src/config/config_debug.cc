#include "config/config_debug.h"

#include <fmt/format.h>

#include "base/debug.h"
#include "config/config_fields.h"

namespace npu::config {
namespace {

struct Hex {
  std::uint64_t value;
};

void debug_fmt(base::DebugFormatter& f, const Hex& hex) {
  f.write(f.alternate() ? fmt::format("{:#x}", hex.value) : fmt::format("{:x}", hex.value));
}

Hex as_hex(std::uint64_t value) { return Hex{value}; }
std::array<Hex, 3> as_hex(const std::array<std::uint32_t, 3>& value) {
  return {Hex{value[0]}, Hex{value[1]}, Hex{value[2]}};
}

template <bool kHex>
void write_config(base::DebugFormatter& f, const Config& config) {
  base::DebugStruct s = f.debug_struct("Config");
  for_each_config_field([&](std::size_t, const auto& field) {
    if constexpr (kHex)
      s.field(field.name, as_hex(field.get(config)));
    else
      s.field(field.name, field.get(config));
  });
  s.finish();
}

}  // namespace

void debug_fmt(base::DebugFormatter& f, const Config& config) { write_config<false>(f, config); }

void debug_fmt(base::DebugFormatter& f, const HexConfig& hex) { write_config<true>(f, hex.config); }

}  // namespace npu::config
