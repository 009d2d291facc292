/*
 * Walks the model's modules through Python and stops at the first one whose flag is true, treating
 * an ordinary Python error on the way as no answer.
 */
#include "driver/training_mode.h"

#include "driver/lazy_imports.h"
#include "pyutil/interrupts.h"

namespace npu::driver {

namespace py = pybind11;

std::optional<std::string> module_in_training(const py::handle& model) {
  try {
    if (!py::isinstance(model, torch_fx().module)) return std::nullopt;
    for (py::handle entry : model.attr("named_modules")()) {
      const py::object module = entry[py::int_(1)];
      const int training = PyObject_IsTrue(module.attr("training").ptr());
      // PyObject_IsTrue gives -1 with the Python error set, which the handler below then sorts.
      if (training < 0) throw py::error_already_set();
      if (training == 1) return py::str(entry[py::int_(0)]).cast<std::string>();
    }
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
  } catch (py::cast_error&) {
  }
  return std::nullopt;
}

}  // namespace npu::driver
