#include "config/config_debug.h"

#include <fmt/format.h>

#include "config/config_fields.h"

namespace npu::config {
namespace {

std::string number(std::uint64_t value, ConfigDebugStyle style) {
  if (!style.hex) return fmt::format("{}", value);
  return style.alternate ? fmt::format("{:#x}", value) : fmt::format("{:x}", value);
}

std::string value_text(std::uint64_t value, ConfigDebugStyle style) { return number(value, style); }

std::string value_text(const std::array<std::uint32_t, 3>& value, ConfigDebugStyle style) {
  if (!style.alternate)
    return fmt::format("[{}, {}, {}]", number(value[0], style), number(value[1], style),
                       number(value[2], style));
  // Nested one level deeper than the fields: eight spaces per entry, four before the bracket.
  return fmt::format("[\n        {},\n        {},\n        {},\n    ]", number(value[0], style),
                     number(value[1], style), number(value[2], style));
}

}  // namespace

std::string config_debug_string(const Config& config, ConfigDebugStyle style) {
  std::string out = style.alternate ? "Config {\n" : "Config { ";
  for_each_config_field([&](std::size_t index, const auto& field) {
    if (style.alternate) {
      out += fmt::format("    {}: {},\n", field.name, value_text(field.get(config), style));
    } else {
      if (index > 0) out += ", ";
      out += fmt::format("{}: {}", field.name, value_text(field.get(config), style));
    }
  });
  out += style.alternate ? "}" : " }";
  return out;
}

}  // namespace npu::config
