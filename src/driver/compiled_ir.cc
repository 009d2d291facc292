/*
 * Carries a compiled IR between Python objects in a PyCapsule. into_capsule puts the value on the
 * heap behind a CapsuleRecord and names the capsule by prefix and revision; from_capsule calls the
 * object's encapsulate method, checks type, name and header in that order, then moves the value
 * out. A value can be taken once: whoever exchanges the slot to null owns what was in it. A
 * differing revision only causes a warning, while a differing layout is refused.
 */
#include "driver/compiled_ir.h"

#include <fmt/format.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "base/locked.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "build_info/version_info.h"
#include "driver/messages.h"

namespace npu::driver {
namespace {

namespace py = pybind11;

constexpr std::uint64_t kCapsuleMagic = 0x5649'5243'4150'5331;  // "VIRCAPS1"
constexpr std::uint32_t kCapsuleLayoutVersion = 1;

// What a capsule's pointer points to. The header stays first and never changes its form; what
// follows it is this layout version's own.
struct CapsuleRecord {
  std::uint64_t magic = kCapsuleMagic;
  std::uint32_t layout_version = kCapsuleLayoutVersion;
  // The value, or null once taken; read and cleared in one exchange.
  std::atomic<CompiledIr*> slot;
  // The capsule refers to its name for as long as it lives.
  std::string name;
};

// Revisions already warned about: created on first use, never freed (capsules may die at exit).
base::Locked<std::set<std::string>>& warned_revisions() {
  static auto* revisions = new base::Locked<std::set<std::string>>();
  return *revisions;
}

[[noreturn]] void raise_python(PyObject* type, const char* message) {
  // Python makes its own string from the message, so the text needs to live only for this call,
  // but it must end in a NUL.
  PyErr_SetString(type, message);
  throw py::error_already_set();
}

void destroy_capsule_record(PyObject* capsule) noexcept {
  auto* record =
      static_cast<CapsuleRecord*>(PyCapsule_GetPointer(capsule, PyCapsule_GetName(capsule)));
  if (record == nullptr) {
    // A capsule destructor must not leave a Python exception set behind it.
    PyErr_Clear();
    return;
  }
  // After from_capsule has taken the value the exchange gives null, and deleting null does
  // nothing; the record is freed in both cases.
  delete record->slot.exchange(nullptr);
  delete record;
}

// The record of a capsule that carries our name prefix, or TypeError when its header is not
// this layout's.
CapsuleRecord& record_of(PyObject* capsule, const char* name) {
  void* pointer = PyCapsule_GetPointer(capsule, name);
  if (pointer == nullptr) throw py::error_already_set();
  auto* record = static_cast<CapsuleRecord*>(pointer);
  // The name prefix alone does not prove the layout, so only the two header fields are read until
  // both match; slot and name may lie elsewhere in another layout.
  if (record->magic != kCapsuleMagic || record->layout_version != kCapsuleLayoutVersion) {
    raise_python(PyExc_TypeError, messages::kUnexpectedCapsuleName.data());
  }
  return *record;
}

}  // namespace

py::object CompiledIr::into_capsule(container::VelmoraIR ir, std::optional<std::string> tag) {
  return into_capsule_of_revision(CompiledIr{std::move(ir), std::move(tag)},
                                  build_info::kGitShortHash);
}

py::object CompiledIr::into_capsule_of_revision(CompiledIr value, std::string_view revision) {
  std::string name = fmt::format("{}{}", kCapsuleNamePrefix, revision);
  // The capsule keeps its name as a C string, so a revision "ab\0cd" would be read back as "ab".
  if (name.find('\0') != std::string::npos) {
    raise_python(PyExc_ValueError, messages::kCapsuleNameNul.data());
  }
  auto record = std::make_unique<CapsuleRecord>();
  record->name = std::move(name);
  record->slot = new CompiledIr(std::move(value));
  // The name must already be in the heap record: the capsule stores this pointer without copying
  // the text.
  PyObject* capsule = PyCapsule_New(record.get(), record->name.c_str(), &destroy_capsule_record);
  if (capsule == nullptr) {
    // The unique_ptr frees the record, but slot is a raw pointer, so the value has to be deleted
    // by hand.
    delete record->slot.exchange(nullptr);
    if (PyErr_Occurred() == nullptr) {
      raise_python(PyExc_SystemError, messages::kNoExceptionSet.data());
    }
    throw py::error_already_set();
  }
  // From here the capsule's destructor owns the record.
  record.release();
  return py::reinterpret_steal<py::object>(capsule);
}

CompiledIr CompiledIr::from_capsule(py::handle object) {
  static PyObject* const method = PyUnicode_InternFromString("encapsulate");
  if (method == nullptr) throw py::error_already_set();
  PyObject* result = PyObject_CallMethodObjArgs(object.ptr(), method, nullptr);
  if (result == nullptr) throw py::error_already_set();
  // Holding this reference until the return keeps the name, the views into it and the record
  // valid, even if encapsulate made the capsule just for this call.
  const py::object capsule = py::reinterpret_steal<py::object>(result);

  if (!PyCapsule_CheckExact(capsule.ptr())) {
    const std::string message =
        fmt::format(messages::kNotACapsule, Py_TYPE(capsule.ptr())->tp_name);
    raise_python(PyExc_TypeError, message.c_str());
  }
  const char* name = PyCapsule_GetName(capsule.ptr());
  if (name == nullptr) {
    // Null can mean a failed call or a capsule without a name; only the first sets an exception.
    if (PyErr_Occurred() != nullptr) throw py::error_already_set();
    raise_python(PyExc_TypeError, messages::kCapsuleNameNull.data());
  }
  const std::string_view full_name(name);
  if (!full_name.starts_with(kCapsuleNamePrefix)) {
    raise_python(PyExc_TypeError, messages::kUnexpectedCapsuleName.data());
  }
  CapsuleRecord& record = record_of(capsule.ptr(), name);
  check_capsule_revision(full_name.substr(kCapsuleNamePrefix.size()));

  // Comes after all the checks, so a refused capsule keeps its value. A second call on the same
  // capsule finds null here and raises ValueError.
  std::unique_ptr<CompiledIr> value(record.slot.exchange(nullptr));
  if (value == nullptr) raise_python(PyExc_ValueError, messages::kCapsuleUsed.data());
  return std::move(*value);
}

void check_capsule_revision(std::string_view revision) {
  const std::string_view own = build_info::kGitShortHash;
  if (revision == own) return;
  bool first = false;
  {
    auto revisions = warned_revisions().lock();
    // emplace reports true only for the first insertion, so of several threads meeting one
    // revision a single one warns. The lock is released before the trace is written.
    first = revisions->emplace(revision).second;
  }
  if (!first) return;
  // The revision comes from another build's capsule name and may not be valid UTF-8, hence the
  // lossy decoding.
  NPU_TRACE(base::TraceLevel::Warn, std::string(kCapsuleTraceTarget),
            fmt::format(messages::kForeignRevision, own, base::decode_utf8_lossy(revision)), {});
}

}  // namespace npu::driver
