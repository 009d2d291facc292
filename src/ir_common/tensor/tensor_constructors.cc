// The constructors of new tensors and the layout comparison that the importers and passes share.

#include <fmt/format.h>

#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir_common {

namespace {

// Sizes, strides and offset of a layout; nothing for a shape that has none.
std::optional<SizesStrides> layout_of(const TensorShape& shape) {
  if (const auto* dynamic = shape.get_if<DynamicStridedShape>()) {
    // Only a dynamic shape whose every size and stride is constant has a concrete layout.
    SizesStrides layout{{}, {}, dynamic->offset};
    for (const DynamicAxisTagSizeStride& axis : dynamic->axes) {
      auto size = axis.size.as_const();
      auto stride = axis.stride.as_const();
      if (size.is_error() || stride.is_error() || *size < 0 || *stride < 0) return std::nullopt;
      layout.sizes.push_back(static_cast<std::uint64_t>(*size));
      layout.strides.push_back(static_cast<std::uint64_t>(*stride));
    }
    return layout;
  }
  if (const auto* strided = shape.get_if<StridedShape>()) {
    if (check_strides(*strided).is_error()) return std::nullopt;
  }
  auto layout = to_sizes_strides(shape);
  if (layout.is_error()) return std::nullopt;
  return std::move(layout).value();
}

}  // namespace

TensorLike TensorLike::from_shape(TensorShape shape, ElementType element_type) {
  TensorLike tensor;
  tensor.shape = std::move(shape);
  tensor.element_type = std::move(element_type);
  tensor.source = TensorSource{tensor_source::Unknown{}};
  tensor.buffer_type = MemoryKind::Sram;
  return tensor;
}

TensorLike TensorLike::from_sizes(std::vector<std::uint64_t> sizes, ElementType element_type) {
  return from_shape(TensorShape(UnlabeledShape{std::move(sizes)}), std::move(element_type));
}

TensorLike TensorLike::from_multi_shape(MultiShape shape, ElementType element_type) {
  return from_shape(TensorShape(std::move(shape)), std::move(element_type));
}

base::Result<TensorLike> TensorLike::from_shape_with_buffer(TensorShape shape,
                                                            ElementType element_type,
                                                            Buffer buffer) {
  TensorLike tensor = from_shape(std::move(shape), std::move(element_type));
  tensor.buffer = std::move(buffer);
  if (auto checked = tensor.check_per_tensor_quantization(); checked.is_error()) {
    return std::move(checked).error().context(fmt::format("{}", tensor));
  }
  return tensor;
}

base::Result<TensorLike> TensorLike::from_sizes_with_buffer(std::vector<std::uint64_t> sizes,
                                                            ElementType element_type,
                                                            Buffer buffer) {
  return from_shape_with_buffer(TensorShape(UnlabeledShape{std::move(sizes)}),
                                std::move(element_type), std::move(buffer));
}

bool TensorLike::same_layout(const TensorLike& other) const {
  if (!(element_type == other.element_type)) return false;
  auto mine = layout_of(shape);
  auto theirs = layout_of(other.shape);
  return mine && theirs && *mine == *theirs;
}

}  // namespace npu::ir_common
