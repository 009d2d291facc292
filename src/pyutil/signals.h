#pragma once
// Python's pending signals, asked by native code that waits with the interpreter lock held: the
// interpreter runs a signal's handler only between bytecodes, so a long native wait asks for it.

#include "base/result.h"

namespace npu::pyutil {

// Runs the handlers of the signals Python caught since it last looked (on the main thread only,
// as Python does). The exception a handler raised (KeyboardInterrupt for Ctrl-C) comes back as
// a report holding it, which the boundary re-raises unchanged. Needs the interpreter lock.
base::Status check_python_signals();

}  // namespace npu::pyutil
