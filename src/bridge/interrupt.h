#pragma once
// The caller's say while the bridge waits on the compiler's child. The exchange asks the check
// after every wake-up of its waits and at least every kInterruptPollInterval; an error it returns
// ends the exchange at once: the child is killed and reaped, and the error comes back as
// BridgeError::Interrupted. A Python host answers with the exception of a pending signal
// (Ctrl-C), which the bridge itself cannot see, or, off its main thread, with a SIGINT its own
// watch saw.

#include <chrono>
#include <functional>

#include "base/result.h"

namespace npu::bridge {

using InterruptCheck = std::function<base::Status()>;

inline constexpr std::chrono::milliseconds kInterruptPollInterval{100};

}  // namespace npu::bridge
