#include "driver/input_write_warnings.h"

#include <fmt/format.h>
#include <pybind11/pybind11.h>

#include <string>

#include "base/bounded_text.h"
#include "driver/messages.h"
#include "pyutil/boundary.h"

namespace npu::driver {

base::Status warn_unreturned_input_writes(
    std::span<const torch_import::UnreturnedInputWrite> writes) {
  for (const torch_import::UnreturnedInputWrite& write : writes) {
    const std::string text = fmt::format(messages::kInputWriteNotWrittenBack, write.position,
                                         base::bounded_text(write.name));
    // Level 1: the warning names the caller's line, compile itself having no Python frame.
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 1) < 0) return pyutil::take_python_error();
  }
  return {};
}

}  // namespace npu::driver
