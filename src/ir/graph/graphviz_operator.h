#pragma once
// The pieces of an operator's graphviz node (Operator::write_graphviz_node, graphviz_operator.cc):
// the kind's colour and the cells of its input and output ports, which the cluster's edges
// address as "Input<n>" and "Output<n>".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ir/ops/operator.h"
#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// "#" and the low 32 bits, in lower-case hexadecimal without leading zeros, of SipHash-1-3 with
// zero keys over the kind's catalogue position and, for a kind drawn in several colours, the
// number of its variant (each fed as 8 little-endian bytes).
std::string node_colour(std::uint64_t kind_position, std::optional<std::uint64_t> variant = {});
// The colour of an operator kind: its position, and 31 in addition for a primitive Reshape.
std::string node_colour(const OperatorKind& kind);

// One "<TD colspan='<span>' PORT='Input<n>'>Input<n></TD>" per operand, joined by `separator`;
// "" for no operands. The output cells say "Output" in both places.
std::string write_input_port_cells(std::span<const ir_common::TensorIndex> inputs,
                                   std::uint64_t col_span, std::string_view separator);
std::string write_output_port_cells(std::span<const ir_common::TensorIndex> outputs,
                                    std::uint64_t col_span, std::string_view separator);

}  // namespace npu::ir
