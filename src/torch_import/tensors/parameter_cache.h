#pragma once
// The data of a module's parameters and buffers as DFG buffers. By default nothing is copied:
// the buffer is PyTorch's storage memory itself, lent for as long as any handle holds it (the
// handle keeps a reference to the storage object). Every view of one storage shares one buffer.

#include <cstdint>
#include <optional>
#include <string>

#include "base/ordered_map.h"
#include "base/result.h"
#include "fx/py_ref.h"
#include "ir_common/tensor/buffer.h"

namespace npu::torch_import {

// How a parameter's data is taken from the module.
enum class ParameterMode : std::uint8_t {
  Share = 0,  // read with the dictionary's get; the buffer is the storage memory itself
  Copy = 1,   // read with get; the storage bytes are copied into a buffer of our own
  Take = 2,   // removed from the module with the dictionary's pop; copied as with Copy
};
constexpr auto enum_names(ParameterMode) { return std::array{"Share", "Copy", "Take"}; }

// A parameter's data: the buffer over its whole storage (all bytes in use) and the element
// offset at which the parameter's view starts.
struct ParameterBuffer {
  ir_common::Buffer buffer;
  std::uint64_t storage_offset = 0;
};

// What one import has fetched already; made empty by the caller and kept across lookups.
struct ParameterCache {
  base::OrderedMap<std::string, ParameterBuffer> by_name;
  // Buffers by the storage's data address.
  base::OrderedMap<std::uint64_t, ir_common::Buffer> by_storage;
  ParameterMode mode = ParameterMode::Share;
};

// The parameter, else the buffer, named `name` of `module` (its `_parameters` and `_buffers`
// dictionaries); nothing when neither holds it. Python errors (a dictionary that is not one, a
// missing method, a result that is not an integer) come back as error reports.
base::Result<std::optional<ParameterBuffer>> fetch_parameter_buffer(ParameterCache& cache,
                                                                    const fx::PyRef& module,
                                                                    const std::string& name);

// A buffer lent by a PyTorch storage: `length` bytes at `address`, never written. Releasing the
// last handle drops `storage` (deferred when the interpreter lock is not held), so the memory
// lives as long as any handle does, even after the module is gone.
ir_common::Buffer storage_buffer(std::uint64_t address, std::uint64_t length, fx::PyRef storage);

}  // namespace npu::torch_import
