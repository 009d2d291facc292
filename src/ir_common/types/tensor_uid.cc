/*
 * Hashes and prints a tensor identity by branching on which variant it holds, the last branch
 * taking PyTorch as the only one left.
 */
#include "ir_common/types/tensor_uid.h"

#include <functional>
#include <iterator>

namespace npu::ir_common {

std::size_t TensorUid::hash() const {
  // Seeding with the variant index lets the kind of identity influence the hash, not just its
  // fields.
  std::size_t h = value.index();
  // Each step depends on the hash so far, so the order of the mix calls matters.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  if (const auto* onnx = std::get_if<tensor_uid::Onnx>(&value)) {
    mix(std::hash<std::string>{}(onnx->name));
  } else if (const auto* tflite = std::get_if<tensor_uid::Tflite>(&value)) {
    mix(std::hash<std::uint64_t>{}(tflite->subgraph));
    mix(std::hash<std::uint64_t>{}(tflite->tensor));
  } else {
    const auto& torch = std::get<tensor_uid::PyTorch>(value);
    mix(std::hash<std::string>{}(torch.node));
    mix(std::hash<std::uint64_t>{}(torch.index));
  }
  return h;
}

// The variant is not printed: Tflite 0, 1 and PyTorch node "0", index 1 both give (0, 1).
void display(std::string& out, const TensorUid& uid) {
  if (const auto* onnx = std::get_if<tensor_uid::Onnx>(&uid.value)) {
    out += onnx->name;
  } else if (const auto* tflite = std::get_if<tensor_uid::Tflite>(&uid.value)) {
    fmt::format_to(std::back_inserter(out), "({}, {})", tflite->subgraph, tflite->tensor);
  } else {
    const auto& torch = std::get<tensor_uid::PyTorch>(uid.value);
    fmt::format_to(std::back_inserter(out), "({}, {})", torch.node, torch.index);
  }
}

}  // namespace npu::ir_common
