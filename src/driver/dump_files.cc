/*
 * Checks the dump options of a call and writes its dump files under names built by
 * DumpOptions::file. check_dump_options comes first, since the writers take a DumpOptions without
 * checking it again, and the directory must exist before a file can be opened in it. The writers
 * replace an existing file and throw when writing fails: the config, DFG and LIR writers take the
 * reason from errno, the dot writer from its logger's status.
 */
#include "driver/dump_files.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/bounded_text.h"
#include "container/velmora_ir.h"
#include "driver/container_file.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"
#include "ir/graph/graph_logging.h"
#include "utils/graph_logger.h"

namespace npu::driver {

// Plain joining with no path clean-up: path "out/", tag "m" and suffix ".lir" give "out//m.lir".
std::string DumpOptions::file(std::string_view suffix) const {
  std::string name = path;
  name += '/';
  name += tag;
  name += suffix;
  return name;
}

std::string with_path(std::string_view text, std::string_view path) {
  return fmt::format(messages::kWithPath, text, path);
}

void refuse_embedded_nul(std::string_view argument, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    throw pyutil::ArgumentError(fmt::format(messages::kEmbeddedNul, argument));
  }
}

std::optional<DumpOptions> check_dump_options(const std::optional<std::string>& dump_tag,
                                              const std::optional<std::string>& dump_path) {
  // A tag without a path is no error: it just leaves dumping off.
  if (!dump_path) return std::nullopt;
  if (!dump_tag) {
    throw std::runtime_error(std::string(messages::kDumpOptions));
  }
  refuse_embedded_nul("dump_path", *dump_path);
  refuse_embedded_nul("dump_tag", *dump_tag);
  // Every dump file is "<dump_path>/<tag><suffix>": a "/" in the tag ("../x", "/tmp/x") would
  // name a file outside the folder the caller chose.
  if (dump_tag->find('/') != std::string::npos) {
    throw pyutil::ArgumentError(fmt::format(messages::kDumpTagPath, base::bounded_text(*dump_tag)));
  }
  return DumpOptions{*dump_path, *dump_tag};
}

void create_dump_directory(const DumpOptions& dump) {
  std::error_code error;
  std::filesystem::create_directories(dump.path, error);
  // create_directories reports no error for a directory that is there already. The exception is
  // built here so that it names dump.path as given, whichever parent could not be made.
  if (error) throw std::filesystem::filesystem_error(error.message(), dump.path, error);
}

void write_config_dump(const DumpOptions& dump, const std::string& yaml_text) {
  const std::string file = dump.file(".config.yaml");
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) out.write(yaml_text.data(), static_cast<std::streamsize>(yaml_text.size()));
  // close flushes what the stream still buffers, so a full disk may show only here. After a failed
  // open or write it is skipped, as it could replace the errno reported below.
  if (out) out.close();
  if (!out) {
    throw std::runtime_error(
        fmt::format(messages::kWriteConfig, with_path(std::strerror(errno), file)));
  }
}

namespace {

// Writes `bytes` to `file`, replacing it; false with errno set on failure.
bool write_dump_bytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  if (out) out.close();
  return static_cast<bool>(out);
}

container::PreparedContainer prepare_dfg_dump(const ir::Graph& dfg) {
  auto prepared = container::VelmoraIR{dfg}.prepare_container();
  if (prepared.is_error()) {
    throw std::runtime_error(fmt::format(messages::kSerialize, prepared.error().message()));
  }
  return std::move(prepared).value();
}

// Reads errno, so call it directly after the failed write, before anything that could change it.
[[noreturn]] void throw_dfg_dump_failed(const std::string& file) {
  throw std::runtime_error(fmt::format(messages::kDumpDfg, file, std::strerror(errno)));
}

}  // namespace

std::vector<std::uint8_t> write_dfg_dump(const DumpOptions& dump, const ir::Graph& dfg) {
  std::vector<std::uint8_t> bytes = prepare_dfg_dump(dfg).to_bytes();
  const std::string file = dump.file(".dfg");
  if (!write_dump_bytes(file, bytes)) throw_dfg_dump_failed(file);
  return bytes;
}

void stream_dfg_dump(const DumpOptions& dump, const ir::Graph& dfg) {
  // Preparing comes before the file is opened: a graph that is refused here leaves an existing
  // file as it was.
  const container::PreparedContainer prepared = prepare_dfg_dump(dfg);
  const std::string file = dump.file(".dfg");
  if (!write_container_file(file, prepared)) throw_dfg_dump_failed(file);
}

void write_lir_dump(const DumpOptions& dump, const std::vector<std::uint8_t>& bytes) {
  const std::string file = dump.file(".lir");
  if (!write_dump_bytes(file, bytes)) {
    throw std::runtime_error(fmt::format(messages::kDumpLir, file, std::strerror(errno)));
  }
}

void write_dfg_dot_dump(const DumpOptions& dump, const ir::Graph& dfg) {
  const std::string file = dump.file(".dfg.dot");
  const utils::GraphLogger logger = utils::GraphLogger::to_file(file);
  ir::log_graph_with_title(logger, dfg, "dfg");
  // The status carries the error text, so errno is not consulted for this file.
  const base::Status written = logger.flush();
  if (written.is_error()) {
    throw std::runtime_error(
        fmt::format(messages::kWriteDot, with_path(written.error().message(), file)));
  }
}

}  // namespace npu::driver
