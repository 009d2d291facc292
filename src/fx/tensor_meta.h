#pragma once
// The metadata of one tensor value, as PyTorch's shape propagation records it.

#include <optional>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/ordered_map.h"
#include "fx/enums.h"
#include "fx/py_ref.h"
#include "fx/sym_expr.h"

namespace pybind11 {
class handle;
}

namespace npu::fx {

struct TensorMeta {
  std::vector<SymExpr> shape;
  Dtype dtype = Dtype::Float32;
  bool requires_grad = false;
  std::vector<SymExpr> stride;
  std::optional<MemoryFormat> memory_format;
  bool is_quantized = false;
  // Kept in Python's order; nothing depends on it.
  base::OrderedMap<std::string, PyRef> qparams;

  bool operator==(const TensorMeta&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorMeta>("TensorMeta", field("shape", &TensorMeta::shape),
                              field("dtype", &TensorMeta::dtype),
                              field("requires_grad", &TensorMeta::requires_grad),
                              field("stride", &TensorMeta::stride),
                              field("memory_format", &TensorMeta::memory_format),
                              field("is_quantized", &TensorMeta::is_quantized),
                              field("qparams", &TensorMeta::qparams));
  }
  static TensorMeta extract(const pybind11::handle& object);
};

// Reads the value of a node's meta["tensor_meta"]: a list or tuple of records (unreadable
// elements are skipped with a warning event) or a single record.
std::vector<TensorMeta> read_tensor_meta_value(const pybind11::handle& value);

}  // namespace npu::fx
