// Reading the PyTorch enumerations: the class is tested by module "torch" and bare class name,
// the value by its repr text.

#include <string_view>
#include <utility>

#include "fx/enums.h"
#include "fx/py_read.h"
#include "pyutil/interrupts.h"

namespace npu::fx {

using namespace detail;

namespace {

// Turns torch objects into the FX enumerations and Device. The three enum readers share one path:
// read_enum tests the object's class, takes its text from builtins.repr and looks that text up in
// a constant table, raising TypeError when either step finds no match. Device::extract shares the
// class test but then reads the attributes `type` and `index` instead of the repr. has_torch_class
// answers the same class question as a yes or no for callers that must not get an exception for an
// ordinary mismatch.
template <class E>
struct ReprName {
  std::string_view repr;
  E value;
};

// Aliases share a value: torch.half and torch.float16 both give Float16. A dtype without a row,
// such as torch.complex32, is refused.
constexpr ReprName<Dtype> kDtypes[] = {
    {"torch.float32", Dtype::Float32},    {"torch.float", Dtype::Float32},
    {"torch.float64", Dtype::Float64},    {"torch.double", Dtype::Float64},
    {"torch.complex64", Dtype::Complex64}, {"torch.cfloat", Dtype::Complex64},
    {"torch.complex128", Dtype::Complex128}, {"torch.cdouble", Dtype::Complex128},
    {"torch.float16", Dtype::Float16},    {"torch.half", Dtype::Float16},
    {"torch.bfloat16", Dtype::Bfloat16},  {"torch.uint8", Dtype::Uint8},
    {"torch.int8", Dtype::Int8},          {"torch.int16", Dtype::Int16},
    {"torch.short", Dtype::Int16},        {"torch.int32", Dtype::Int32},
    {"torch.int", Dtype::Int32},          {"torch.int64", Dtype::Int64},
    {"torch.long", Dtype::Int64},         {"torch.bool", Dtype::Bool},
};

// Rows are compared as whole strings, so torch.channels_last_3d does not stop at the
// torch.channels_last row.
constexpr ReprName<MemoryFormat> kMemoryFormats[] = {
    {"torch.contiguous_format", MemoryFormat::ContiguousFormat},
    {"torch.channels_last", MemoryFormat::ChannelsLast},
    {"torch.channels_last_3d", MemoryFormat::ChannelsLast3d},
    {"torch.preserve_format", MemoryFormat::PreserveFormat},
};

constexpr ReprName<Layout> kLayouts[] = {
    {"torch.strided", Layout::Strided},
    {"torch.sparse_coo", Layout::SparseCoo},
};

// The class test: `__class__.__module__` is "torch" and `__class__.__name__` is `name`.
void check_torch_class(py::handle object, std::string_view name, std::string_view message) {
  py::object cls = attr(object, "__class__");
  // This compares names, not isinstance: a subclass defined in another module is refused.
  if (to_string(attr(cls, "__module__")) != "torch" ||
      to_string(attr(cls, "__name__")) != name) {
    raise_type_error(std::string(message) + repr_text(object));
  }
}

}  // namespace

// Ordinary Python errors during the lookups count as "no"; other errors are passed on to the
// caller.
bool detail::has_torch_class(py::handle object, std::string_view name) {
  try {
    py::object cls = attr(object, "__class__");
    return to_string(attr(cls, "__module__")) == "torch" &&
           to_string(attr(cls, "__name__")) == name;
  } catch (py::error_already_set& error) {
    if (!pyutil::is_ordinary(error)) throw;
    return false;
  }
}

namespace {

// The value's repr through builtins.repr, as a string.
std::string builtin_repr(py::handle object) {
  py::object builtins = py::reinterpret_steal<py::object>(PyImport_ImportModule("builtins"));
  if (!builtins) throw_current();
  py::object repr_fn = attr(builtins, "repr");
  // Null means that repr raised, so it is tested before the new reference is taken over and read.
  PyObject* text = PyObject_CallOneArg(repr_fn.ptr(), object.ptr());
  if (text == nullptr) throw_current();
  return to_string(py::reinterpret_steal<py::object>(text));
}

template <class E, std::size_t N>
E read_enum(py::handle object, std::string_view class_name, std::string_view class_message,
            const ReprName<E> (&table)[N], std::string_view mismatch, bool append_repr) {
  // The class goes first, so an unrelated object whose repr happens to equal a row is not
  // accepted.
  check_torch_class(object, class_name, class_message);
  std::string text = builtin_repr(object);
  for (const auto& entry : table) {
    if (entry.repr == text) return entry.value;
  }
  // With append_repr, torch.complex32 gives "Unknown type of tensor, torch.complex32"; without it
  // the message is the fixed text alone.
  raise_type_error(append_repr ? std::string(mismatch) + text : std::string(mismatch));
}

}  // namespace

Dtype extract_dtype(const py::handle& object) {
  return read_enum(object, "dtype", "Not a torch.dtype type, ", kDtypes, "Unknown type of tensor, ",
                   true);
}

MemoryFormat extract_memory_format(const py::handle& object) {
  return read_enum(object, "memory_format", "Not a torch.memory_format type, ", kMemoryFormats,
                   "unsupported type ob memory format", false);
}

Layout extract_layout(const py::handle& object) {
  return read_enum(object, "layout", "Not a torch.layout type, ", kLayouts,
                   "Unknown tensor layout, ", true);
}

// "cuda:1" becomes DeviceCuda with index 1; plain "cpu" has the index None and becomes DeviceCpu
// with an empty index.
Device Device::extract(const py::handle& object) {
  check_torch_class(object, "device", "Not a torch.device type, ");
  std::string type = to_string(attr(object, "type"));
  std::optional<std::uint64_t> index;
  // The raw call lets a missing `index` count as no index instead of ending the reading.
  PyObject* raw_index = PyObject_GetAttrString(object.ptr(), "index");
  if (raw_index == nullptr) {
    pyutil::clear_ordinary_error();
  } else {
    py::object index_object = py::reinterpret_steal<py::object>(raw_index);
    if (PyLong_Check(raw_index)) index = to_u64(index_object);
  }
  if (type == "cpu") return {DeviceCpu{index}};
  if (type == "cuda") return {DeviceCuda{index}};
  if (type == "mps") return {DeviceMps{index}};
  raise_type_error("Unknown device type, " + repr_text(object));
}

}  // namespace npu::fx
