#pragma once
// The context a failing check of an NPU command or a tensor unit gains: the checked record in its
// alternate (multi-line) debug form, alone on its line, so a reader sees exactly which command or
// unit list the model refused.

#include <utility>

#include "base/debug.h"
#include "base/result.h"

namespace npu::ir {

// Success passes through with nothing printed; a failure gets the record's alternate debug form
// as one context message.
template <class Record>
base::Status wrap_with_debug_form(base::Status result, const Record& record) {
  return std::move(result).with_context([&record] { return base::debug_string(record, true); });
}

}  // namespace npu::ir
