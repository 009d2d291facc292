// Reading symbolic sizes from Python: ints, torch.SymInt objects, FX nodes computing a SymInt,
// and the sympy expression classes that symbolic sizes use, dispatched on bare class names.

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>

#include "fx/py_read.h"
#include "fx/sym_expr.h"
#include "pyutil/interrupts.h"

namespace npu::fx {

using namespace detail;

namespace {

// Bounds on what one conversion may build: Python input is untrusted, and a power expands to
// a product of copies of its base, so both depth and total size are limited.
constexpr std::size_t kMaxDepth = 128;
constexpr std::size_t kMaxNodes = 4096;
constexpr std::uint64_t kMaxExponent = 64;

struct Built {
  SymExpr expr;
  std::size_t depth = 1;
  std::size_t nodes = 1;
};

class SympyReader {
 public:
  Built extract(py::handle object, std::size_t level);
  Built from_sympy(py::handle expression, std::size_t level);

 private:
  Built fold(SymExprOp op, py::handle expression, std::size_t level);
  Built power(py::handle expression, std::size_t level);
  [[noreturn]] void too_large(py::handle expression) {
    raise_type_error("Sympy expression too large, " + repr_text(expression));
  }
};

Built SympyReader::extract(py::handle object, std::size_t level) {
  if (PyLong_CheckExact(object.ptr())) return {SymExpr::constant(to_i64(object))};
  const std::string name = class_name(object);
  if (name == "SymInt") {
    return from_sympy(attr(attr(object, "node"), "expr"), level);
  }
  if (name == "int") return {SymExpr::constant(to_i64(object))};
  if (name == "Node") {
    py::dict meta = to_dict(attr(object, "meta"));
    PyObject* val = PyDict_GetItemWithError(meta.ptr(), py::str("val").ptr());
    if (val == nullptr) {
      pyutil::clear_ordinary_error();
      raise_type_error("Node that is computing symint should have val in meta");
    }
    py::object held = py::reinterpret_borrow<py::object>(val);
    if (class_name(held) != "SymInt") {
      raise_type_error("it should be SymInt for Node to be extracted into SymExpr");
    }
    return from_sympy(attr(attr(held, "node"), "expr"), level);
  }
  return from_sympy(object, level);
}

Built SympyReader::from_sympy(py::handle expression, std::size_t level) {
  if (level > kMaxDepth) too_large(expression);
  const std::string name = class_name(expression);
  if (name == "Integer") return {SymExpr::constant(to_i64(call_method(expression, "__int__")))};
  if (name == "One") return {SymExpr::constant(1)};
  if (name == "Symbol") return {SymExpr::var(to_string(call_method(expression, "__str__")))};
  if (name == "Add") return fold(SymExprOp::Add, expression, level);
  if (name == "Mul") return fold(SymExprOp::Mul, expression, level);
  if (name == "Pow") return power(expression, level);
  raise_type_error("Unsupported Sympy operator, " + repr_text(expression));
}

py::tuple args_tuple(py::handle expression) {
  py::object args = attr(expression, "args");
  if (!PyTuple_Check(args.ptr())) raise_conversion_error(args, "PyTuple");
  return py::reinterpret_borrow<py::tuple>(args);
}

py::object tuple_item(const py::tuple& tuple, Py_ssize_t index) {
  // The interpreter's own IndexError for a short tuple.
  PyObject* item = PySequence_GetItem(tuple.ptr(), index);
  if (item == nullptr) throw_current();
  return py::reinterpret_steal<py::object>(item);
}

// Sums and products fold every term, left to right in sympy's order: ((a op b) op c) ...
Built SympyReader::fold(SymExprOp op, py::handle expression, std::size_t level) {
  py::tuple args = args_tuple(expression);
  Built result = extract(tuple_item(args, 0), level + 1);
  Built second = extract(tuple_item(args, 1), level + 1);
  const Py_ssize_t count = PyTuple_GET_SIZE(args.ptr());
  for (Py_ssize_t i = 1; i < count; ++i) {
    Built term = i == 1 ? std::move(second) : extract(tuple_item(args, i), level + 1);
    const std::size_t depth = std::max(result.depth, term.depth) + 1;
    const std::size_t nodes = result.nodes + term.nodes + 1;
    if (depth > kMaxDepth || nodes > kMaxNodes) too_large(expression);
    result = {SymExpr::binop(op, std::move(result.expr), std::move(term.expr)), depth, nodes};
  }
  return result;
}

// base ** n as a product of n copies of the base, each step sorted; n = 0 gives 1.
Built SympyReader::power(py::handle expression, std::size_t level) {
  py::tuple args = args_tuple(expression);
  Built base = extract(tuple_item(args, 0), level + 1);
  const std::uint64_t exponent = to_u64(tuple_item(args, 1));
  if (exponent == 0) return {SymExpr::constant(1)};
  if (exponent > kMaxExponent || base.depth + exponent - 1 > kMaxDepth ||
      base.nodes * exponent + (exponent - 1) > kMaxNodes) {
    too_large(expression);
  }
  Built result = base;
  for (std::uint64_t i = 1; i < exponent; ++i) {
    result.expr = SymExpr::binop_sorted(SymExprOp::Mul, std::move(result.expr), base.expr);
    result.depth = std::max(result.depth, base.depth) + 1;
    result.nodes += base.nodes + 1;
  }
  return result;
}

bool is_sym_int(py::handle object) {
  try {
    return class_name(object) == "SymInt";
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return false;
  }
}

}  // namespace

std::optional<SymExpr> detail::try_sym_expr(py::handle object) {
  // Cheap refusals first: they cover every value the full reading would refuse at its first
  // step, without raising and discarding an exception per argument.
  if (PyLong_CheckExact(object.ptr())) return SymExpr::constant(to_i64(object));
  std::string name;
  try {
    name = class_name(object);
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return std::nullopt;
  }
  static constexpr std::string_view kReadable[] = {"SymInt", "int", "Integer", "One",
                                                   "Symbol", "Add", "Mul",     "Pow"};
  if (name == "Node") {
    PyObject* meta = PyObject_GetAttrString(object.ptr(), "meta");
    if (meta == nullptr) {
      pyutil::clear_ordinary_error();
      return std::nullopt;
    }
    py::object held = py::reinterpret_steal<py::object>(meta);
    if (!PyDict_Check(meta)) return std::nullopt;
    PyObject* val = PyDict_GetItemString(meta, "val");
    if (val == nullptr || !is_sym_int(val)) return std::nullopt;
  } else if (std::find(std::begin(kReadable), std::end(kReadable), name) == std::end(kReadable)) {
    return std::nullopt;
  }
  try {
    return SymExpr::extract(object);
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return std::nullopt;
  }
}

SymExpr SymExpr::extract(const py::handle& object) {
  return SympyReader().extract(object, 0).expr;
}

SymExpr SymExpr::from_sympy(const py::handle& expression) {
  return SympyReader().from_sympy(expression, 0).expr;
}

}  // namespace npu::fx
