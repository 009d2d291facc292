#include "python/compile_binding.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/compile_driver.h"
#include "python/arguments.h"

namespace npu::python {

namespace py = pybind11;

const char* const kCompileDoc =
    "compile(model, input_args, target_npu=\"corvane\", *, input_kwargs=None, "
    "target_ir=\"edf\", config=None, verbose=False, enable_cache=False, "
    "ignore_compile_error=False, skip_trace=False, skip_preprocess=False, print_fx_graph=False, "
    "only_cpu_tasks=False, experimental_lower_only_einsum_by_dpe=None, dump_tag=None, "
    "dump_path=None, dump_lir=True, **kwargs)\n--\n\n";

namespace {

// Keyword-only arguments, in signature order.
constexpr std::array<std::string_view, 14> kKeywordOnly = {
    "input_kwargs",    "target_ir",      "config",         "verbose",
    "enable_cache",    "ignore_compile_error", "skip_trace", "skip_preprocess",
    "print_fx_graph",  "only_cpu_tasks", "experimental_lower_only_einsum_by_dpe",
    "dump_tag",        "dump_path",      "dump_lir"};

}  // namespace

py::object compile_entry(py::args args, py::kwargs kwargs) {
  constexpr std::array<const char*, 3> kPositional = {"model", "input_args", "target_npu"};
  const BoundArguments bound =
      bind_arguments("compile", kPositional, 2, kKeywordOnly, args, kwargs);
  const std::vector<py::object>& positional = bound.positional;
  auto get = [&](const char* name) { return bound.get(name); };

  driver::CompileRequest request;
  request.model = positional[0];
  request.input_args = sequence_argument("input_args", positional[1]);
  if (positional[2]) request.target_npu = text_argument("target_npu", positional[2]);
  if (auto v = get("input_kwargs")) request.input_kwargs = optional_dict("input_kwargs", *v);
  if (auto v = get("target_ir")) request.target_ir = text_argument("target_ir", *v);
  if (auto v = get("config")) request.config = optional_dict("config", *v);
  if (auto v = get("verbose")) request.verbose = flag_argument("verbose", *v);
  if (auto v = get("enable_cache")) request.enable_cache = flag_argument("enable_cache", *v);
  if (auto v = get("ignore_compile_error")) {
    request.ignore_compile_error = flag_argument("ignore_compile_error", *v);
  }
  if (auto v = get("skip_trace")) request.skip_trace = flag_argument("skip_trace", *v);
  if (auto v = get("skip_preprocess")) request.skip_preprocess = flag_argument("skip_preprocess", *v);
  if (auto v = get("print_fx_graph")) request.print_fx_graph = flag_argument("print_fx_graph", *v);
  if (auto v = get("only_cpu_tasks")) request.only_cpu_tasks = flag_argument("only_cpu_tasks", *v);
  if (auto v = get("experimental_lower_only_einsum_by_dpe")) {
    request.experimental_lower_only_einsum_by_dpe =
        optional_index("experimental_lower_only_einsum_by_dpe", *v);
  }
  if (auto v = get("dump_tag")) request.dump_tag = optional_text("dump_tag", *v);
  if (auto v = get("dump_path")) request.dump_path = optional_text("dump_path", *v);
  if (auto v = get("dump_lir")) request.dump_lir = flag_argument("dump_lir", *v);
  request.kwargs = bound.rest;
  driver::CompileResult result = driver::compile_impl(std::move(request));
  if (auto* module = std::get_if<py::object>(&result)) return std::move(*module);
  if (auto* pair = std::get_if<driver::CompiledPair>(&result)) {
    return py::make_tuple(py::cast(std::move(pair->first)), py::cast(std::move(pair->second)));
  }
  return py::cast(std::move(std::get<driver::CompiledGraph>(result)));
}

}  // namespace npu::python
