// The extension module native_compiler.

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <stdexcept>
#include <string>

#include "driver/call_interrupt.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"
#include "python/arguments.h"
#include "python/compile_binding.h"
#include "python/compiled_graph_binding.h"
#include "python/from_path_binding.h"
#include "build_info/version_info.h"

namespace py = pybind11;

namespace npu::python {
namespace {

using namespace npu::build_info;

std::string full_version_text() {
  return fmt::format("Velmora Runtime {} (rev: {}, built_at: {})", kVersion, kGitShortHash,
                     kBuildTimestamp);
}

// A function without parameters that refuses arguments itself: pybind11's own refusal would
// print each argument's repr.
template <class F>
auto without_arguments(std::string_view name, F body) {
  return [name, body](const py::args& args, const py::kwargs& kwargs) {
    refuse_arguments(name, args, kwargs);
    return body();
  };
}

// For the tracer, which runs the model's forward inside a compile: Python runs no signal handler
// off the main thread, so there a Ctrl-C reaches the trace through the call's own watch.
void raise_if_interrupted() {
  if (driver::running_call_saw_sigint()) {
    throw std::runtime_error(std::string(driver::messages::kInterruptedBySigint));
  }
}

}  // namespace
}  // namespace npu::python

PYBIND11_MODULE(native_compiler, m) {
  using namespace npu::python;
  using namespace npu::build_info;
  npu::pyutil::install_boundary();
  // Documentation strings carry the text signature; pybind11's own generated ones are off.
  py::options options;
  options.disable_function_signatures();

  m.doc() = "Provides high-level Python APIs to access Velmora AI's NPUs and its ecosystem.";
  m.attr("__version__") = kVersion;
  m.attr("__git_short_hash__") = kGitShortHash;
  m.attr("__build_timestamp__") = kBuildTimestamp;
  m.attr("__full_version__") = full_version_text();
  m.attr("__ir_version__") = kIrVersion;
  m.attr("__ir_git_short_hash__") = kIrGitShortHash;
  m.attr("__ir_build_timestamp__") = kIrBuildTimestamp;

  m.def("full_version", without_arguments("full_version", &full_version_text),
        "full_version()\n--\n\n");
  m.def("compiler_version", without_arguments("compiler_version", &compiler_version_entry),
        kCompilerVersionDoc);
  m.def("compiler_git_short_hash",
        without_arguments("compiler_git_short_hash", &compiler_git_short_hash_entry),
        kCompilerGitShortHashDoc);
  m.def("compile", &compile_entry, kCompileDoc);
  m.def("compile_from_path", &compile_from_path_entry, kCompileFromPathDoc);
  m.def("check_velmora_ir", &check_velmora_ir_entry, kCheckVelmoraIrDoc);
  m.def("_raise_if_interrupted", without_arguments("_raise_if_interrupted", &raise_if_interrupted),
        "_raise_if_interrupted()\n--\n\nRaises RuntimeError once a SIGINT reached the process "
        "during the compile this thread runs, where that compile watches SIGINT itself (off the "
        "main thread).");
  bind_compiled_graph(m);
}
