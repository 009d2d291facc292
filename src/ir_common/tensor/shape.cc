#include "ir_common/tensor/shape.h"

#include "base/debug.h"

namespace npu::ir_common {

std::string_view TensorShape::kind_name() const {
  return std::visit([](const auto& kind) { return std::decay_t<decltype(kind)>::describe().name; }, value);
}

void display(std::string& out, const TensorShape& shape) {
  std::visit(
      [&out](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<K, shape_kind::WrappedScalarShape>) {
          out += K::describe().name;
        } else {
          display(out, kind.inner);
        }
      },
      shape.value);
}

void display(std::string& out, const DynamicStridedShape& shape) {
  out += base::debug_string(shape.axes);
  fmt::format_to(std::back_inserter(out), "\noffset: {}", shape.offset);
}

}  // namespace npu::ir_common
