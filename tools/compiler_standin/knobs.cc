// Reading the knobs from the environment.
#include "tools/compiler_standin/knobs.h"

#include <cstdlib>
#include <string_view>

namespace npu::standin {
namespace {

// A variable that is set but empty gives an empty string, not nothing. Callers therefore treat it
// as a given value: it replaces a default text, and for a knob with a fixed list of values it is
// refused.
std::optional<std::string> knob_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string bad_knob(std::string_view name, std::string_view value, std::string_view allowed) {
  return std::string(name) + "=" + std::string(value) + " is not one of: " + std::string(allowed);
}

// A decimal count of at most kMaxEdfNodes.
std::optional<std::uint64_t> edf_node_count(std::string_view text) {
  // Two digits at most keep the value at 99 or below, so the sum can't overflow. Leading zeros
  // count as digits: "07" is 7, but "064" is refused although 64 is allowed.
  if (text.empty() || text.size() > 2) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > kMaxEdfNodes) return std::nullopt;
  return value;
}

// "N,M", else nothing.
std::optional<EdfNodeCounts> parse_edf_nodes(std::string_view text) {
  // Splitting at the first comma leaves any further comma in the second part, where it is no
  // digit: "1,2,3" fails on "2,3". Spaces and signs fail the same way, while "0,0" is accepted.
  auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto npu = edf_node_count(text.substr(0, comma));
  auto cpu = edf_node_count(text.substr(comma + 1));
  if (!npu || !cpu) return std::nullopt;
  return EdfNodeCounts{*npu, *cpu};
}

}  // namespace

// Starts from the defaults and overwrites only what the environment sets. The first bad value ends
// the reading, so the message names one knob even when several are wrong. The knobs are present
// exactly when reading succeeded, which is what a caller must test.
KnobsOrError read_knobs() {
  Knobs knobs;
  if (auto text = knob_text("NPU_STANDIN_MODE")) {
    auto mode = parse_mode(*text);
    if (!mode) return {std::nullopt, bad_knob("NPU_STANDIN_MODE", *text, mode_names())};
    knobs.mode = *mode;
  }
  if (auto text = knob_text("NPU_STANDIN_FAIL_ON")) {
    // The match is exact, including case. A new value needs a branch here and a place in the
    // message's list, which is written by hand.
    if (*text == "every") knobs.fail_on = FailOn::Every;
    else if (*text == "version") knobs.fail_on = FailOn::Version;
    else if (*text == "compile") knobs.fail_on = FailOn::Compile;
    else return {std::nullopt, bad_knob("NPU_STANDIN_FAIL_ON", *text, "every, version, compile")};
  }
  if (auto text = knob_text("NPU_STANDIN_VERSION")) knobs.version = *text;
  if (auto text = knob_text("NPU_STANDIN_GIT_REVISION")) knobs.git_revision = *text;
  if (auto text = knob_text("NPU_STANDIN_BUILD_TIME")) knobs.build_time = *text;
  // No default applies here: an unset variable stays nothing, which makes a compile lower the
  // model or echo it.
  knobs.reply_file = knob_text("NPU_STANDIN_REPLY_FILE");
  if (auto text = knob_text("NPU_STANDIN_WORK_ENTRY")) {
    if (*text == "file") knobs.work_entry = WorkEntry::File;
    else if (*text == "non-utf8") knobs.work_entry = WorkEntry::NonUtf8Name;
    else if (*text == "symlink") knobs.work_entry = WorkEntry::Symlink;
    else if (*text == "directory") knobs.work_entry = WorkEntry::Directory;
    else return {std::nullopt, bad_knob("NPU_STANDIN_WORK_ENTRY", *text, "file, non-utf8, symlink, directory")};
  }
  knobs.record_dir = knob_text("NPU_STANDIN_RECORD_DIR");
  if (auto text = knob_text("NPU_STANDIN_EDF_NODES")) {
    knobs.edf_nodes = parse_edf_nodes(*text);
    // Nothing in edf_nodes means the knob is unset, so a text that can't be parsed has to be
    // reported here; otherwise it would quietly turn into an ordinary lowering.
    if (!knobs.edf_nodes) {
      return {std::nullopt, "NPU_STANDIN_EDF_NODES=" + *text + " is not two counts \"N,M\" of at most " +
                                std::to_string(kMaxEdfNodes)};
    }
  }
  return {knobs, {}};
}

}  // namespace npu::standin
