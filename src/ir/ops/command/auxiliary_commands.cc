/*
 * Prints a CommandConcat as its axis and offsets, and defines the forms that the header declares
 * for CommandConcat and CommandVoid.
 */
#include "ir/ops/command/auxiliary_commands.h"

#include <fmt/format.h>

#include <iterator>

#include "base/forms_impl.h"

namespace npu::ir {

void display(std::string& out, const CommandConcat& concat) {
  fmt::format_to(std::back_inserter(out), "axis: {}\noffsets: [{}]", concat.axis.inner,
                 fmt::join(concat.offsets, ", "));
}

NPU_DEFINE_FORMS(CommandConcat)
NPU_DEFINE_FORMS(CommandVoid)

}  // namespace npu::ir
