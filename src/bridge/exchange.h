#pragma once
// One exchange with the compiler: start a fresh child, write one length-framed request while
// reading its length-framed response (so a child that writes before it reads never blocks us),
// then close its input and give it a second to end, reading and dropping what it writes
// meanwhile; one that runs on past it is killed and its answer taken. Nothing waits for the end
// of the child's output, which a process it started could hold open. A broken pipe is an error,
// never a signal that ends us. A failed or interrupted exchange kills the child and its whole
// process group and reaps it; a failure's cause says how the child ended (given a second to end
// by itself), and a stopped child fails the exchange naming the signal. The caller's interrupt
// check (interrupt.h) is asked throughout the waits, none of which is without a bound. The modes
// of the caller's terminals are put back once the child is done with (terminal_modes.h).

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "bridge/bridge_error.h"
#include "bridge/child_process.h"
#include "bridge/interrupt.h"
#include "bridge/protocol.h"

namespace npu::bridge {

inline constexpr std::string_view kCompilerProgram = "velmora-compiler-bridge";

// The body of the child's response frame, after the child exited with status 0. The request is
// given up once written: a model only it holds is freed before the answer is read.
base::Result<std::vector<std::uint8_t>, BridgeError> run_exchange(
    protocol::Request request, const EnvironmentMap* environment,
    const InterruptCheck& interrupt);

}  // namespace npu::bridge
