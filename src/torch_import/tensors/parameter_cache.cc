// Fetching parameter and buffer data from a module through the interpreter.

#include "torch_import/tensors/parameter_cache.h"

#include <fmt/format.h>

#include <memory>

#include "base/trace.h"
#include "fx/py_read.h"
#include "pyutil/boundary.h"
#include "torch_import/tensors/messages.h"

namespace npu::torch_import {

namespace py = pybind11;
namespace msg = population_messages;
using fx::detail::attr;
using fx::detail::call_method;
using fx::detail::to_u64;

namespace {

// Gives a storage's memory back by dropping the reference that kept the storage alive.
class StorageRelease final : public ir_common::ReleaseHook {
 public:
  explicit StorageRelease(fx::PyRef storage) : storage_(std::move(storage)) {}
  // The pointer and size go unused because the memory belongs to the Python storage; dropping the
  // reference is all this hook does towards freeing it.
  void release(std::byte*, std::size_t) noexcept override { storage_ = fx::PyRef(); }

 private:
  fx::PyRef storage_;
};

// The dictionary of `module`'s attribute `name`, with the tensor named `key`, if it holds one.
std::optional<py::dict> dict_holding(py::handle module, const char* name, const std::string& key) {
  py::dict dict = fx::detail::to_dict(attr(module, name));
  if (dict.contains(key)) return dict;
  return std::nullopt;
}

std::optional<ParameterBuffer> fetch(ParameterCache& cache, py::handle module,
                                     const std::string& name) {
  // `_parameters` is asked first, so a name present in both dictionaries yields the parameter.
  std::optional<py::dict> dict = dict_holding(module, "_parameters", name);
  if (!dict) dict = dict_holding(module, "_buffers", name);
  if (!dict) return std::nullopt;

  py::object tensor = dict->attr("get")(name);
  // Checked before the module gives the tensor up, so a refused one stays where it was.
  py::object storage = fx::detail::host_storage(tensor, name);
  // `tensor` still holds a reference after the pop, which is why its offset can be read below.
  if (cache.mode == ParameterMode::Take) dict->attr("pop")(name);
  // The storage's start, not the view's, is the key: two views of one storage at offsets 0 and 6
  // get the same address and differ only in `storage_offset`.
  const std::uint64_t address = to_u64(call_method(storage, "data_ptr"));
  const std::uint64_t storage_offset = to_u64(call_method(tensor, "storage_offset"));

  if (auto shared = cache.by_storage.find(address); shared != cache.by_storage.end()) {
    ParameterBuffer found{shared->second, storage_offset};
    cache.by_name.insert_or_assign(name, found);
    return found;
  }

  const std::uint64_t length = to_u64(call_method(storage, "nbytes"));
  ir_common::Buffer buffer = storage_buffer(address, length, fx::detail::ref(storage));
  if (cache.mode != ParameterMode::Share) {
    const auto bytes = buffer.as_bytes();
    // The bytes are read from the lent buffer before the assignment replaces it, so the storage
    // stays alive during the copy.
    buffer = ir_common::Buffer::from_slice(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  }
  NPU_TRACE(base::TraceLevel::Trace, msg::kTarget, fmt::format(msg::kExtractBuffer, address, name),
            {});
  ParameterBuffer fetched{buffer, storage_offset};
  cache.by_name.insert_or_assign(name, fetched);
  // `fetched` took its copy of the handle above, so the original can be moved here; the order must
  // stay.
  cache.by_storage.insert_or_assign(address, std::move(buffer));
  return fetched;
}

}  // namespace

base::Result<std::optional<ParameterBuffer>> fetch_parameter_buffer(ParameterCache& cache,
                                                                    const fx::PyRef& module,
                                                                    const std::string& name) {
  // Answered without touching the module, so in Take mode a name found once is found again
  // although its dictionary entry is gone. The name alone is the key, so one cache must serve one
  // module.
  if (auto cached = cache.by_name.find(name); cached != cache.by_name.end()) {
    return std::optional<ParameterBuffer>(cached->second);
  }
  try {
    return fetch(cache, py::handle(module.get()), name);
  } catch (py::error_already_set& error) {
    // Puts the exception back as Python's current error, where `take_python_error` picks it up.
    // Other C++ exceptions pass through.
    error.restore();
    return pyutil::take_python_error();
  }
}

ir_common::Buffer storage_buffer(std::uint64_t address, std::uint64_t length, fx::PyRef storage) {
  return ir_common::Buffer::from_raw_parts(reinterpret_cast<std::byte*>(address), length,
                                           std::make_unique<StorageRelease>(std::move(storage)));
}

}  // namespace npu::torch_import
