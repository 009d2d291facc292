#pragma once
// The bindings of compile_from_path, check_velmora_ir and the two compiler-version functions,
// with their text signatures.

#include <pybind11/pybind11.h>

#include <string>

namespace npu::python {

extern const char* const kCompileFromPathDoc;
extern const char* const kCheckVelmoraIrDoc;
extern const char* const kCompilerVersionDoc;
extern const char* const kCompilerGitShortHashDoc;

pybind11::object compile_from_path_entry(pybind11::args args, pybind11::kwargs kwargs);
bool check_velmora_ir_entry(pybind11::args args, pybind11::kwargs kwargs);
// Each asks the external compiler; a failure raises RuntimeError with the bridge's text.
std::string compiler_version_entry();
std::string compiler_git_short_hash_entry();

}  // namespace npu::python
