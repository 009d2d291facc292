#pragma once
// CompiledIr: a compiled IR handed between native modules of one toolchain inside a Python
// process as a named capsule, without serialising it. The capsule name carries the source
// revision of the build that made it; a reader of another revision warns once per revision.
//
// The capsule's pointer is a record whose fixed header (a magic number and a layout version) is
// checked before anything else of it is read, so a capsule of another layout under the same name
// prefix is refused instead of being read as ours. Opening takes the value out: a capsule opens
// once.

#include <pybind11/pybind11.h>

#include <optional>
#include <string>
#include <string_view>

#include "container/velmora_ir.h"

namespace npu::driver {

// "velmora_compiler.CompiledIr ", the 28 bytes every capsule name starts with.
inline constexpr std::string_view kCapsuleNamePrefix = "velmora_compiler.CompiledIr ";
// The trace target of the revision warning.
inline constexpr std::string_view kCapsuleTraceTarget = "velmora_compiler_ir";

struct CompiledIr {
  container::VelmoraIR ir;
  std::optional<std::string> tag;

  // A new capsule named after this build's revision, owning `ir` and `tag`. Raises the Python
  // exception of a refused capsule.
  static pybind11::object into_capsule(container::VelmoraIR ir, std::optional<std::string> tag);
  // The same under the name of `revision` (which other builds, and tests, give).
  static pybind11::object into_capsule_of_revision(CompiledIr value, std::string_view revision);

  // Calls `object.encapsulate()` and takes the value out of the capsule it returns. Raises
  // (pybind11::error_already_set) what encapsulate raised, TypeError for anything but one of our
  // capsules, ValueError "This capsule has been already used" for an emptied one.
  static CompiledIr from_capsule(pybind11::handle object);

  static container::VelmoraIR into_ir(CompiledIr value) { return std::move(value.ir); }
};

// Warns (once per revision and process) when `revision` is not this build's own. Never fails.
void check_capsule_revision(std::string_view revision);

}  // namespace npu::driver
