#pragma once
// The custom tensor inference: tensors whose data stands for 8-bit e4m3 floats or 4-bit integers
// but that the import typed RawInt8 (the fake type; a seed may also be DoubleInt4) get their real
// type, Float8e4m3 or RawInt4. The search starts at the casts a compressed model holds (the
// seeds), follows the data through every operator that only moves it, and rewrites the reached
// tensors; one that becomes RawInt4 also gets its last dimension doubled. Two conversions run in
// this order: RawInt8 to Float8e4m3, then RawInt8 to RawInt4.
//
// A failure in the seed check or the search leaves the graph as that conversion found it; a
// failure in the rewriting (a shape that cannot be doubled) leaves the tensors of lower index
// rewritten. Working sets are ordered by index, so a failure always leaves the same graph.

#include <optional>
#include <vector>

#include "base/result.h"
#include "ir/graph/graph.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/element_type.h"

namespace npu::preprocess {

// An emulation operator and the tensor at which its fake-typed data starts.
struct EmulationSeed {
  ir::OperatorIndex op;
  ir_common::TensorIndex tensor;
  bool operator==(const EmulationSeed&) const = default;
};

// Picks the seed an operator starts, if any; the RawInt4 selector can refuse the operator.
using SeedSelector = base::Result<std::optional<EmulationSeed>> (*)(const ir::Graph& graph,
                                                                    ir::OperatorIndex op);

// Fp32ToFp8e4 starts at its output, a cast in to Float8e4m3 at its input; nothing else does.
std::optional<EmulationSeed> fp8_emulation_seed(const ir::Graph& graph, ir::OperatorIndex op);
// A cast in to RawInt4 starts at its input, unless that is RawInt4 already. The input must be a
// graph input or static, and the two shapes must pass verify_rawint4_emulation_shapes.
base::Result<std::optional<ir_common::TensorIndex>> int4_emulation_seed(const ir::Graph& graph,
                                                                        ir::OperatorIndex op);
// The two as seed selectors.
base::Result<std::optional<EmulationSeed>> select_fp8_seed(const ir::Graph& graph,
                                                           ir::OperatorIndex op);
base::Result<std::optional<EmulationSeed>> select_int4_seed(const ir::Graph& graph,
                                                            ir::OperatorIndex op);

// The seeds the selector picks among the operators of the output walk, in walk order.
base::Result<std::vector<EmulationSeed>> collect_emulation_seeds(const ir::Graph& graph,
                                                                 SeedSelector selector);

// For an operator that only moves data: the tensors that share it through the operator (data
// operands first, the output last), or the report of a type mismatch. None for any other.
base::Result<std::optional<std::vector<ir_common::TensorIndex>>> memory_operation_tensors(
    const ir::Graph& graph, ir::OperatorIndex op);

// The two tensors' element types compared whole (quantisation included).
bool same_element_type(const ir::Graph& graph, ir_common::TensorIndex a, ir_common::TensorIndex b);

// The shape of a tensor that becomes RawInt4: the last size doubled (an unlabeled shape without
// sizes becomes [2]); a strided shape also doubles every other stride (no axes: one axis of size
// 2, stride 1). A shape not in standard layout, or of another kind, is refused.
base::Result<ir_common::TensorShape> double_last_dimension(const ir_common::TensorShape& shape);

// One conversion from `fake` to `real`, seeded by `selector`.
base::Status convert_fake_type(ir::Graph& graph, const ir_common::ElementType& fake,
                               const ir_common::ElementType& real, SeedSelector selector);

// The pass: the Float8e4m3 conversion, then (when it succeeded) the RawInt4 one.
base::Status custom_tensor_inference(ir::Graph& graph);

}  // namespace npu::preprocess
