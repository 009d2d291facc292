// The boundary guard, exercised from a real interpreter: every kind of native failure must
// arrive in Python as the documented exception.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "base/check.h"
#include "base/panic.h"
#include "pyutil/boundary.h"
#include "pyutil/signals.h"

namespace py = pybind11;
using namespace npu;

namespace {

base::Result<int> failing_check(int v) {
  NPU_ENSURE(v > 10);
  return v;
}

}  // namespace

PYBIND11_EMBEDDED_MODULE(boundary_probe, m) {
  pyutil::install_boundary();
  m.def("panics", [] { base::panic("index out of bounds: the len is 1 but the index is 5"); });
  m.def("reports", [] { return pyutil::unwrap(failing_check(3).context("outer step")); });
  m.def("argument_fault", [] { throw pyutil::ArgumentError("invalid target ir: 'xyz'"); });
  m.def("path_fault", [] {
    const std::error_code code(ENOTDIR, std::generic_category());
    throw std::filesystem::filesystem_error(code.message(), "dumps/t.dfg", code);
  });
  // Texts quoting outside bytes: a NUL and a byte that is not UTF-8.
  m.def("argument_with_nul", [] { throw pyutil::ArgumentError(std::string("a\0b", 3)); });
  m.def("report_not_utf8", [] {
    pyutil::unwrap(base::Result<int>(base::ErrorReport("bad \xff byte")));
  });
  // A text of `size` bytes: "head!", two-byte characters (each starting at an odd offset), a
  // "." where one does not fit, and "tail".
  m.def("long_text", [](const std::string& kind, std::size_t size) {
    std::string text = "head!";
    while (text.size() + 2 <= size - 4) text += "\u00e9";
    if (text.size() < size - 4) text += '.';
    text += "tail";
    if (kind == "panic") base::panic(text);
    if (kind == "argument") throw pyutil::ArgumentError(text);
    pyutil::unwrap(base::Result<int>(base::ErrorReport(text)));
  });
  m.def("checks_signals", [](bool signal_first) {
    if (signal_first) ::kill(::getpid(), SIGUSR1);
    pyutil::unwrap(pyutil::check_python_signals());
    return "checked";
  });
  m.def("reraises", [](py::object f) {
    return pyutil::unwrap([&]() -> base::Result<int> {
      PyObject* r = PyObject_CallNoArgs(f.ptr());
      if (r == nullptr) return pyutil::take_python_error();
      Py_DECREF(r);
      return 0;
    }());
  });
  m.def("wrapped_python_error", [](py::object f) {
    PyObject* r = PyObject_CallNoArgs(f.ptr());
    if (r == nullptr) throw pyutil::ReportError(pyutil::take_python_error().context("while calling"));
    Py_DECREF(r);
  });
}

class BoundaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { interpreter_ = new py::scoped_interpreter(); }
  static void TearDownTestSuite() { delete interpreter_; }
  static py::dict run(const char* code) {
    py::dict scope;
    py::exec(code, py::globals(), scope);
    return scope;
  }
  static inline py::scoped_interpreter* interpreter_ = nullptr;
};

TEST_F(BoundaryTest, PanicBecomesPanicExceptionOutsideException) {
  auto scope = run(R"(
import boundary_probe
from native_compiler_runtime import PanicException
try:
    boundary_probe.panics()
    outcome = "no exception"
except Exception:
    outcome = "caught as Exception"
except BaseException as e:
    outcome = type(e).__name__ + ": " + str(e)
is_base = issubclass(PanicException, BaseException) and not issubclass(PanicException, Exception)
)");
  EXPECT_EQ(scope["outcome"].cast<std::string>(),
            "PanicException: index out of bounds: the len is 1 but the index is 5");
  EXPECT_TRUE(scope["is_base"].cast<bool>());
}

TEST_F(BoundaryTest, ErrorKindsMapToPythonExceptions) {
  auto scope = run(R"(
import boundary_probe
def outcome(f, *args):
    try:
        f(*args)
        return "no exception"
    except BaseException as e:
        return type(e).__name__ + ": " + str(e)
def raise_key():
    raise KeyError("missing")
report = outcome(boundary_probe.reports)
argument = outcome(boundary_probe.argument_fault)
reraised = outcome(boundary_probe.reraises, raise_key)
wrapped = outcome(boundary_probe.wrapped_python_error, raise_key)
)");
  std::string report = scope["report"].cast<std::string>();
  EXPECT_TRUE(report.starts_with(
      "RuntimeError: outer step\n\nCaused by:\n    Condition failed: `v > 10`\n\nLocation:\n"))
      << report;
  EXPECT_EQ(scope["argument"].cast<std::string>(), "ValueError: invalid target ir: 'xyz'");
  EXPECT_EQ(scope["reraised"].cast<std::string>(), "KeyError: 'missing'");
  std::string wrapped = scope["wrapped"].cast<std::string>();
  EXPECT_TRUE(wrapped.starts_with("RuntimeError: while calling\n\nCaused by:\n    KeyError: 'missing'"))
      << wrapped;
}

