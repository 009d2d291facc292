#pragma once
// The message a call stops with, or "<no panic>" when it returns.

#include <string>

#include "base/panic.h"

namespace npu::testing {

template <class F>
std::string panic_message(F&& f) {
  try {
    f();
  } catch (const base::Panic& p) {
    return p.message();
  }
  return "<no panic>";
}

}  // namespace npu::testing
