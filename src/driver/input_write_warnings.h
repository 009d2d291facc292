#pragma once
// The warning for each input the model writes in place without returning it: the compiled graph
// computes nothing for such a write (as for a write into a buffer), so running it leaves the
// input as it was, where eager changes it. The import finds them (torch_import/driver/
// input_writes.h); a warning is Python's, so the caller's filters decide what it becomes.

#include <span>

#include "base/result.h"
#include "torch_import/driver/input_writes.h"

namespace npu::driver {

// One UserWarning per input, in the given order, naming its position and placeholder. A warning
// the caller's filters turn into an error (-W error) ends the walk and comes back as a report
// holding that exception. Needs the interpreter lock.
base::Status warn_unreturned_input_writes(
    std::span<const torch_import::UnreturnedInputWrite> writes);

}  // namespace npu::driver
