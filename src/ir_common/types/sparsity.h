#pragma once
// The description of a sparse gather (Sparsity, with its SparseRatio figures) and the source of a
// zero point of a low-level contraction (ZeroPointSource).

#include <cstdint>
#include <variant>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "ir_common/types/tensor_index.h"

namespace npu::base {
class FromValueError;
}

namespace npu::ir_common {

// Figures of a gather's sparsity; a mean or sigma that is not finite is written to JSON as null.
struct SparseRatio {
  float mean = 0;
  float sigma = 0;
  bool sorted = false;

  bool operator==(const SparseRatio&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<SparseRatio>("SparseRatio", field("mean", &SparseRatio::mean),
                               field("sigma", &SparseRatio::sigma), field("sorted", &SparseRatio::sorted));
  }
};
// A missing "sorted" reads as false.
base::Result<SparseRatio, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<SparseRatio>);

struct Sparsity {
  std::int32_t dummy_index = 0;
  std::uint64_t sparse_axis = 0;
  std::uint64_t batch_axis = 0;
  std::uint64_t total_batches = 0;
  SparseRatio sparse_ratio;

  bool operator==(const Sparsity&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Sparsity>("Sparsity", field("dummy_index", &Sparsity::dummy_index),
                            field("sparse_axis", &Sparsity::sparse_axis),
                            field("batch_axis", &Sparsity::batch_axis),
                            field("total_batches", &Sparsity::total_batches),
                            field("sparse_ratio", &Sparsity::sparse_ratio));
  }
};

namespace zero_point_source {
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
struct Constant {
  std::int32_t value = 0;
  bool operator==(const Constant&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Constant>("Constant", field("0", &Constant::value));
  }
};
// The tensor that holds the zero points.
struct Tensor {
  TensorIndex index;
  bool operator==(const Tensor&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<Tensor>("Tensor", field("0", &Tensor::index));
  }
};
}  // namespace zero_point_source

// Where a zero point comes from: "None", {"Constant": i32} or {"Tensor": index}.
struct ZeroPointSource {
  std::variant<zero_point_source::None, zero_point_source::Constant, zero_point_source::Tensor> value;

  bool operator==(const ZeroPointSource&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<ZeroPointSource>(field("value", &ZeroPointSource::value));
  }
};

}  // namespace npu::ir_common
