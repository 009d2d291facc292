#pragma once
// The message of the panic that `f` stops with, or "no panic".

#include <string>

#include "base/panic.h"

namespace npu::testing {

template <class F>
std::string panic_text_of(F&& f) {
  try {
    f();
  } catch (const base::Panic& p) {
    return p.what();
  }
  return "no panic";
}

}  // namespace npu::testing
