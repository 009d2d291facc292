#pragma once
// Printing never fails: a value whose printed form cannot be computed (a
// derived shape whose check fails, say) prints as "<error: " + the error's
// message + ">" in its place, in the debug form (compact and alternate alike)
// and in text forms.

#include <string>

#include "base/debug.h"
#include "base/error.h"
#include "base/result.h"

namespace npu::base {

// "<error: " + message + ">".
std::string error_placeholder(const ErrorReport &error);
// Appends the placeholder to a text form.
void append_error_placeholder(std::string &out, const ErrorReport &error);
// Writes the placeholder as literal text into a debug form.
void write_error_placeholder(DebugFormatter &f, const ErrorReport &error);

// The debug form of a computed value: the value's own form, or the placeholder.
//   s.field("target_shape", or_placeholder(sequencer.target_shape()));
template <class T>
struct OrPlaceholder {
  const Result<T> &result;
};

template <class T>
OrPlaceholder<T> or_placeholder(const Result<T> &result) {
  return {result};
}

template <class T>
void debug_fmt(DebugFormatter &f, const OrPlaceholder<T> &value) {
  if (value.result.has_value()) {
    debug_write(f, *value.result);
  } else {
    write_error_placeholder(f, value.result.error());
  }
}

}  // namespace npu::base
