/*
 * Builds the marker in append_error_placeholder alone, so text and debug output get the same
 * words, without inner causes or location.
 */
#include "base/error_placeholder.h"

namespace npu::base {

std::string error_placeholder(const ErrorReport &error) {
  std::string out;
  append_error_placeholder(out, error);
  return out;
}

void append_error_placeholder(std::string &out, const ErrorReport &error) {
  out += "<error: ";
  out += error.message();
  out += '>';
}

void write_error_placeholder(DebugFormatter &f, const ErrorReport &error) {
  f.write(error_placeholder(error));
}

}  // namespace npu::base
