#pragma once
// The debug form of a computed value whose failure is part of what a record
// prints: Ok(value's form), or Err(the error's message).
//   s.field("output_shape", ok_or_err(block.output_shape()));

#include "base/debug.h"
#include "base/error.h"
#include "base/result.h"

namespace npu::base {

// An error's message as a tuple member, unquoted.
struct ErrMessageText {
  const ErrorReport& error;
};
inline void debug_fmt(DebugFormatter& f, const ErrMessageText& text) {
  f.write(text.error.message());
}

template <class T>
struct OkOrErr {
  const Result<T>& result;
};

template <class T>
OkOrErr<T> ok_or_err(const Result<T>& result) {
  return {result};
}

template <class T>
void debug_fmt(DebugFormatter& f, const OkOrErr<T>& value) {
  if (value.result.has_value()) {
    f.debug_tuple("Ok").field(*value.result).finish();
    return;
  }
  f.debug_tuple("Err").field(ErrMessageText{value.result.error()}).finish();
}

}  // namespace npu::base
