#pragma once
// The interrupt check of one call that waits with the interpreter lock held (a compile while the
// external compiler runs, the read of a model file). Python's pending signals are asked first:
// on the main thread their handlers run, and the exception one raises (Ctrl-C's
// KeyboardInterrupt) ends the call. Python runs no handler on another thread, so there the check
// also watches SIGINT itself (base/sigint_watch.h) from the call's start: a delivery ends the
// call with "interrupted by SIGINT", and Python's own handler, which still sees it, has the main
// thread raise its KeyboardInterrupt once the lock is free.
//
// A call that runs Python code of the caller's (the tracer runs the model's forward) cannot ask
// its own object from there: the innermost CallInterrupt alive in a thread is that thread's
// running call, which `running_call_saw_sigint` asks.

#include <optional>

#include "base/result.h"
#include "base/sigint_watch.h"
#include "bridge/interrupt.h"

namespace npu::driver {

class CallInterrupt {
 public:
  // Needs the interpreter lock.
  CallInterrupt();
  ~CallInterrupt();
  CallInterrupt(const CallInterrupt&) = delete;
  CallInterrupt& operator=(const CallInterrupt&) = delete;

  base::Status check() const;
  // The check as the bridge asks it; valid while this object lives.
  bridge::InterruptCheck function() const {
    return [this] { return check(); };
  }

 private:
  friend bool running_call_saw_sigint();

  std::optional<base::SigintWatch> watch_;
  const CallInterrupt* outer_;  // the thread's running call when this one began
};

// Whether a SIGINT reached the process since the calling thread's running call began, where
// that call watches SIGINT itself (off the main thread); false outside a call.
bool running_call_saw_sigint();

}  // namespace npu::driver
