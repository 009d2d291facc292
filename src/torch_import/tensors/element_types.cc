/*
 * Turns an FX dtype into a DFG element type in two steps: a switch picks the element kind or
 * nothing, and the public function wraps the kind or turns nothing into an error that names the
 * dtype. It keeps no state, so calls are independent.
 */
#include "torch_import/tensors/element_types.h"

#include <optional>

#include "base/debug.h"
#include "torch_import/tensors/messages.h"

namespace npu::torch_import {

namespace {

using ir_common::ElementKind;

// One row per FX dtype; nothing where the import refuses it.
std::optional<ElementKind> kind_of(fx::Dtype dtype) {
  switch (dtype) {
    case fx::Dtype::Float32: return ElementKind::Float32;
    case fx::Dtype::Float64: return ElementKind::Float64;
    case fx::Dtype::Complex64: return std::nullopt;
    case fx::Dtype::Complex128: return std::nullopt;
    case fx::Dtype::Float16: return std::nullopt;
    case fx::Dtype::Bfloat16: return ElementKind::Bfloat16;
    case fx::Dtype::Uint8: return ElementKind::RawUint8;
    case fx::Dtype::Int8: return ElementKind::RawInt8;
    case fx::Dtype::Int16: return ElementKind::RawInt16;
    case fx::Dtype::Int32: return ElementKind::RawInt32;
    case fx::Dtype::Int64: return ElementKind::RawInt64;
    case fx::Dtype::Bool: return ElementKind::Bool;
  }
  // Reached only by a value outside the cases above; it is refused like a complex type instead of
  // running off the end of the function.
  return std::nullopt;
}

}  // namespace

base::Result<ir_common::ElementType> element_type_of(fx::Dtype dtype) {
  if (auto kind = kind_of(dtype)) return ir_common::ElementType(*kind);
  return base::make_error(std::string(population_messages::kUnimplementedDtype) +
                          base::debug_string(dtype));
}

}  // namespace npu::torch_import
