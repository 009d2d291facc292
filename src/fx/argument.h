/*
 * Holds one FX node argument as a variant of small structs, one per kind, so that consumers visit
 * the variant instead of testing Python objects again. References to nodes are kept as names, and
 * a value that fits no other kind is kept as a reference to its Python object. Argument::extract
 * builds the value, and append_node_names reads the node names back out. Each kind describes
 * itself by its kind name, with its member, if it has one, as field "0".
 */
#pragma once
// The value of one positional or keyword argument of an FX node, sorted into one of 22 kinds
// (how a Python value is sorted: argument_reader.cc).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "fx/enums.h"
#include "fx/py_ref.h"
#include "fx/sym_expr.h"

namespace pybind11 {
// Only a reference to a handle appears below, so a declaration is enough here.
class handle;
}

namespace npu::fx {

// The name is a string read from the Python node once, so renaming the node later does not change
// it.
struct ArgNode {
  std::string name;
  bool operator==(const ArgNode&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgNode>("Node", field("0", &ArgNode::name));
  }
};

// From extract this is never empty, since an empty list becomes ArgEmptyList. A list of nodes that
// all convert to symbolic expressions becomes ArgVecSymExpr instead.
struct ArgNodeList {
  std::vector<std::string> names;
  bool operator==(const ArgNodeList&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgNodeList>("NodeList", field("0", &ArgNodeList::names));
  }
};

// Unlike the list kind this one may hold no names: the empty tuple is read as an ArgNodeTuple.
struct ArgNodeTuple {
  std::vector<std::string> names;
  bool operator==(const ArgNodeTuple&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgNodeTuple>("NodeTuple", field("0", &ArgNodeTuple::names));
  }
};

// Holds at least one node and at least one None when extract builds it. Positions are kept: [a,
// None] gives {"a", nullopt}.
struct ArgOptionalNodeList {
  std::vector<std::optional<std::string>> names;
  bool operator==(const ArgOptionalNodeList&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgOptionalNodeList>("OptionalNodeList",
                                             field("0", &ArgOptionalNodeList::names));
  }
};

struct ArgOptionalNodeTuple {
  std::vector<std::optional<std::string>> names;
  bool operator==(const ArgOptionalNodeTuple&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgOptionalNodeTuple>("OptionalNodeTuple",
                                              field("0", &ArgOptionalNodeTuple::names));
  }
};

// Only the length is worth keeping: [None, None, None] gives count 3. From extract the count is at
// least 1.
struct ArgNoneList {
  std::uint64_t count = 0;
  bool operator==(const ArgNoneList&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgNoneList>("NoneList", field("0", &ArgNoneList::count));
  }
};

struct ArgNoneTuple {
  std::uint64_t count = 0;
  bool operator==(const ArgNoneTuple&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgNoneTuple>("NoneTuple", field("0", &ArgNoneTuple::count));
  }
};

// A kind apart from ArgInt although Python's bool is a subclass of int; the reader has to test for
// bool first.
struct ArgBool {
  bool value = false;
  bool operator==(const ArgBool&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgBool>("Bool", field("0", &ArgBool::value));
  }
};

struct ArgInt {
  std::int64_t value = 0;
  bool operator==(const ArgInt&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgInt>("Int", field("0", &ArgInt::value));
  }
};

// The comparison is that of double, so an argument holding NaN is not equal even to its own copy.
struct ArgFloat {
  double value = 0;
  bool operator==(const ArgFloat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgFloat>("Float", field("0", &ArgFloat::value));
  }
};

struct ArgSymExpr {
  SymExpr value;
  bool operator==(const ArgSymExpr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgSymExpr>("SymExpr", field("0", &ArgSymExpr::value));
  }
};

// Requires every element to be a bool; a list mixing bools and ints fails that test and goes on to
// the integer one.
struct ArgVecBool {
  std::vector<bool> values;
  bool operator==(const ArgVecBool&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgVecBool>("VecBool", field("0", &ArgVecBool::values));
  }
};

struct ArgVecInt {
  std::vector<std::int64_t> values;
  bool operator==(const ArgVecInt&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgVecInt>("VecInt", field("0", &ArgVecInt::values));
  }
};

// Also takes lists that mix ints and floats: [1, 2.5] gives {1.0, 2.5}.
struct ArgVecFloat {
  std::vector<double> values;
  bool operator==(const ArgVecFloat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgVecFloat>("VecFloat", field("0", &ArgVecFloat::values));
  }
};

// Reached in two ways: from a list of nodes that all convert to expressions, or as the last
// attempt for a list that fits no bool, int or float kind.
struct ArgVecSymExpr {
  std::vector<SymExpr> values;
  bool operator==(const ArgVecSymExpr&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgVecSymExpr>("VecSymExpr", field("0", &ArgVecSymExpr::values));
  }
};

struct ArgDtype {
  Dtype value;
  bool operator==(const ArgDtype&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgDtype>("Dtype", field("0", &ArgDtype::value));
  }
};

struct ArgLayout {
  Layout value;
  bool operator==(const ArgLayout&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgLayout>("Layout", field("0", &ArgLayout::value));
  }
};

struct ArgDevice {
  Device value;
  bool operator==(const ArgDevice&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgDevice>("Device", field("0", &ArgDevice::value));
  }
};

struct ArgMemoryFormat {
  MemoryFormat value;
  bool operator==(const ArgMemoryFormat&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgMemoryFormat>("MemoryFormat", field("0", &ArgMemoryFormat::value));
  }
};

// The fallback for a single value. Sequences never end here: a tuple or list of no known kind
// raises instead.
struct ArgValue {
  PyRef object;
  bool operator==(const ArgValue&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<ArgValue>("Value", field("0", &ArgValue::object));
  }
};

// An empty list shows no element type, so it gets its own kind rather than passing as a list of
// nodes, ints or floats.
struct ArgEmptyList {
  bool operator==(const ArgEmptyList&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<ArgEmptyList>("EmptyList"); }
};

// A None standing alone as the argument; inside a sequence of nodes a None is an absent entry
// instead.
struct ArgNone {
  bool operator==(const ArgNone&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<ArgNone>("None"); }
};

// Variants in declaration order; the order of the classification's tests is separate.
struct Argument {
  // The order fixes each kind's variant index. ArgNode being first, a default-constructed Argument
  // is a node with an empty name.
  std::variant<ArgNode, ArgNodeList, ArgNodeTuple, ArgOptionalNodeList, ArgOptionalNodeTuple,
               ArgNoneList, ArgNoneTuple, ArgBool, ArgInt, ArgFloat, ArgSymExpr, ArgVecBool,
               ArgVecInt, ArgVecFloat, ArgVecSymExpr, ArgDtype, ArgLayout, ArgDevice,
               ArgMemoryFormat, ArgValue, ArgEmptyList, ArgNone>
      value;
  // Different kinds are never equal, even with the same number: ArgInt 1 differs from ArgFloat
  // 1.0.
  bool operator==(const Argument&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    // Described as the value it holds, without a layer of its own.
    return transparent<Argument>(field("value", &Argument::value));
  }
  // Runs Python code, so it needs the interpreter lock, and it can raise.
  static Argument extract(const pybind11::handle& value);
};

// Appends the names of the nodes an argument refers to: a node, the nodes of a node list or
// tuple, the present entries of an optional one. Symbolic sizes computed by nodes count not.
void append_node_names(const Argument& argument, std::vector<std::string>& names);

}  // namespace npu::fx
