/*
 * Links the CallInterrupt objects alive in a thread into a chain through outer_, with running_call
 * at its head, so they must be destroyed in reverse order of creation on their own thread.
 */
#include "driver/call_interrupt.h"

#include <pybind11/pybind11.h>

#include <string>

#include "driver/messages.h"
#include "pyutil/signals.h"

namespace npu::driver {
namespace {

bool on_python_main_thread() {
  namespace py = pybind11;
  const py::object main_thread = py::module_::import("threading").attr("main_thread")();
  return main_thread.attr("ident").cast<unsigned long>() == PyThread_get_thread_ident();
}

thread_local const CallInterrupt* running_call = nullptr;

}  // namespace

CallInterrupt::CallInterrupt() : outer_(running_call) {
  if (!on_python_main_thread()) watch_.emplace();
  // Set last: if a line above throws, no destructor runs to take this object out again.
  running_call = this;
}

CallInterrupt::~CallInterrupt() { running_call = outer_; }

bool running_call_saw_sigint() {
  return running_call != nullptr && running_call->watch_ && running_call->watch_->seen();
}

base::Status CallInterrupt::check() const {
  base::Status python = pyutil::check_python_signals();
  if (python.is_error()) return python;
  if (watch_ && watch_->seen()) return base::make_error(std::string(messages::kInterruptedBySigint));
  return {};
}

}  // namespace npu::driver
