#include "config/load.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "base/assert.h"
#include "base/panic.h"
#include "config/builtin_targets.h"
#include "base/utf8.h"
#include "config/yaml_support.h"

namespace npu::config {
namespace {

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFileSize = 1 << 20;

base::ErrorReport os_error(int error) {
  return base::make_error(
      fmt::format("{} (os error {})", std::generic_category().message(error), error));
}

base::Result<std::string> read_text_file(const std::string& path) {
  // The operating system would stop at the NUL and open another file.
  if (path.find('\0') != std::string::npos)
    return base::make_error("file name contained an unexpected NUL byte");
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  std::string content;
  char buffer[8192];
  int read_error = 0;
  while (content.size() <= kMaxFileSize) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) read_error = errno;
    if (n <= 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (read_error != 0) return os_error(read_error);
  if (content.size() > kMaxFileSize)
    return base::make_error(
        fmt::format("configuration file is larger than {} bytes", kMaxFileSize));
  if (!base::is_valid_utf8(content)) return base::make_error("stream did not contain valid UTF-8");
  return content;
}

// The file's top-level mapping by key; keys must be texts and appear once.
base::Result<std::map<std::string, YAML::Node>> read_file_mapping(std::string_view text) {
  YAML::Node document = NPU_TRY(yaml::parse_single_document(text));
  if (!document.IsMap())
    return yaml::error_at(
        "", fmt::format("invalid type: {}, expected a map", yaml::unexpected(document)), document);
  std::map<std::string, YAML::Node> mapping;
  for (const auto& pair : document) {
    if (!pair.first.IsScalar())
      return yaml::error_at(
          "", fmt::format("invalid type: {}, expected a string", yaml::unexpected(pair.first)),
          pair.first);
    if (!mapping.emplace(pair.first.Scalar(), pair.second).second)
      return yaml::error_at("", fmt::format("duplicate entry with key \"{}\"", pair.first.Scalar()),
                            pair.first);
  }
  return mapping;
}

// The format version a file may carry: 1.0.x. A newer one stops the call, whatever else the
// file holds.
void check_version(const std::array<std::uint32_t, 3>& version) {
  std::string message = fmt::format(
      "The given configuration file (w/ version {}.{}.{}) is not compatible with the current "
      "version(1.0.0).",
      version[0], version[1], version[2]);
  std::string major = std::to_string(version[0]);
  if (major != "1") base::panic_comparison("==", message, fmt::format("\"{}\"", major), "\"1\"");
  if (version[1] > 0) base::panic(message);
}

YAML::Node version_node(const std::array<std::uint32_t, 3>& version) {
  YAML::Node node(YAML::NodeType::Sequence);
  for (std::uint32_t part : version) node.push_back(part);
  return node;
}

// Reads the file and lays its keys over the built-in corvane-s. A file without `version` or
// `valid_length` gets 1.0.0 and 184, never the base's values.
base::Result<Config> load_file(const std::string& path) {
  std::string text = NPU_TRY(read_text_file(path));
  std::map<std::string, YAML::Node> file = NPU_TRY(read_file_mapping(text));

  std::array<std::uint32_t, 3> version = {1, 0, 0};
  if (auto entry = file.find("version"); entry != file.end())
    version = NPU_TRY(yaml::read_version(entry->second, "version"));
  else
    file.emplace("version", version_node(version));
  if (!file.contains("valid_length")) file.emplace("valid_length", YAML::Node(184u));
  check_version(version);

  // Nodes are handles: replace entries by erasing them, since assigning through a handle would
  // rewrite the node it refers to.
  std::map<std::string, YAML::Node> merged;
  for (yaml::Entry& entry : yaml::entries_of(yaml::write_config(default_target_config())))
    merged.emplace(std::move(entry.key), std::move(entry.value));
  for (const auto& [key, value] : file) {
    merged.erase(key);
    merged.emplace(key, value);
  }
  std::vector<yaml::Entry> entries;
  entries.reserve(merged.size());
  for (const auto& [key, value] : merged) entries.push_back(yaml::Entry{key, value});
  return yaml::read_config_entries(entries);
}

}  // namespace

base::Result<Config> load(std::string_view path_or_name) {
  std::string path(path_or_name);
  base::Result<Config> loaded = load_file(path);
  if (loaded) return loaded;
  base::ErrorReport error =
      std::move(loaded).error().context(path).context("cannot load config from a file.");
  std::error_code ignored;
  auto status = std::filesystem::status(path, ignored);
  bool file_exists = std::filesystem::exists(status) && !std::filesystem::is_directory(status);
  const Config* target = from_npu_id(path_or_name);
  if (target && !file_exists) return *target;
  if (target)
    return std::move(error).context(
        "a file of this name exists, so the built-in target of the same name is not used.");
  return std::move(error).context("cannot load config by npu id.");
}

}  // namespace npu::config
