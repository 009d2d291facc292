// Tensor operands from arguments, the scalar constants, and the lookup of output tensors.

#include "torch_import/importers/tensor_arguments.h"

#include <bit>
#include <string>

#include "base/debug.h"
#include "ir_common/tensor/tensor.h"
#include "torch_import/importers/messages.h"

namespace npu::torch_import {

namespace {

namespace imsg = importer_messages;
using ir_common::TensorIndex;

// The three argument converters end here for a kind they don't take, and only the suffix, which
// names the wanted target, differs. The argument's text is bounded, so a long list cannot swell
// the message.
base::ErrorReport not_transformable(const fx::Argument& argument, std::string_view suffix) {
  return base::make_error(std::string(imsg::kTransformPrefix) + base::bounded_debug_string(argument) +
                          std::string(suffix));
}

// The 8 bytes of a 64-bit value, least significant first.
std::vector<std::uint8_t> little_endian_bytes(std::uint64_t bits) {
  std::vector<std::uint8_t> bytes(8);
  // Shifting rather than copying memory gives the same order on any host: 258 (0x0102) becomes 02
  // 01 followed by six zero bytes. The cast keeps only the low 8 bits of each shifted value.
  for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  return bytes;
}

// Takes raw bits so that integers and floats share one path; `kind` alone says how the bytes are
// to be read. The buffer is always 8 bytes, so `kind` must be a 64-bit element type. Equal values
// are not merged: each call pushes another tensor.
base::Result<TensorIndex> push_scalar_constant(std::uint64_t bits, ir_common::ElementKind kind,
                                               TensorTable& table) {
  auto tensor = NPU_TRY(ir_common::TensorLike::from_shape_with_buffer(
      ir_common::TensorShape(), ir_common::ElementType(kind),
      ir_common::Buffer::from_vec(little_endian_bytes(bits))));
  return table.tensors.push(std::move(tensor));
}

base::Result<std::vector<TensorIndex>> node_list_tensors(const std::vector<std::string>& names,
                                                         const TensorTable& table) {
  std::vector<TensorIndex> out;
  out.reserve(names.size());
  // A repeated name gives a repeated index, and the first name without a tensor fails the whole
  // list.
  for (const std::string& name : names) out.push_back(NPU_TRY(get_tensor(table, name, 0)));
  return out;
}

}  // namespace

base::Result<TensorIndex> get_tensor(const TensorTable& table, std::string_view node,
                                     std::uint64_t index) {
  ir_common::TensorUid key = pytorch_uid(std::string(node), index);
  auto found = table.uids.find(key);
  if (found == table.uids.end()) {
    // The parenthesis closes the one opened in the message prefix.
    return base::make_error(std::string(imsg::kNoTensor) + base::debug_string(key) + ")");
  }
  return found->second;
}

base::Result<std::vector<TensorIndex>> collect_outputs(const TensorTable& table,
                                                       std::string_view node, std::size_t count) {
  std::vector<TensorIndex> out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(NPU_TRY(get_tensor(table, node, i)));
  return out;
}

std::vector<TensorIndex> collect_all_outputs(const TensorTable& table, std::string_view node) {
  std::vector<TensorIndex> out;
  // A missing index is the end here, not an error, hence the direct lookup instead of get_tensor.
  // With outputs 0, 1 and 3 registered, the result holds 0 and 1 only.
  for (std::uint64_t i = 0;; ++i) {
    auto found = table.uids.find(pytorch_uid(std::string(node), i));
    if (found == table.uids.end()) return out;
    out.push_back(found->second);
  }
}

base::Result<std::optional<TensorIndex>> arg_to_tensor(const fx::Argument* argument,
                                                       TensorTable& table) {
  if (argument == nullptr) return std::optional<TensorIndex>();
  const auto& value = argument->value;
  if (const auto* node = std::get_if<fx::ArgNode>(&value)) {
    return std::optional<TensorIndex>(NPU_TRY(get_tensor(table, node->name, 0)));
  }
  if (const auto* v = std::get_if<fx::ArgInt>(&value)) {
    // The cast keeps the two's complement pattern, so -1 is stored as eight FF bytes.
    return std::optional<TensorIndex>(NPU_TRY(push_scalar_constant(
        static_cast<std::uint64_t>(v->value), ir_common::ElementKind::RawInt64, table)));
  }
  if (const auto* v = std::get_if<fx::ArgFloat>(&value)) {
    // The bit pattern is kept, not the number converted: 1.5 is stored as 0x3FF8000000000000,
    // where a static_cast would give 1.
    return std::optional<TensorIndex>(NPU_TRY(push_scalar_constant(
        std::bit_cast<std::uint64_t>(v->value), ir_common::ElementKind::Float64, table)));
  }
  if (std::holds_alternative<fx::ArgValue>(value) || std::holds_alternative<fx::ArgNone>(value)) {
    return std::optional<TensorIndex>();
  }
  return not_transformable(*argument, imsg::kToTensorIndex);
}

base::Result<std::optional<std::vector<TensorIndex>>> arg_to_tensor_list(
    const fx::Argument* argument, const TensorTable& table) {
  using Out = std::optional<std::vector<TensorIndex>>;
  // Unlike arg_to_tensor, a Value is refused here rather than taken as absent. An empty NodeList
  // is a present, empty list, distinct from absent.
  if (argument == nullptr || std::holds_alternative<fx::ArgNone>(argument->value)) return Out();
  if (const auto* list = std::get_if<fx::ArgNodeList>(&argument->value)) {
    return Out(NPU_TRY(node_list_tensors(list->names, table)));
  }
  return not_transformable(*argument, imsg::kToTensorList);
}

base::Result<std::optional<std::vector<std::optional<TensorIndex>>>> arg_to_optional_tensor_list(
    const fx::Argument* argument, const TensorTable& table) {
  using List = std::vector<std::optional<TensorIndex>>;
  using Out = std::optional<List>;
  if (argument == nullptr || std::holds_alternative<fx::ArgNone>(argument->value)) return Out();
  if (const auto* list = std::get_if<fx::ArgNodeList>(&argument->value)) {
    auto tensors = NPU_TRY(node_list_tensors(list->names, table));
    // Every entry of a plain node list is engaged; the range constructor wraps each index in an
    // optional.
    return Out(List(tensors.begin(), tensors.end()));
  }
  if (const auto* list = std::get_if<fx::ArgOptionalNodeList>(&argument->value)) {
    List out;
    out.reserve(list->names.size());
    for (const auto& name : list->names) {
      if (name.has_value()) {
        out.emplace_back(NPU_TRY(get_tensor(table, *name, 0)));
      } else {
        // The empty entry holds its place, so later tensors keep their positions: a, none, b gives
        // three entries, not two.
        out.emplace_back();
      }
    }
    return Out(std::move(out));
  }
  return not_transformable(*argument, imsg::kToOptionalTensorList);
}

}  // namespace npu::torch_import
