// Reading one torch.fx.Node: name, op, target, arguments, stack trace, meta with its tensor
// metadata, and users, in that order; the first failing step ends the reading.

#include <fmt/format.h>

#include "base/trace.h"
#include "fx/graph.h"
#include "fx/messages.h"
#include "fx/py_read.h"
#include "pyutil/interrupts.h"

namespace npu::fx {

using namespace detail;

namespace {

// Reads a torch.fx.Node with its target and tensor metadata into plain values, and answers
// questions about the result. Node::extract drives the reading; Target::extract picks the target's
// kind, and read_sequence and read_string_dict walk containers with a converter supplied by the
// caller. Most fields are required, and their failure ends the reading. Tensor metadata is
// optional: an ordinary failure is traced and costs one element or the whole metadata, but not the
// node. The op must be known before the arguments are read, because the error handling for
// arguments depends on it.
constexpr const char* kTraceTarget = "torch_gm_rs::fx::gm";

NodeOp read_op(const std::string& text) {
  static constexpr std::pair<std::string_view, NodeOp> kOps[] = {
      {"placeholder", NodeOp::Placeholder}, {"call_function", NodeOp::CallFunction},
      {"call_method", NodeOp::CallMethod},  {"call_module", NodeOp::CallModule},
      {"get_attr", NodeOp::GetAttr},        {"output", NodeOp::Output},
  };
  for (const auto& [name, op] : kOps) {
    if (name == text) return op;
  }
  raise_type_error("unsupported op type, " + text);
}

// A sequence that is not a string, iterated with iter(): each item through `read`.
template <class T, class F>
std::vector<T> read_sequence(py::handle object, const char* what, F&& read) {
  // A Python str passes the sequence check below and would be split into characters, so it is
  // refused first.
  if (PyUnicode_Check(object.ptr())) raise_type_error("Can't extract `str` to `Vec`");
  // Sets and generators can be iterated but are not sequences, so they stop here.
  if (!PySequence_Check(object.ptr())) raise_conversion_error(object, "Sequence");
  std::vector<T> values;
  for_each_iterated(object, what, [&](py::handle item) { values.push_back(read(item)); });
  return values;
}

// Serves kwargs, node meta and quantization parameters, which differ only in `read`. A key is
// converted before its value, so a bad key ends the reading before `read` sees that value.
template <class T, class F>
base::OrderedMap<std::string, T> read_string_dict(py::handle object, const char* what, F&& read) {
  py::dict dict = to_dict(object);
  base::OrderedMap<std::string, T> map;
  for_each_dict_item(dict, what, [&](py::handle key, py::handle value) {
    std::string name = to_string(key);
    map.insert_or_assign(std::move(name), read(value));
  });
  return map;
}

// Converts one field of a tensor-metadata record, wrapping its failure with the field's name.
template <class F>
auto meta_field(py::handle object, const char* name, F&& convert) {
  py::object value = attr(object, name);  // a missing attribute stays unwrapped
  try {
    return convert(value);
  } catch (py::error_already_set& error) {
    // Names the field and keeps the first error as the cause: a bad dtype is reported as "failed
    // to extract field TensorMeta.dtype".
    raise_from(error, fmt::format("failed to extract field TensorMeta.{}", name));
  }
}

void trace_failure(base::TraceLevel level, const char* text, const py::error_already_set& error) {
  // Tested first so that the exception's text is built only when somebody listens at this level.
  if (!base::trace_enabled(kTraceTarget, level)) return;
  std::string message = text + exception_text(error);
  base::emit_trace(base::TraceEvent{kTraceTarget, level, std::move(message), {}});
}

// The readable elements of a metadata sequence; `positions`, when given, receives the position
// of each in the sequence.
std::vector<TensorMeta> read_meta_elements(py::handle sequence,
                                           std::vector<std::uint64_t>* positions) {
  std::vector<TensorMeta> metas;
  // Extraction runs Python code that could change a list; indexing a tuple keeps the size and the
  // items fixed meanwhile.
  const py::tuple items = snapshot(sequence, "tensor_meta");
  const Py_ssize_t size = PyTuple_GET_SIZE(items.ptr());
  for (Py_ssize_t i = 0; i < size; ++i) {
    try {
      metas.push_back(TensorMeta::extract(PyTuple_GET_ITEM(items.ptr(), i)));
      // Recorded only after the extraction succeeded, which keeps both vectors parallel. If
      // element 1 of three is unreadable, the positions are 0 and 2, and
      // Node::tensor_meta_position(1) gives 2.
      if (positions != nullptr) positions->push_back(static_cast<std::uint64_t>(i));
    } catch (py::error_already_set& error) {
      // An ordinary error drops this element alone, with a warning; any other error ends the
      // reading.
      if (!pyutil::is_ordinary(error)) throw;
      trace_failure(base::TraceLevel::Warn, "Failed to extract TensorMeta with error ", error);
    }
  }
  return metas;
}

// Chooses by class name, then confirms lists and tuples by their real type, since a class name is
// only text. A class with another name is refused even if it derives from tuple.
std::vector<TensorMeta> read_meta_value(const py::handle& value,
                                        std::vector<std::uint64_t>* positions) {
  const std::string cls = class_name(value);
  if (cls == "list" || cls == "immutable_list") {
    if (!PyList_Check(value.ptr())) raise_conversion_error(value, "PyList");
    return read_meta_elements(value, positions);
  }
  if (cls == "tuple") {
    if (!PyTuple_Check(value.ptr())) raise_conversion_error(value, "PyTuple");
    return read_meta_elements(value, positions);
  }
  // PyTorch's TensorMetadata is itself a named tuple. Matching it by name makes it one record at
  // position 0 rather than a sequence of seven or so fields.
  if (cls == "TensorMetadata") {
    std::vector<TensorMeta> metas{TensorMeta::extract(value)};
    if (positions != nullptr) positions->push_back(0);
    return metas;
  }
  raise_type_error("Unknown format of tensor meta: " + cls);
}

// meta["tensor_meta"] when present and readable, with the output position of each entry;
// failures leave the node without metadata.
std::optional<std::vector<TensorMeta>> read_node_tensor_meta(
    py::handle meta, std::vector<std::uint64_t>& positions) {
  PyObject* item = PyObject_GetItem(meta.ptr(), py::str("tensor_meta").ptr());
  if (item == nullptr) {
    // The failed lookup leaves a Python error pending, which has to be dealt with before more
    // Python calls run. A node without the entry is normal.
    pyutil::clear_ordinary_error();
    return std::nullopt;
  }
  try {
    return read_meta_value(py::reinterpret_steal<py::object>(item), &positions);
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    // The positions belong to the entries, so a node left without metadata must have none.
    positions.clear();
    trace_failure(base::TraceLevel::Debug,
                  "Failed to extract tensor_meta, probably it is gm before 'shape_prop' called., ",
                  error);
    return std::nullopt;
  }
}

// Why an output node's value binds to no DFG output: the first element of the returned tuple or
// list that is neither a node nor None. Nothing for any other value, or when reading it raises.
std::optional<std::string> unbound_output_cause(py::handle args) {
  // An output node holds the model's return value as its single argument; other shapes are not
  // explained here.
  if (!PyTuple_Check(args.ptr()) || PyTuple_GET_SIZE(args.ptr()) != 1) return std::nullopt;
  py::handle value = PyTuple_GET_ITEM(args.ptr(), 0);
  if (!PyTuple_Check(value.ptr()) && !PyList_Check(value.ptr())) return std::nullopt;
  try {
    const py::tuple items = snapshot(value, "output values");
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(items.ptr()); ++i) {
      py::handle item = PyTuple_GET_ITEM(items.ptr(), i);
      // Skipped elements still count towards the position: for a returned (node, None, 3) the
      // message speaks of output 2, a value of type int.
      if (item.is_none() || class_name(item) == "Node") continue;
      if (PyTuple_Check(item.ptr()) || PyList_Check(item.ptr())) {
        return fmt::format(messages::kNestedOutput, i,
                           PyTuple_Check(item.ptr()) ? "tuple" : "list", repr_text(item));
      }
      return fmt::format(messages::kValueOutput, i, repr_text(item), class_name(item));
    }
  } catch (py::error_already_set& error) {
    // An ordinary error while looking for the cause falls through to "no cause", so the caller
    // reports its first error instead.
    if (!pyutil::is_ordinary(error)) throw;
  }
  return std::nullopt;
}

}  // namespace

