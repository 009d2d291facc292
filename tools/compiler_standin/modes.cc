// The mode table's lookups.
#include "tools/compiler_standin/modes.h"

#include <array>
#include <charconv>

namespace npu::standin {
namespace {

struct ModeRow {
  ModeKind kind;
  std::string_view text;
  std::uint32_t max_number;  // 0: the knob carries no number
  ModeScope scope;
};

// The rows and the ModeKind enumerators expand from the same list, so a row's position equals its
// enumerator's value.
constexpr std::array kModeRows = {
#define NPU_STANDIN_MODE_ROW(name, text, max_number, scope) \
  ModeRow{ModeKind::name, text, max_number, ModeScope::scope},
    NPU_STANDIN_MODES(NPU_STANDIN_MODE_ROW)
#undef NPU_STANDIN_MODE_ROW
};

}  // namespace

// Indexes the table directly, which holds only while ModeKind has no explicit values and no
// enumerators outside the list.
ModeScope scope_of(ModeKind kind) { return kModeRows[static_cast<std::size_t>(kind)].scope; }

std::optional<Mode> parse_mode(std::string_view text) {
  auto colon = text.find(':');
  // Without a colon this is the whole text.
  std::string_view name = text.substr(0, colon);
  for (const ModeRow& row : kModeRows) {
    if (row.text != name) continue;
    if (row.max_number == 0) {
      // A mode without a number refuses even an empty one, so "normal:" and "normal:0" both fail.
      if (colon != std::string_view::npos) return std::nullopt;
      return Mode{row.kind, 0};
    }
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view digits = text.substr(colon + 1);
    std::uint32_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole rest must be digits that fit 32 bits: "exit:7" gives 7, while "exit:", "exit:7x"
    // and "exit:+7" fail. "exit:256" parses but exceeds its row's limit of 255 below.
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    if (number > row.max_number) return std::nullopt;
    return Mode{row.kind, number};
  }
  return std::nullopt;
}

std::string mode_names() {
  std::string out;
  for (const ModeRow& row : kModeRows) {
    if (!out.empty()) out += ", ";
    out += row.text;
    // Numbered modes show their range, as in "exit:0..255".
    if (row.max_number != 0) out += ":0.." + std::to_string(row.max_number);
  }
  return out;
}

}  // namespace npu::standin
