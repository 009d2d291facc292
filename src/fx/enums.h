#pragma once
// The PyTorch enumerations an FX graph refers to, as the FX reader names them.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "base/describe.h"

namespace pybind11 {
class handle;
}

namespace npu::fx {

enum class NodeOp { Placeholder, CallFunction, CallMethod, CallModule, GetAttr, Output };
constexpr auto enum_names(NodeOp) {
  return std::array{"Placeholder", "CallFunction", "CallMethod", "CallModule", "GetAttr", "Output"};
}

enum class Dtype {
  Float32, Float64, Complex64, Complex128, Float16, Bfloat16,
  Uint8, Int8, Int16, Int32, Int64, Bool,
};
constexpr auto enum_names(Dtype) {
  return std::array{"Float32", "Float64", "Complex64", "Complex128", "Float16", "Bfloat16",
                    "Uint8",   "Int8",    "Int16",     "Int32",      "Int64",   "Bool"};
}

enum class MemoryFormat { ContiguousFormat, ChannelsLast, ChannelsLast3d, PreserveFormat };
constexpr auto enum_names(MemoryFormat) {
  return std::array{"ContiguousFormat", "ChannelsLast", "ChannelsLast3d", "PreserveFormat"};
}

enum class Layout { Strided, SparseCoo };
constexpr auto enum_names(Layout) { return std::array{"Strided", "SparseCoo"}; }

// Readers of the enumerations from a torch object (class tested by module "torch" and bare
// class name, value by its repr). They raise TypeError with the reader's message.
Dtype extract_dtype(const pybind11::handle& object);
MemoryFormat extract_memory_format(const pybind11::handle& object);
Layout extract_layout(const pybind11::handle& object);

struct DeviceCpu {
  std::optional<std::uint64_t> index;
  bool operator==(const DeviceCpu&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<DeviceCpu>("Cpu", field("0", &DeviceCpu::index));
  }
};
struct DeviceCuda {
  std::optional<std::uint64_t> index;
  bool operator==(const DeviceCuda&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<DeviceCuda>("Cuda", field("0", &DeviceCuda::index));
  }
};
struct DeviceMps {
  std::optional<std::uint64_t> index;
  bool operator==(const DeviceMps&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<DeviceMps>("Mps", field("0", &DeviceMps::index));
  }
};

// A torch.device: its kind with the optional device index.
struct Device {
  std::variant<DeviceCpu, DeviceCuda, DeviceMps> value;
  bool operator==(const Device&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<Device>(field("value", &Device::value));
  }
  static Device extract(const pybind11::handle& object);
};

}  // namespace npu::fx