// The order matters: builtin functions and OpOverload objects are callable too, and the general
// callable case would lose their names. A plain Python function has the class name "function" and
// ends up as TargetCallable.
Target Target::extract(const py::handle& target) {
  const std::string cls = class_name(target);
  if (cls == "str") return {TargetStr{to_string(target)}};
  if (cls == "builtin_function_or_method") {
    return {TargetBuiltinFn{to_string(attr(target, "__name__")), ref(target)}};
  }
  // The name stored here is what Node::torch_op_name returns later.
  if (cls == "OpOverload") return {TargetTorchOp{to_string(attr(target, "_name")), ref(target)}};
  if (PyCallable_Check(target.ptr())) return {TargetCallable{ref(target)}};
  raise_type_error("Unsupported class of target, and not callable, cls: " + cls);
}

// For callers that need no positions. Unreadable elements are still skipped, but an unknown format
// raises here, whereas Node::extract turns it into absent metadata.
std::vector<TensorMeta> read_tensor_meta_value(const py::handle& value) {
  return read_meta_value(value, nullptr);
}

// Fields are read in a fixed order and the first failure ends the record. The caller decides what
// that costs: read_meta_elements drops one element, while a lone TensorMetadata leaves the node
// without metadata.
TensorMeta TensorMeta::extract(const py::handle& object) {
  auto sizes = [](py::handle v) {
    return read_sequence<SymExpr>(v, "tensor metadata sizes",
                                  [](py::handle item) { return SymExpr::extract(item); });
  };
  TensorMeta meta;
  meta.shape = meta_field(object, "shape", sizes);
  meta.dtype = meta_field(object, "dtype", [](py::handle v) { return extract_dtype(v); });
  meta.requires_grad = meta_field(object, "requires_grad", [](py::handle v) { return to_bool(v); });
  meta.stride = meta_field(object, "stride", sizes);
  // None is a legal value and gives an empty memory format; anything else must be one of the known
  // formats.
  meta.memory_format = meta_field(object, "memory_format", [](py::handle v) {
    return v.is_none() ? std::nullopt : std::optional(extract_memory_format(v));
  });
  meta.is_quantized = meta_field(object, "is_quantized", [](py::handle v) { return to_bool(v); });
  meta.qparams = meta_field(object, "qparams", [](py::handle v) {
    return read_string_dict<PyRef>(v, "tensor metadata qparams",
                                   [](py::handle x) { return ref(x); });
  });
  return meta;
}

