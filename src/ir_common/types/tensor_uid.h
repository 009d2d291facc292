#pragma once
// The identity of a tensor in the model it came from.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "ir_common/types/display.h"

namespace npu::ir_common {

namespace tensor_uid {
struct Onnx {
  std::string name;
  bool operator==(const Onnx&) const = default;
  auto operator<=>(const Onnx&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Onnx>("Onnx", field("name", &Onnx::name));
  }
};
struct Tflite {
  std::uint64_t subgraph = 0;
  std::uint64_t tensor = 0;
  bool operator==(const Tflite&) const = default;
  auto operator<=>(const Tflite&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Tflite>("Tflite", field("subgraph", &Tflite::subgraph),
                          field("tensor", &Tflite::tensor));
  }
};
struct PyTorch {
  std::string node;
  std::uint64_t index = 0;
  bool operator==(const PyTorch&) const = default;
  auto operator<=>(const PyTorch&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PyTorch>("PyTorch", field("node", &PyTorch::node),
                           field("index", &PyTorch::index));
  }
};
}  // namespace tensor_uid

// Variants in declaration order Onnx, Tflite, PyTorch: the reader tries them in this order.
// Identities order by variant in that order, then by their fields in declaration order (texts
// bytewise, numbers as numbers): the one order in which a set of them is written.
struct TensorUid {
  std::variant<tensor_uid::Onnx, tensor_uid::Tflite, tensor_uid::PyTorch> value;
  bool operator==(const TensorUid&) const = default;
  auto operator<=>(const TensorUid&) const = default;
  std::size_t hash() const;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<TensorUid>(field("value", &TensorUid::value));
  }
};
// Onnx: the name; Tflite: (subgraph, tensor); PyTorch: (node, index).
void display(std::string& out, const TensorUid& uid);

}  // namespace npu::ir_common

template <>
struct std::hash<npu::ir_common::TensorUid> {
  std::size_t operator()(const npu::ir_common::TensorUid& uid) const { return uid.hash(); }
};

NPU_DISPLAY_FORMATTER(npu::ir_common::TensorUid);
