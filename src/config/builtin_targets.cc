#include "config/builtin_targets.h"

#include <array>
#include <string>

#include "base/checked.h"
#include "base/once_cell.h"
#include "base/panic.h"
#include "config/config_yaml.h"
#include "base/utf8.h"

namespace npu::config {
namespace {

constexpr std::size_t kTargetCount = 9;
constexpr std::size_t kDefaultTarget = 6;  // corvane-s

const Config& target_config(std::size_t index) {
  static std::array<base::FailingOnceCell<Config>, kTargetCount> cells;
  NPU_ASSERT(builtin_target_texts().size() == kTargetCount);
  static_assert(kDefaultTarget < kTargetCount);
  std::span<const BuiltinTargetText> texts = builtin_target_texts();
  const BuiltinTargetText& target = base::at(texts, index);
  const base::Result<Config>& built =
      cells[index].get_or_init([&] { return config_from_yaml(target.text); });
  if (built.is_error())
    base::panic(std::string("fail to embed ") + std::string(target.file_name) + ": " +
                built.error().message());
  return *built;
}

// Lower-cases `name` for matching against the (ASCII) target names. Under full Unicode
// lower-casing the only code points whose lower case is ASCII are the ASCII capitals and U+212A
// KELVIN SIGN (-> "k"); every other code point stays non-ASCII and can match no target, so it is
// kept as it is. Returns nullopt for text that is not UTF-8.
std::optional<std::string> lower_for_matching(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool valid = base::for_each_code_point(name, [&](std::uint32_t code, std::string_view bytes) {
    if (code >= 'A' && code <= 'Z') {
      out += static_cast<char>(code - 'A' + 'a');
    } else if (code == 0x212A) {
      out += 'k';
    } else {
      out.append(bytes);
    }
  });
  if (!valid) return std::nullopt;
  return out;
}

}  // namespace

const Config* from_npu_id(std::string_view name) {
  std::optional<std::string> lowered = lower_for_matching(name);
  if (!lowered) return nullptr;
  auto texts = builtin_target_texts();
  for (std::size_t index = 0; index < texts.size(); ++index)
    if (texts[index].name == *lowered) return &target_config(index);
  return nullptr;
}

const Config& default_target_config() { return target_config(kDefaultTarget); }

}  // namespace npu::config
