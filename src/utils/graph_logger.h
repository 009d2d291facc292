#pragma once
// The graphviz dump sink shared by the graphs of one import. Each logged graph becomes one
// cluster; the file is rewritten whole with every cluster so far on each flush. All copies of a
// logger share one locked state; releasing a copy flushes, and releasing the last copy writes
// the file once more. Only a logger made by to_file() records anything.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/locked.h"
#include "base/result.h"

namespace npu::utils {

struct GraphLoggerInner {
  std::filesystem::path filepath;  // empty for a disabled logger
  std::string text;                // the accumulated clusters
  std::uint64_t graph_index = 0;   // graphs logged so far; numbers the next cluster
  bool enabled = false;

  // Rewrites the file with every cluster logged so far; does nothing when none was. The parent
  // directory is created when missing (best effort); open and write errors are returned.
  base::Status write_file() const;
};

// Debug form: the text prints as its list of byte values.
void debug_fmt(base::DebugFormatter& f, const GraphLoggerInner& inner);

class GraphLogger {
 public:
  // Appends one graphviz cluster for a graph to `text`, with the cluster id and title given.
  using ClusterWriter =
      std::function<void(std::string& text, std::string_view id, std::string_view title)>;
  using Guard = base::Locked<GraphLoggerInner>::Guard;

  // A disabled logger: logs nothing, never writes a file.
  GraphLogger();
  // An enabled logger writing to `path`, used as given.
  static GraphLogger to_file(std::filesystem::path path);

  GraphLogger(const GraphLogger&) = default;
  GraphLogger& operator=(GraphLogger other) noexcept;
  // Flushes, ignoring errors; skipped while the lock is held (by this thread, during a log).
  ~GraphLogger();

  // Takes the shared lock; a lock poisoned by an earlier failure is taken all the same.
  Guard lock() const;
  // Appends a cluster titled "DFG" when enabled.
  void log(const ClusterWriter& write_cluster) const;
  void log_with_title(const ClusterWriter& write_cluster, std::string_view title) const;
  // Writes the file (see GraphLoggerInner::write_file).
  base::Status flush() const;

  friend void debug_fmt(base::DebugFormatter& f, const GraphLogger& logger);

 private:
  explicit GraphLogger(GraphLoggerInner inner);

  std::shared_ptr<base::Locked<GraphLoggerInner>> inner_;
};

}  // namespace npu::utils
