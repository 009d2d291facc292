/*
 * Turns what a Python signal handler raised into an error report.
 */
#include "pyutil/signals.h"

#include "pyutil/boundary.h"

namespace npu::pyutil {

base::Status check_python_signals() {
  if (PyErr_CheckSignals() != 0) return take_python_error();
  return {};
}

}  // namespace npu::pyutil
