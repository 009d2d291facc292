/*
 * Checks the logger that collects graphs as Graphviz clusters in memory and writes them to one dot
 * file. A test passes a writer callback to the logger, which supplies the buffer, a numbered id
 * and a title; the file appears on flush or when a copy of the logger is released. Copies share
 * one locked state, so the tests also look at that state through lock, and at what is left of it
 * after a failure.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/debug.h"
#include "base/panic.h"
#include "utils/graph_logger.h"

namespace npu::utils {
namespace {

namespace fs = std::filesystem;

// Stands in for a graph's graphviz cluster.
GraphLogger::ClusterWriter cluster(std::string_view body) {
  // The body is copied into the closure because the view may refer to a temporary that is gone
  // when the logger calls the writer.
  return [body = std::string(body)](std::string& text, std::string_view id,
                                    std::string_view title) {
    text += "subgraph cluster_" + std::string(id) + " {\nlabel=\"" + std::string(title) +
            "\";\n" + body + "}\n";
  };
}

std::string read_file(const fs::path& path) {
  // A file that cannot be opened reads as an empty string, so a test of absence has to ask the
  // filesystem instead.
  std::ifstream in(path);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

class GraphLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // directories.
    dir_ = fs::temp_directory_path() /
           ("graph_logger_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

TEST_F(GraphLoggerTest, WritesEveryLoggedGraphInOrder) {
  fs::path path = dir_ / "dump.dfg.dot";
  GraphLogger logger = GraphLogger::to_file(path);
  logger.log(cluster("a;\n"));
  logger.log_with_title(cluster("b;\n"), "remove_unused");
  ASSERT_TRUE(logger.flush());
  const std::string expected =
      "digraph DAG {\nrankdir=TB;\n"
      "subgraph cluster_graph0 {\nlabel=\"DFG\";\na;\n}\n"
      "subgraph cluster_graph1 {\nlabel=\"remove_unused\";\nb;\n}\n"
      "}\n";
  EXPECT_EQ(read_file(path), expected);
  // A second flush rewrites the same content: the closing brace must not pile up in the buffer,
  // nor the file be appended to.
  ASSERT_TRUE(logger.flush());
  EXPECT_EQ(read_file(path), expected);
  EXPECT_EQ(logger.lock()->graph_index, 2u);
}

TEST_F(GraphLoggerTest, NothingLoggedLeavesNoFile) {
  fs::path path = dir_ / "empty.dot";
  {
    // The inner scope destroys the logger before the check, so neither flush nor release may
    // create the file.
    GraphLogger logger = GraphLogger::to_file(path);
    EXPECT_TRUE(logger.flush());
  }
  EXPECT_FALSE(fs::exists(path));

  // A default-constructed logger is disabled: it drops the graph, leaves the index at 0 and still
  // reports a successful flush.
  GraphLogger disabled;
  disabled.log(cluster("a;\n"));
  EXPECT_TRUE(disabled.lock()->text.empty());
  EXPECT_EQ(disabled.lock()->graph_index, 0u);
  EXPECT_TRUE(disabled.flush());
}

TEST_F(GraphLoggerTest, ReleaseOfEveryCopyWritesTheFile) {
  fs::path path = dir_ / "shared.dot";
  GraphLogger logger = GraphLogger::to_file(path);
  {
    // Releasing this copy writes the file even though the first logger still holds the state.
    GraphLogger copy = logger;
    copy.log(cluster(""));
  }
  EXPECT_TRUE(fs::exists(path));
  fs::remove(path);
  {
    GraphLogger last = logger;
    logger = GraphLogger();  // the shared state now lives only in `last`
    EXPECT_TRUE(fs::exists(path));
    fs::remove(path);
  }
  EXPECT_TRUE(fs::exists(path));
  // The text survives the earlier writes, so the last release can still produce the whole graph.
  EXPECT_NE(read_file(path).find("cluster_graph0"), std::string::npos);
}

TEST_F(GraphLoggerTest, CreatesTheDirectoryAndFileWithOpenPermissions) {
  // With the mask cleared, the modes the logger asks for show up unfiltered. The mask belongs to
  // the whole process, so it is restored before the first assertion that could leave the test.
  mode_t previous = ::umask(0);
  fs::path path = dir_ / "new" / "deeper" / "g.dot";
  GraphLogger logger = GraphLogger::to_file(path);
  logger.log(cluster(""));
  base::Status status = logger.flush();
  ::umask(previous);
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::all & ~fs::perms::owner_exec &
                                                ~fs::perms::group_exec & ~fs::perms::others_exec);
  EXPECT_EQ(fs::status(dir_ / "new").permissions(), fs::perms::all);
}

TEST_F(GraphLoggerTest, FlushReportsAnUnusableDirectory) {
  // A regular file in the place of a parent directory makes creating the path fail.
  std::ofstream(dir_ / "file") << "x";
  GraphLogger logger = GraphLogger::to_file(dir_ / "file" / "g.dot");
  logger.log(cluster(""));
  base::Status status = logger.flush();
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().message(), "Not a directory (os error 20)");
}

TEST_F(GraphLoggerTest, DebugFormShowsTheLockedState) {
  fs::path path = dir_ / "g.dot";
  GraphLogger logger = GraphLogger::to_file(path);
  logger.log(cluster("x"));
  // The temporary guard is released at the end of this statement; were it still held, the debug
  // form below would show a locked state.
  std::string text = logger.lock()->text;
  std::string bytes;
  for (unsigned char c : text) bytes += (bytes.empty() ? "" : ", ") + std::to_string(c);
  EXPECT_EQ(base::debug_string(logger),
            "GraphLogger { inner: Mutex { data: GraphLoggerInner { filepath: \"" + path.string() +
                "\", text: [" +
                bytes + "], graph_index: 1, enabled: true }, poisoned: false, .. } }");
  {
    auto held = logger.lock();
    // Printing must not wait for the lock, which this same thread holds.
    EXPECT_EQ(base::debug_string(logger),
              "GraphLogger { inner: Mutex { data: <locked>, poisoned: false, .. } }");
  }
}

TEST_F(GraphLoggerTest, AFailureWhileLoggingPoisonsButDoesNotBlock) {
  GraphLogger logger = GraphLogger::to_file(dir_ / "p.dot");
  auto failing = [](std::string&, std::string_view, std::string_view) {
    base::panic("formatting failed");
  };
  EXPECT_THROW(logger.log(failing), base::Panic);
  EXPECT_NE(base::debug_string(logger).find("poisoned: true"), std::string::npos);
  // The failed call used up no index, so this graph is the first one counted, and the poison mark
  // does not stop logging or flushing.
  logger.log(cluster(""));
  EXPECT_EQ(logger.lock()->graph_index, 1u);
  EXPECT_TRUE(logger.flush());
}

}  // namespace
}  // namespace npu::utils