Node Node::extract(const py::handle& node) {
  Node result;
  result.name = to_string(attr(node, "name"));
  result.op = read_op(to_string(attr(node, "op")));
  result.target = Target::extract(attr(node, "target"));
  py::object args = attr(node, "args");
  try {
    result.args = read_sequence<Argument>(args, "node.args",
                                          [](py::handle item) { return Argument::extract(item); });
  } catch (py::error_already_set& error) {
    // A returned value that binds to no DFG output is the model's to change: a refusal in its
    // words, naming the value, rather than the classification's type error.
    if (result.op != NodeOp::Output || !error.matches(PyExc_TypeError)) throw;
    // Reached only for a TypeError on an output node. If the returned value explains it, the error
    // becomes a RuntimeError naming the element; otherwise the first error goes on unchanged.
    const std::optional<std::string> cause = unbound_output_cause(args);
    if (!cause) throw;
    raise(PyExc_RuntimeError, *cause);
  }
  result.kwargs = read_string_dict<Argument>(
      attr(node, "kwargs"), "node.kwargs",
      [](py::handle value) { return Argument::extract(value); });

  py::object stack_trace = attr(node, "stack_trace");
  if (!stack_trace.is_none()) result.stack_trace = ref(stack_trace);

  // Unlike the attributes above, `meta` may be missing: the node then has neither meta entries nor
  // tensor metadata.
  if (PyObject* meta = PyObject_GetAttrString(node.ptr(), "meta")) {
    py::object held = py::reinterpret_steal<py::object>(meta);
    // Ordinary failures in here are absorbed, while the dict reading that follows raises. A
    // "tensor_meta" entry also stays in `meta` as a plain reference, readable or not.
    result.tensor_meta = read_node_tensor_meta(held, result.tensor_meta_positions);
    result.meta =
        read_string_dict<PyRef>(held, "node.meta", [](py::handle value) { return ref(value); });
  } else {
    pyutil::clear_ordinary_error();
  }

  // In torch.fx `users` is a dict keyed by node, so the keys are the using nodes; only their names
  // are kept.
  for_each_iterated(call_method(attr(node, "users"), "keys"), "node.users", [&](py::handle user) {
    result.users.push_back(to_string(attr(user, "name")));
  });

  result.origin = ref(node);
  return result;
}

// A call such as add(x, x) gives x twice. Graph::output_names builds on this for output nodes.
std::vector<std::string> Node::input_nodes() const {
  std::vector<std::string> names;
  for (const auto& arg : args) append_node_names(arg, names);
  for (const auto& [key, arg] : kwargs) append_node_names(arg, names);
  return names;
}

// The positional argument wins when both are present. The pointer leads into this node, so it must
// not outlive the node or a change to its arguments.
const Argument* Node::argument(std::size_t position, std::string_view keyword) const {
  if (position < args.size()) return &args[position];
  const auto found = kwargs.find(std::string(keyword));
  return found == kwargs.end() ? nullptr : &found->second;
}

// The view points into the target's own string and is valid only while the target stays unchanged.
std::string_view Node::torch_op_name() const {
  const auto* op = std::get_if<TargetTorchOp>(&target.value);
  return op == nullptr ? std::string_view() : std::string_view(op->name);
}

}  // namespace npu::fx
