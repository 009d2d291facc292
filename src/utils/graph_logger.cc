/*
 * Collects graphviz clusters as text behind one shared lock and writes them out as a single DAG
 * file. A log call takes the lock, has the caller's writer append to the text and then advances
 * the graph index. A flush, or the release of a logger, replaces the file with header, accumulated
 * text and footer, so the file on disk is a complete graph after each successful write.
 */
#include "utils/graph_logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>
#include <system_error>

#include <fmt/format.h>

namespace npu::utils {

namespace {

constexpr std::string_view kHeader = "digraph DAG {\nrankdir=TB;\n";
constexpr std::string_view kFooter = "}\n";

// The text of an operating-system error as users know it: "<description> (os error <n>)".
base::ErrorReport os_error(int code) {
  return base::make_error(fmt::format("{} (os error {})", std::strerror(code), code));
}

// A write may take only part of the data, so the loop drops what was accepted and goes on: of 10
// bytes with 4 written, the next call gets the remaining 6. An interrupted call is repeated with
// the same data.
base::Status write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

// Releasing the last copy writes the file once more; nothing can report an error there.
void release_inner(base::Locked<GraphLoggerInner>* inner) {
  if (auto guard = inner->try_lock()) (void)(*guard)->write_file();
  delete inner;
}

}  // namespace

base::Status GraphLoggerInner::write_file() const {
  // This comes before the open so that a disabled logger, whose path is empty and index stays 0,
  // touches no file.
  if (graph_index == 0) return {};
  if (filepath.has_parent_path()) {
    std::error_code ignored;
    std::filesystem::create_directories(filepath.parent_path(), ignored);
  }
  int fd = ::open(filepath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return os_error(errno);
  base::Status status = write_all(fd, kHeader);
  if (status) status = write_all(fd, text);
  if (status) status = write_all(fd, kFooter);
  // The descriptor is closed even after a failed write, and a close error is reported only when no
  // earlier error would be hidden by it.
  if (::close(fd) != 0 && status) status = os_error(errno);
  return status;
}

void debug_fmt(base::DebugFormatter& f, const GraphLoggerInner& inner) {
  std::vector<std::uint8_t> bytes(inner.text.begin(), inner.text.end());
  f.debug_struct("GraphLoggerInner")
      .field("filepath", inner.filepath)
      .field("text", bytes)
      .field("graph_index", inner.graph_index)
      .field("enabled", inner.enabled)
      .finish();
}

GraphLogger::GraphLogger() : GraphLogger(GraphLoggerInner{}) {}

// The deleter travels with the shared pointer, so release_inner runs once, when the last copy lets
// go.
GraphLogger::GraphLogger(GraphLoggerInner inner)
    : inner_(new base::Locked<GraphLoggerInner>(std::move(inner)), release_inner) {}

GraphLogger GraphLogger::to_file(std::filesystem::path path) {
  GraphLoggerInner inner;
  inner.filepath = std::move(path);
  inner.enabled = true;
  return GraphLogger(std::move(inner));
}

// Taking the argument by value makes self-assignment harmless, and the swap leaves both loggers
// with a state, which the destructor relies on when it dereferences inner_.
GraphLogger& GraphLogger::operator=(GraphLogger other) noexcept {
  // The previous state is released (and flushed) with `other`.
  std::swap(inner_, other.inner_);
  return *this;
}

GraphLogger::~GraphLogger() {
  if (auto inner = inner_->try_lock()) (void)(*inner)->write_file();
}

GraphLogger::Guard GraphLogger::lock() const { return inner_->lock(); }

void GraphLogger::log(const ClusterWriter& write_cluster) const {
  log_with_title(write_cluster, "DFG");
}

void GraphLogger::log_with_title(const ClusterWriter& write_cluster,
                                 std::string_view title) const {
  // The lock stays held while the writer runs, so clusters of concurrent callers cannot interleave
  // and no two take the same id. The first cluster is graph0; the index moves on only after the
  // writer returns.
  Guard inner = lock();
  if (!inner->enabled) return;
  std::string id = fmt::format("graph{}", inner->graph_index);
  write_cluster(inner->text, id, title);
  ++inner->graph_index;
}

base::Status GraphLogger::flush() const { return lock()->write_file(); }

void debug_fmt(base::DebugFormatter& f, const GraphLogger& logger) {
  f.debug_struct("GraphLogger").field("inner", *logger.inner_).finish();
}

}  // namespace npu::utils
