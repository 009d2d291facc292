#include "driver/python_bytes.h"

#include <cstdint>
#include <span>

#include "base/checked.h"

namespace npu::driver {

pybind11::bytes to_python_bytes(const container::PreparedContainer& container) {
  const auto size = base::narrow<Py_ssize_t>(container.size());
  // Made uninitialised; every byte is written below before Python can see the object.
  PyObject* object = PyBytes_FromStringAndSize(nullptr, size);
  if (object == nullptr) throw pybind11::error_already_set();
  auto bytes = pybind11::reinterpret_steal<pybind11::bytes>(object);
  container.write_into({reinterpret_cast<std::uint8_t*>(PyBytes_AS_STRING(object)), container.size()});
  return bytes;
}

}  // namespace npu::driver
