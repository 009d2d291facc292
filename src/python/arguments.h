#pragma once
// The conversion of Python arguments for the module's functions: each checks one argument's type
// by hand and raises TypeError naming the argument, and bind_arguments sorts a call's positional
// and keyword arguments by the function's signature, before any of the function's work runs.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace npu::python {

// The bare name of a value's type ("bytes", "Tensor"): what the messages show of a value, never
// its text, which may be as large as the value.
std::string type_name(const pybind11::handle& value);

std::string text_argument(std::string_view name, const pybind11::handle& value);
std::optional<std::string> optional_text(std::string_view name, const pybind11::handle& value);
bool flag_argument(std::string_view name, const pybind11::handle& value);
std::optional<pybind11::dict> optional_dict(std::string_view name, const pybind11::handle& value);
// Any object Python turns into an integer index, in the unsigned 64-bit range, or None.
std::optional<std::uint64_t> optional_index(std::string_view name, const pybind11::handle& value);
// A list, a tuple or any collections.abc.Sequence.
pybind11::object sequence_argument(std::string_view name, const pybind11::handle& value);
// A bytes object (a subclass counts).
pybind11::bytes bytes_argument(std::string_view name, const pybind11::handle& value);

// A call's arguments sorted by the signature: `positional` in signature order (empty objects for
// those not given), `named` the keyword-only arguments given, `rest` every other keyword.
struct BoundArguments {
  std::vector<pybind11::object> positional;
  pybind11::dict named;
  pybind11::dict rest;

  std::optional<pybind11::object> get(const char* name) const;
};

// What becomes of keywords the signature does not name.
enum class OtherKeywords { Collected, Refused };

// Too many positional arguments, one given twice or a missing required one raise TypeError.
// Keywords the signature does not name go to `rest`, or, when refused, raise TypeError
// "<function>() got an unexpected keyword argument '<name>'" before a missing argument is
// looked for (a misspelt keyword is named, not the argument it misses). Messages name a keyword
// by at most its first 64 characters.
BoundArguments bind_arguments(std::string_view function,
                              std::span<const char* const> positional_names,
                              std::size_t required_count,
                              std::span<const std::string_view> keyword_only,
                              const pybind11::args& args, const pybind11::kwargs& kwargs,
                              OtherKeywords others = OtherKeywords::Collected);

// TypeError "<function>() takes no arguments (N given)" unless the call gave none.
void refuse_arguments(std::string_view function, const pybind11::args& args,
                      const pybind11::kwargs& kwargs);

// The C++ value a method was called on: TypeError "descriptor '<method>' for '<class>' objects
// doesn't apply to a '<type>' object" when `self` is not an instance of T (a method called
// through the class with another first argument).
template <class T>
const T& self_argument(std::string_view method, std::string_view class_name,
                       const pybind11::handle& self);

void refuse_self(std::string_view method, std::string_view class_name,
                 const pybind11::handle& self);

template <class T>
const T& self_argument(std::string_view method, std::string_view class_name,
                       const pybind11::handle& self) {
  if (!pybind11::isinstance<T>(self)) refuse_self(method, class_name, self);
  return self.cast<const T&>();
}

}  // namespace npu::python
