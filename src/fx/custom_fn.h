#pragma once
// A named native callable that FX graphs may hold as a target. Copies share the callable.

#include <functional>
#include <memory>
#include <string>

#include "fx/py_ref.h"

namespace npu::base {
class DebugFormatter;
}

namespace npu::fx {

struct CustomFn {
  // Called with the positional arguments (a tuple) and the keyword arguments (a dict, or an
  // empty reference when none were given); returns a new object or throws the Python error.
  using Callable = std::function<PyRef(const PyRef& args, const PyRef& kwargs)>;

  std::string name;
  std::shared_ptr<const Callable> func;

  bool operator==(const CustomFn& other) const {
    return name == other.name && func == other.func;
  }
  // "CustomFn(name)": its display text, also used wherever a target is printed.
  std::string display() const { return "CustomFn(" + name + ")"; }
};

// Debug form: the display text.
void debug_fmt(base::DebugFormatter& f, const CustomFn& fn);

}  // namespace npu::fx
