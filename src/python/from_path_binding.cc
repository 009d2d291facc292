#include "python/from_path_binding.h"

#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

#include "driver/compile_from_path.h"
#include "driver/external_compile.h"
#include "python/arguments.h"

namespace npu::python {

namespace py = pybind11;

const char* const kCompileFromPathDoc =
    "compile_from_path(model_path, target_npu=\"corvane\", *, target_ir=\"edf\", config=None, "
    "verbose=False, enable_cache=False, only_cpu_tasks=False, "
    "experimental_lower_only_einsum_by_dpe=None, dump_tag=None, dump_path=None, dump_lir=True, "
    "**kwargs)\n--\n\n";
const char* const kCheckVelmoraIrDoc = "check_velmora_ir(model, ir_kind)\n--\n\n";
const char* const kCompilerVersionDoc = "compiler_version()\n--\n\n";
const char* const kCompilerGitShortHashDoc = "compiler_git_short_hash()\n--\n\n";

namespace {

constexpr std::array<std::string_view, 9> kFromPathKeywordOnly = {
    "target_ir",    "config",         "verbose",
    "enable_cache", "only_cpu_tasks", "experimental_lower_only_einsum_by_dpe",
    "dump_tag",     "dump_path",      "dump_lir"};

}  // namespace

py::object compile_from_path_entry(py::args args, py::kwargs kwargs) {
  constexpr std::array<const char*, 2> kPositional = {"model_path", "target_npu"};
  // Further keywords are accepted and not used.
  const BoundArguments bound =
      bind_arguments("compile_from_path", kPositional, 1, kFromPathKeywordOnly, args, kwargs);
  driver::FromPathRequest request;
  request.model_path = text_argument("model_path", bound.positional[0]);
  if (bound.positional[1]) request.target_npu = text_argument("target_npu", bound.positional[1]);
  if (auto v = bound.get("target_ir")) request.target_ir = text_argument("target_ir", *v);
  if (auto v = bound.get("config")) request.config = optional_dict("config", *v);
  if (auto v = bound.get("verbose")) request.verbose = flag_argument("verbose", *v);
  if (auto v = bound.get("enable_cache")) request.enable_cache = flag_argument("enable_cache", *v);
  if (auto v = bound.get("only_cpu_tasks")) {
    request.only_cpu_tasks = flag_argument("only_cpu_tasks", *v);
  }
  if (auto v = bound.get("experimental_lower_only_einsum_by_dpe")) {
    request.experimental_lower_only_einsum_by_dpe =
        optional_index("experimental_lower_only_einsum_by_dpe", *v);
  }
  if (auto v = bound.get("dump_tag")) request.dump_tag = optional_text("dump_tag", *v);
  if (auto v = bound.get("dump_path")) request.dump_path = optional_text("dump_path", *v);
  if (auto v = bound.get("dump_lir")) request.dump_lir = flag_argument("dump_lir", *v);
  return py::cast(driver::compile_from_path_impl(request));
}

bool check_velmora_ir_entry(py::args args, py::kwargs kwargs) {
  constexpr std::array<const char*, 2> kPositional = {"model", "ir_kind"};
  const BoundArguments bound = bind_arguments("check_velmora_ir", kPositional, 2, {}, args,
                                              kwargs, OtherKeywords::Refused);
  const py::bytes model = bytes_argument("model", bound.positional[0]);
  const std::string ir_kind = text_argument("ir_kind", bound.positional[1]);
  char* data = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_AsStringAndSize(model.ptr(), &data, &size) != 0) throw py::error_already_set();
  return driver::check_velmora_ir_impl(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data),
                                    static_cast<std::size_t>(size)),
      ir_kind);
}

std::string compiler_version_entry() { return driver::compiler_version_or_raise().version; }

std::string compiler_git_short_hash_entry() {
  return driver::compiler_version_or_raise().git_revision;
}

}  // namespace npu::python
