#pragma once
// compile_from_path and check_velmora_ir: the external compile of a DFG or LIR model file, with
// the options, dumps and result of compile but without tracing or import; and the check that
// bytes hold a readable IR container of a named kind.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "driver/compiled_graph.h"

namespace npu::driver {

// The arguments of compile_from_path, converted (types checked) by the binding.
struct FromPathRequest {
  std::string model_path;
  std::string target_npu = "corvane";
  std::string target_ir = "edf";
  std::optional<pybind11::dict> config;
  bool verbose = false;
  bool enable_cache = false;
  bool only_cpu_tasks = false;
  std::optional<std::uint64_t> experimental_lower_only_einsum_by_dpe;
  std::optional<std::string> dump_tag;
  std::optional<std::string> dump_path;
  bool dump_lir = true;
};

// A missing file is reported first, whatever the other arguments say: the OSError subclass of
// its errno, with the path as its filename. Then the format its name gives is judged, and only
// then the file read: a regular file only (anything else is an OSError naming it), while
// the call's CallInterrupt is asked (Ctrl-C ends the read with its KeyboardInterrupt; off the
// main thread with "interrupted by SIGINT"), as it is while the compiler runs. Bytes that do not
// begin as an IR container raise ValueError naming the file and the cause.
CompiledGraph compile_from_path_impl(const FromPathRequest& request);

// True exactly for a DFG container with "dfg", an LIR with "lir" and an EDF with "edf", the
// level named in any case. An unknown level raises ValueError naming the levels, unreadable
// bytes ValueError with the reader's message.
bool check_velmora_ir_impl(std::span<const std::uint8_t> bytes, const std::string& ir_kind);

}  // namespace npu::driver
