#pragma once
// The debug form of a computed member that may fail: Ok(value) or Err("message").
//   s.field("output_shape", ok_or_err(stage.output_shape()));

#include "base/debug.h"
#include "base/result.h"

namespace npu::tu {

template <class T>
struct OkOrErr {
  const base::Result<T>& result;
};

template <class T>
OkOrErr<T> ok_or_err(const base::Result<T>& result) {
  return {result};
}

template <class T>
void debug_fmt(base::DebugFormatter& f, const OkOrErr<T>& value) {
  if (value.result.has_value()) {
    f.debug_tuple("Ok").field(*value.result).finish();
  } else {
    f.debug_tuple("Err").field(value.result.error().message()).finish();
  }
}

}  // namespace npu::tu
