#pragma once
// The body of compile: the steps from the converted arguments to the result, in order; the
// first failure ends the call. Python objects are held by reference; everything runs in the
// caller's thread under the interpreter lock.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "driver/compiled_graph.h"

namespace npu::driver {

// The arguments of compile, converted (types checked) by the binding.
struct CompileRequest {
  pybind11::object model;
  pybind11::object input_args;  // a sequence
  std::string target_npu = "corvane";
  std::optional<pybind11::dict> input_kwargs;
  std::string target_ir = "edf";
  std::optional<pybind11::dict> config;
  bool verbose = false;
  bool enable_cache = false;
  bool ignore_compile_error = false;
  bool skip_trace = false;
  bool skip_preprocess = false;
  bool print_fx_graph = false;
  bool only_cpu_tasks = false;
  std::optional<std::uint64_t> experimental_lower_only_einsum_by_dpe;
  std::optional<std::string> dump_tag;
  std::optional<std::string> dump_path;
  bool dump_lir = true;
  std::optional<pybind11::dict> kwargs;  // for trace_module / preprocess
};

// The graph module (target "fx"), the compiled graph, or the DFG and EDF pair ("dfg+edf").
using CompiledPair = std::pair<CompiledGraph, CompiledGraph>;
using CompileResult = std::variant<pybind11::object, CompiledGraph, CompiledPair>;

CompileResult compile_impl(CompileRequest request);

}  // namespace npu::driver
