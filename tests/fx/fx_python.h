/*
 * Runs Python snippets inside the test program and checks the exceptions that readers raise on
 * them. The first suite to start creates the interpreter and runs the prelude in one dict, and
 * eval and exec work in that same dict from then on. A test usually defines objects with exec,
 * fetches one with eval and hands it to a reader. The dict is shared by all suites derived from
 * PythonTest, so a name that one test defines stays visible, and can be overwritten, in the tests
 * after it.
 */
#pragma once
// An embedded interpreter for the FX reader tests, with small stand-ins for the torch and
// torch.fx objects the reader looks at (it dispatches on class names, so stand-ins suffice).

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>

namespace npu::fx::testing {

namespace py = pybind11;

// Node sets meta only when it is given, so that tests can tell a missing attribute from an empty
// dict. torch_value makes a fresh class on each call, with the module set to torch and the given
// text as its repr; the expected error messages quote that text. Device is renamed to device after
// its definition to carry torch's class name. A default Tensor has 4-byte elements and a 64-byte
// storage at address 4096, which the range tests count on.
inline constexpr const char* kPrelude = R"PY(
import operator, sympy

class SymNode:
    def __init__(self, expr): self.expr = expr

class SymInt:
    def __init__(self, expr): self.node = SymNode(expr)

class Node:
    def __init__(self, name, op="call_function", target="f", args=(), kwargs=None,
                 meta=None, users=(), stack_trace=None):
        self.name, self.op, self.target = name, op, target
        self.args, self.kwargs = args, ({} if kwargs is None else kwargs)
        self.stack_trace = stack_trace
        if meta is not None:
            self.meta = meta
        self.users = {u: None for u in users}

class Graph:
    def __init__(self, nodes): self.nodes = nodes

class OpOverload:
    def __init__(self, name): self._name = name
    def __call__(self, *args): return None

def torch_value(cls_name, text):
    cls = type(cls_name, (), {"__repr__": lambda self: text})
    cls.__module__ = "torch"
    return cls()

class Device:
    def __init__(self, type, index=None): self.type, self.index = type, index
    def __repr__(self): return f"device(type='{self.type}')"
Device.__name__ = "device"
Device.__module__ = "torch"

float32 = torch_value("dtype", "torch.float32")
complex32 = torch_value("dtype", "torch.complex32")
channels_last = torch_value("memory_format", "torch.channels_last")
odd_format = torch_value("memory_format", "torch.odd_format")
strided = torch_value("layout", "torch.strided")

class TensorMetadata:
    def __init__(self, shape=(2, 3), dtype=None, stride=(3, 1), memory_format=None):
        self.shape, self.stride = shape, stride
        self.dtype = float32 if dtype is None else dtype
        self.requires_grad, self.memory_format = False, memory_format
        self.is_quantized, self.qparams = False, {}

class Storage:
    def __init__(self, ptr, nbytes): self.ptr, self.n = ptr, nbytes
    def data_ptr(self): return self.ptr
    def nbytes(self): return self.n

class Tensor:
    def __init__(self, ptr=4096, nbytes=64, offset=0, size=(4,), stride=(1,), element_size=4):
        self.s, self.o, self.sz, self.st, self.es = Storage(ptr, nbytes), offset, size, stride, element_size
        self.device = Device("cpu")
    def storage_offset(self): return self.o
    def element_size(self): return self.es
    def untyped_storage(self): return self.s
    def size(self): return self.sz
    def stride(self): return self.st

class Module:
    def __init__(self, nodes, parameters=None, buffers=None):
        self._parameters = {} if parameters is None else parameters
        self._buffers = {} if buffers is None else buffers
        self.graph = Graph(nodes)

s0, s1 = sympy.symbols("s0 s1")
)PY";

class PythonTest : public ::testing::Test {
 protected:
  // One interpreter for the whole program, never finalized: extension modules such as
  // sympy's dependencies do not survive a restart of the interpreter.
  static void SetUpTestSuite() {
    // GoogleTest calls this once for each suite, and pybind11 refuses a second interpreter while
    // one is running.
    if (interpreter_ != nullptr) return;
    interpreter_ = new py::scoped_interpreter();
    // No Python object can be made before the interpreter exists, so the dict is created here and
    // not in its static initialiser.
    scope_ = new py::dict();
    (*scope_)["__builtins__"] = py::module_::import("builtins");
    // With one dict given, pybind11 uses it for both globals and locals, so the classes' methods
    // can find names such as Storage and Device later.
    py::exec(kPrelude, *scope_);
  }
  // Takes a single expression; statements such as assignments and class definitions go through
  // exec.
  static py::object eval(const std::string& code) { return py::eval(code, *scope_); }
  static void exec(const std::string& code) { py::exec(code, *scope_); }

  // Runs `body`, which must raise a Python exception of `type` whose text begins with `prefix`.
  template <class F>
  static void expect_raises(F&& body, PyObject* type, const std::string& prefix) {
    try {
      body();
      // Reached only when the body returns normally. A C++ exception of another type is not caught
      // here and fails the test through GoogleTest.
      ADD_FAILURE() << "no exception; expected one beginning with: " << prefix;
    } catch (py::error_already_set& error) {
      // Subclasses of the expected type match too.
      EXPECT_TRUE(error.matches(type)) << error.what();
      std::string text = py::str(error.value());
      // A text shorter than the prefix is compared whole and fails. An empty prefix matches any
      // text, so such a call checks the type alone.
      EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
    }
  }

 private:
  // Plain pointers that are not deleted: a static object would be destroyed at program exit and
  // would finalize the interpreter.
  static inline py::scoped_interpreter* interpreter_ = nullptr;
  static inline py::dict* scope_ = nullptr;
};

}  // namespace npu::fx::testing
