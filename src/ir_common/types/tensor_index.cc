/*
 * Appends a tensor's number to the caller's string, keeping what it holds.
 */
#include "ir_common/types/tensor_index.h"

#include <fmt/format.h>

#include <iterator>

namespace npu::ir_common {

void display(std::string& out, TensorIndex index) {
  fmt::format_to(std::back_inserter(out), "{}", index.value);
}

}  // namespace npu::ir_common
