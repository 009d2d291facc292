#pragma once
// One exchange with the compiler: start a fresh child, write one length-framed request while
// reading its length-framed response (so a child that writes before it reads never blocks us),
// read its remaining output to the end, wait for it, and hand back the response body. A failed
// exchange kills and reaps the child; a broken pipe is an error, never a signal that ends us.
// The caller's interrupt check (interrupt.h) is asked throughout the waits; an interrupted
// exchange kills and reaps the child too.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "bridge/bridge_error.h"
#include "bridge/child_process.h"
#include "bridge/interrupt.h"
#include "bridge/protocol.h"

namespace npu::bridge {

inline constexpr std::string_view kCompilerProgram = "velmora-compiler-bridge";

// The body of the child's response frame, after the child exited with status 0.
base::Result<std::vector<std::uint8_t>, BridgeError> run_exchange(
    const protocol::Request& request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt);

}  // namespace npu::bridge
