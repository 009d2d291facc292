#pragma once
// The DFG as Python-like text, for people who debug an import. The document is the stub classes
// (boilerplate.h), a two-line note on how quantised types are written, and "def graph(...):"
// whose body lists the tensors with data ("w = BufferedTensor(LabeledShape(4, 8), f32)"), the
// nested definitions of SubGraph operators, and every operator as an assignment of its outputs
// from a call, under comment lines that describe its tensors:
//
//     # Inputs:  t0 = Tensor(LabeledShape(2, 3), f32)
//     #          w  = BufferedTensor(LabeledShape(2, 3), f32)
//     # Output:  t2 = Tensor(LabeledShape(2, 3), f32)
//     t2 = Aten_AddTensor(t0, t1)
//
// Operators come in the printing order (printing_order.h). The text is never read back. The
// entry is Graph::pretty_print (graph.h); this header holds the per-body state and the pieces.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "ir_common/types/tensor_index.h"

namespace npu::ir {

// What one printed body keeps; a nested body gets a fresh one.
struct BodyPrintState {
  // Every tensor's description, filled before the first operator block.
  std::map<ir_common::TensorIndex, std::string> descriptions;
  // Numbers the SubGraph operators of this body: subgraph0, subgraph1, ...
  std::uint64_t subgraph_count = 0;
  // Operands with their origin and operators with their attributes.
  bool detailed = false;
};

struct Graph;

// One operator comment block for `label` ("Input" or "Output"): "Inputs: None" without tensors;
// otherwise a header padded to 8 characters ("Input:" for one tensor, "Inputs:" for several),
// a blank and the first "<label> = <description>" line, and each further line after 9 blanks.
// Labels are padded with blanks on the right to `width` characters. A tensor without a
// description stops ("no tensor exists for <index>").
std::string format_io_block(const Graph& graph, std::string_view label,
                            std::span<const ir_common::TensorIndex> tensors, std::uint64_t width,
                            const BodyPrintState& state);

}  // namespace npu::ir