// An OS error names its file; a text is raised whole, a byte that is not UTF-8 replaced, never
// dropped with the rest of the text.
TEST_F(BoundaryTest, OsErrorsKeepTheirFileAndTextsStayWhole) {
  auto scope = run(R"(
import boundary_probe
try:
    boundary_probe.path_fault()
except NotADirectoryError as e:
    path = (e.errno, e.strerror, e.filename, str(e))
try:
    boundary_probe.argument_with_nul()
except ValueError as e:
    nul = str(e)
try:
    boundary_probe.report_not_utf8()
except RuntimeError as e:
    not_utf8 = str(e).split("\n")[0]
)");
  EXPECT_EQ(py::str(scope["path"]).cast<std::string>(),
            "(20, 'Not a directory', 'dumps/t.dfg', \"[Errno 20] Not a directory: 'dumps/t.dfg'\")");
  EXPECT_EQ(scope["nul"].cast<std::string>(), std::string("a\0b", 3));
  EXPECT_EQ(scope["not_utf8"].cast<std::string>(), "bad \xef\xbf\xbd byte");
}

// A signal that arrives in native code is handled when the code asks: the exception its handler
// raises comes through, and without a pending signal the check is quiet.
// A message of any size arrives; one beyond 64 KiB keeps its first and last 32 KiB around the
// count of the bytes left out, each half ending and starting on a whole character.
TEST_F(BoundaryTest, MessagesBeyond64KiBKeepTheirHeadAndTail) {
  auto scope = run(R"(
def text(kind, size):
    import boundary_probe
    try:
        boundary_probe.long_text(kind, size)
    except BaseException as e:
        return str(e)
whole = text("argument", 65536)
cut = {}
for kind in ("argument", "panic", "report"):
    cut[kind] = text(kind, 1_000_000)
)");
  EXPECT_EQ(scope["whole"].cast<std::string>().size(), 65536u);
  // Byte 32,768 and byte 1,000,000 - 32,768 are a character's second: the head keeps 32,767
  // bytes, the tail 32,769.
  const std::string note = "... (934464 bytes left out) ...";
  for (const char* kind : {"argument", "panic"}) {
    const std::string cut = scope["cut"][kind].cast<std::string>();
    ASSERT_EQ(cut.size(), 32767 + note.size() + 32769) << kind;
    EXPECT_EQ(cut.substr(0, 7), "head!\u00e9") << kind;
    EXPECT_EQ(cut.substr(32765, 2 + note.size() + 2), "\u00e9" + note + "\u00e9") << kind;
    EXPECT_EQ(cut.substr(cut.size() - 5), ".tail") << kind;
  }
  // A report's tail is where its location stands.
  const std::string report = scope["cut"]["report"].cast<std::string>();
  EXPECT_LE(report.size(), 65536 + 3 + note.size() + 2);
  EXPECT_TRUE(report.starts_with("head!\u00e9")) << report.substr(0, 100);
  EXPECT_NE(report.find(" bytes left out) ...\u00e9"), std::string::npos);
  EXPECT_NE(report.find(".tail\n\nLocation:\n    "), std::string::npos);
}

TEST_F(BoundaryTest, PendingSignalsRaiseTheirHandlersException) {
  auto scope = run(R"(
import signal, boundary_probe
def handler(signum, frame):
    raise InterruptedError("signal " + str(signum))
previous = signal.signal(signal.SIGUSR1, handler)
try:
    quiet = boundary_probe.checks_signals(False)
    try:
        boundary_probe.checks_signals(True)
        outcome = "no exception"
    except InterruptedError as e:
        outcome = "InterruptedError: " + str(e)
finally:
    signal.signal(signal.SIGUSR1, previous)
)");
  EXPECT_EQ(scope["quiet"].cast<std::string>(), "checked");
  EXPECT_EQ(scope["outcome"].cast<std::string>(), "InterruptedError: signal 10");
}

TEST_F(BoundaryTest, GuardedSetsTheErrorAndReturnsNull) {
  PyObject* result = pyutil::guarded([]() -> PyObject* { base::panic("stop"); });
  EXPECT_EQ(result, nullptr);
  ASSERT_TRUE(PyErr_Occurred());
  EXPECT_TRUE(PyErr_ExceptionMatches(pyutil::panic_exception_type()));
  PyErr_Clear();
}
