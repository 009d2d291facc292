#pragma once
// Starting the compiler's process as posix_spawn does (a child sharing the caller's memory, the
// calling thread suspended until the program runs, so no memory is copied however large the
// caller), with what posix_spawn cannot do: the child leads a session of its own and is killed
// when the thread that started it ends (the parent-death signal; that thread waits for it, so
// its end is the caller's). It starts with an empty mask, each signal the caller handles and
// SIGPIPE at their defaults (others the caller ignores stay ignored, as across any exec), and has
// the two pipe ends as its standard input and output; standard error is inherited. Until the
// program runs it makes async-signal-safe calls only; a step that fails leaves its errno in the
// shared memory. Why a start failed is said in terms of the limits a caller can reach (open
// files, processes).

#include <sys/types.h>

#include <string>

#include "base/result.h"
#include "bridge/io_error.h"

namespace npu::bridge {

// Why the compiler's process was not started: the system's error, and which step it stopped
// and why, when the error says less than that (empty for a refusal that says it all).
struct ChildStartError {
  IoError error;
  std::string cause;
};

// The failure of making the compiler's pipes with `error_number`.
ChildStartError pipes_not_made(int error_number);

// Starts `path` with `argv` and `environment` (each null-terminated) on `input_read` and
// `output_write`, which the caller keeps and closes; the child's id.
base::Result<pid_t, ChildStartError> start_child(const std::string& path, char* const* argv,
                                                 char* const* environment, int input_read,
                                                 int output_write);

}  // namespace npu::bridge
