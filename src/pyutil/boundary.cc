#include "pyutil/boundary.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "base/bounded_text.h"
#include "base/panic.h"
#include "pyutil/interrupts.h"

namespace py = pybind11;

namespace npu::pyutil {

namespace {

// Holds a Python exception inside an error report; re-raised unchanged at the boundary.
class HeldPythonError : public base::ForeignError {
 public:
  explicit HeldPythonError(py::error_already_set error) : error_(std::move(error)) {}
  std::string describe() const override { return error_.what(); }
  bool is_interrupt() const { return !is_ordinary(error_); }
  void restore() const {
    py::error_already_set copy = error_;
    copy.restore();
  }

 private:
  py::error_already_set error_;
};

constexpr const char* kRuntimeModule = "native_compiler_runtime";

// The last bound of a message, whatever it quotes: beyond it, its first and last halves are kept
// around the count of the bytes left out (whole characters each). The head says what failed, the
// tail the causes and the location; the messages themselves show values bounded, so only a
// report that no rule foresaw (a listing of a whole graph) ever gets here.
constexpr std::size_t kMessageBytes = 64 * 1024;

std::string bounded_message(std::string_view text) {
  if (text.size() <= kMessageBytes) return std::string(text);
  const std::size_t head = base::character_floor(text, kMessageBytes / 2);
  const std::size_t tail = base::character_floor(text, text.size() - kMessageBytes / 2);
  return std::string(text.substr(0, head)) + "... (" + std::to_string(tail - head) +
         " bytes left out) ..." + std::string(text.substr(tail));
}

// PyErr_SetString reads the text up to its first NUL and, on a byte that is not UTF-8, raises
// the exception without any text. A message may quote bytes from outside, so it is decoded whole,
// each bad sequence replaced by U+FFFD.
void set_error_text(PyObject* type, std::string_view whole) {
  const std::string text = bounded_message(whole);
  PyObject* message =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
  if (message == nullptr) return;  // the decoder's error (no memory) is set
  PyErr_SetObject(type, message);
  Py_DECREF(message);
}

void set_report_error(const base::ErrorReport& report) {
  // A held interrupt (KeyboardInterrupt, SystemExit) is raised as itself, whatever context the
  // report put around it: what happened is the interrupt, not the failure it cut short.
  if (auto held = std::dynamic_pointer_cast<const HeldPythonError>(report.foreign())) {
    if (report.is_bare_foreign() || held->is_interrupt()) {
      held->restore();
      return;
    }
  }
  set_error_text(PyExc_RuntimeError, report.to_string());
}

// OSError(errno, text) or OSError(errno, text, filename) makes the subclass of the errno
// (FileExistsError, ...); the filename is decoded as Python decodes file names.
void set_os_error(int code, const std::string& text, const std::filesystem::path* file) {
  PyObject* error = nullptr;
  if (file == nullptr) {
    error = PyObject_CallFunction(PyExc_OSError, "is", code, text.c_str());
  } else {
    PyObject* name = PyUnicode_DecodeFSDefaultAndSize(
        file->native().data(), static_cast<Py_ssize_t>(file->native().size()));
    if (name == nullptr) return;  // the decoder's error is set
    error = PyObject_CallFunction(PyExc_OSError, "isN", code, text.c_str(), name);
  }
  if (error == nullptr) return;  // the failed call's error is set
  PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
  Py_DECREF(error);
}

}  // namespace

PyObject* panic_exception_type() {
  // Created once and kept for the life of the process (the interpreter owns the reference).
  // Every extension module of the process shares one class: a module loaded after another
  // takes the class the runtime module already holds.
  static PyObject* type = [] {
    py::dict modules = py::module_::import("sys").attr("modules");
    if (modules.contains(kRuntimeModule)) {
      py::object existing = modules[kRuntimeModule].attr("PanicException");
      return existing.release().ptr();
    }
    PyObject* t = PyErr_NewExceptionWithDoc(
        "native_compiler_runtime.PanicException",
        "The exception raised when a native call stops on a broken invariant.\n\n"
        "It derives from BaseException, so `except Exception` does not catch it.",
        PyExc_BaseException, nullptr);
    if (t == nullptr) throw py::error_already_set();
    return t;
  }();
  return type;
}

void set_python_error(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const base::Panic& e) {
    set_error_text(panic_exception_type(), e.what());
  } catch (const ReportError& e) {
    set_report_error(e.report());
  } catch (const ArgumentError& e) {
    set_error_text(PyExc_ValueError, e.message());
  } catch (const std::filesystem::filesystem_error& e) {
    set_os_error(e.code().value(), e.code().message(), &e.path1());
  } catch (const std::system_error& e) {
    set_os_error(e.code().value(), e.code().message(), nullptr);
  } catch (py::error_already_set& e) {
    e.restore();
  } catch (const py::builtin_exception& e) {
    e.set_error();
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
  } catch (const std::exception& e) {
    set_error_text(PyExc_RuntimeError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_RuntimeError, "unknown native exception");
  }
}

void install_boundary() {
  // Local to the module being initialised: every extension module links its own copy of this
  // boundary, and a translator of another module's copy could not tell this copy's held Python
  // errors from reports (their classes are distinct), so each module translates what it throws.
  py::register_local_exception_translator([](std::exception_ptr p) {
    if (p) set_python_error(p);
  });
  // The runtime module that holds PanicException, so that it can be imported by name.
  py::dict modules = py::module_::import("sys").attr("modules");
  static py::module_::module_def runtime_def;
  if (!modules.contains(kRuntimeModule)) {
    py::module_ runtime = py::module_::create_extension_module(
        kRuntimeModule, "Runtime support of the native compiler modules.", &runtime_def);
    runtime.attr("PanicException") = py::handle(panic_exception_type());
    modules[kRuntimeModule] = runtime;
  }
}

base::ErrorReport take_python_error() {
  return base::ErrorReport::from_foreign(std::make_shared<HeldPythonError>(py::error_already_set()));
}

}  // namespace npu::pyutil
