#pragma once
// The dump directory of a compile call and the files the driver writes into it. Dumping is on
// exactly when a dump path is given. Every file of a call, the compiler's graph, log and copied
// working files included, is named by one rule: the dump path's text, "/", the tag, then the
// file's suffix. The tag is a file name's stem: one holding "/" is refused, since it would name
// a file in another directory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ir/graph/graph.h"

namespace npu::driver {

struct DumpOptions {
  std::string path;  // the directory
  std::string tag;   // the file-name stem

  // "<path>/<tag><suffix>", the name of every dump file.
  std::string file(std::string_view suffix) const;
};

// A system's error text followed by the file it concerns: "<text>: '<path>'", as Python shows an
// OSError with a filename.
std::string with_path(std::string_view text, std::string_view path);

// The system calls read a path up to its first NUL: a path argument holding one would name
// another file than the caller's. Raises ValueError "<argument>: embedded null byte".
void refuse_embedded_nul(std::string_view argument, const std::string& text);

// The options of a call: none without a path; a path without a tag is refused (RuntimeError
// "both dump_prefix and dump_path must be set together."), a path or tag holding a NUL too
// (ValueError "dump_path: embedded null byte", "dump_tag: ..."), and a tag holding "/"
// (ValueError naming it).
std::optional<DumpOptions> check_dump_options(const std::optional<std::string>& dump_tag,
                                              const std::optional<std::string>& dump_path);

// Creates the directory and its missing parents; an operating-system error is thrown as
// std::filesystem::filesystem_error naming the dump path (the boundary raises the OSError
// subclass of its errno with the path as its filename).
void create_dump_directory(const DumpOptions& dump);

// Writes "<tag>.config.yaml", replacing an existing file; a failed write raises RuntimeError
// "fail to write a config file: " with the system's text and the file's path.
void write_config_dump(const DumpOptions& dump, const std::string& yaml_text);

// Writes "<tag>.dfg", the graph as an IR container, replacing an existing file, and returns the
// bytes written, which the caller goes on to use. A graph the writer refuses raises RuntimeError
// "fail to serialize: ", a failed write "fail to dump out a dfg into <path>: " with the system's
// text.
std::vector<std::uint8_t> write_dfg_dump(const DumpOptions& dump, const ir::Graph& dfg);
// The same file and failures, streamed from the graph's buffers: no image of the container is
// held in memory.
void stream_dfg_dump(const DumpOptions& dump, const ir::Graph& dfg);

// Writes "<tag>.lir", the intermediate LIR's container bytes, replacing an existing
// file; a failed write raises RuntimeError "fail to dump out a lir into <path>: " with the
// system's text.
void write_lir_dump(const DumpOptions& dump, const std::vector<std::uint8_t>& bytes);

// Writes "<tag>.dfg.dot", the graph as graphviz text: one cluster titled "dfg" logged into a
// graph logger of its own, which is flushed. A failed write raises RuntimeError "fail to write a
// dot graph file: " with the system's text and the file's path.
void write_dfg_dot_dump(const DumpOptions& dump, const ir::Graph& dfg);

}  // namespace npu::driver
