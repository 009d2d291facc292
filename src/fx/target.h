#pragma once
// What an FX node calls or names.

#include <string>
#include <variant>

#include "base/describe.h"
#include "fx/custom_fn.h"
#include "fx/py_ref.h"

namespace pybind11 {
class handle;
}

namespace npu::fx {

struct TargetStr {
  std::string name;
  bool operator==(const TargetStr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TargetStr>("Str", field("0", &TargetStr::name));
  }
};

// A PyTorch operator overload; `name` is its `_name`, such as "aten::relu".
struct TargetTorchOp {
  std::string name;
  PyRef object;
  bool operator==(const TargetTorchOp&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TargetTorchOp>("TorchOp", field("0", &TargetTorchOp::name),
                                       field("1", &TargetTorchOp::object));
  }
};

struct TargetBuiltinFn {
  std::string name;
  PyRef object;
  bool operator==(const TargetBuiltinFn&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TargetBuiltinFn>("BuiltinFn", field("0", &TargetBuiltinFn::name),
                                         field("1", &TargetBuiltinFn::object));
  }
};

struct TargetCallable {
  PyRef object;
  bool operator==(const TargetCallable&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TargetCallable>("Callable", field("0", &TargetCallable::object));
  }
};

// Never read from Python; native code builds it.
struct TargetCustomFn {
  CustomFn fn;
  bool operator==(const TargetCustomFn&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<TargetCustomFn>("CustomFn", field("0", &TargetCustomFn::fn));
  }
};

struct Target {
  std::variant<TargetStr, TargetTorchOp, TargetBuiltinFn, TargetCallable, TargetCustomFn> value;
  bool operator==(const Target&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Target>(field("value", &Target::value));
  }
  static Target extract(const pybind11::handle& target);
};

}  // namespace npu::fx
