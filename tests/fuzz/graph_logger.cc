// Fuzz target of the graph logger and its graphviz pieces: titles and labels from the bytes
// (split at NULs) go through escaping, node declarations and clusters, and the file written holds
// exactly the header, the clusters and the footer.

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/entries.h"
#include "utils/graph_logger.h"
#include "utils/graphviz.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "graph_logger";

std::vector<std::string_view> pieces_of(std::string_view text) {
  std::vector<std::string_view> pieces;
  while (true) {
    const std::size_t end = text.find('\0');
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

// The text less the line breaks that escaping puts for line feeds: what remains is plain text.
std::string without_line_breaks(std::string text) {
  constexpr std::string_view kBreak = "<BR ALIGN='left'/>";
  for (std::size_t at = text.find(kBreak); at != std::string::npos; at = text.find(kBreak, at))
    text.erase(at, kBreak.size());
  return text;
}

std::string file_path() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("npu_fuzz_graph_logger_" + std::to_string(::getpid()) + ".dot"))
          .string();
  return path;
}

}  // namespace

void graph_logger(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> pieces = pieces_of(text_of(data, size));
  std::string expected;
  {
    const utils::GraphLogger logger = utils::GraphLogger::to_file(file_path());
    for (std::string_view piece : pieces) {
      const std::string escaped = utils::escape_html(piece);
      check(without_line_breaks(escaped).find_first_of("<>\n") == std::string::npos, kTarget,
            "an escaped label keeps a markup character: " + escaped);
      logger.log_with_title(
          [&](std::string& text, std::string_view id, std::string_view title) {
            std::string cluster = "subgraph cluster_" + std::string(id) + " {\nlabel=<" +
                                  utils::escape_html(title) + ">;\n" +
                                  utils::to_string(utils::GraphvizNode{std::string(id) + "_0", escaped}) +
                                  "}\n";
            expected += cluster;
            text += cluster;
          },
          piece);
    }
    check(bool(logger.flush()), kTarget, "the graph file could not be written");
  }
  std::ostringstream written;
  written << std::ifstream(file_path(), std::ios::binary).rdbuf();
  std::filesystem::remove(file_path());
  check(written.str() == "digraph DAG {\nrankdir=TB;\n" + expected + "}\n", kTarget,
        "the graph file differs from the clusters logged");
}

}  // namespace npu::fuzz
