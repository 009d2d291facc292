#pragma once
// Readers of arguments that carry an arbitrary Python object (the Value kind). Each takes the
// interpreter lock for the read. A non-Value argument fails with "Argument <argument> is not Py
// value" (a Python None arrives as the None kind and is refused so too); a failed read with
// "can't extract value from <argument> : <Python exception>".

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "fx/argument.h"

namespace npu::torch_import {

// A Python str.
base::Result<std::string> extract_py_string(const fx::Argument& argument);
// A Python integer that fits 32 signed bits.
base::Result<std::int32_t> extract_py_i32(const fx::Argument& argument);
// A Python integer that fits 64 unsigned bits.
base::Result<std::uint64_t> extract_py_u64(const fx::Argument& argument);
// Absent for a Value holding Python None, else a Python str.
base::Result<std::optional<std::string>> extract_py_optional_string(const fx::Argument& argument);

// The text of a Value holding a Python str; nothing for any other object.
std::optional<std::string> py_str_of(const fx::ArgValue& value);

}  // namespace npu::torch_import
