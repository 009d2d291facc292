#pragma once
// The element types PyTorch gives an aten operator's outputs, from its operands' element types
// and its attributes: the type rule that verification holds every aten operator of a graph to,
// beside its output sizes. Families: promotion over the operands (arithmetic, cat, where, the
// clamps, with number attributes as wrapped numbers), the same again in float32 for integers
// (true division, the floating functions), bool (comparisons, logical operators, tests), the
// first operand's type (views, copies, movements, pools, products, normalisations), int64
// (indices, integer sums), and the type an attribute names (creation, casts, a reduction's
// dtype).

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "aten/aten.h"
#include "base/result.h"
#include "ir_common/types/element_type.h"

namespace npu::aten {

// One entry per output, output 0 first: the kind the rule gives it, or nothing for an output
// the rule leaves open (a normalisation's statistics, an embedding bag's offsets). Empty when
// the rule says nothing of these operands: a variant without a rule (Noop), or an operand whose
// element type PyTorch has no counterpart of (the narrow types the preprocessing gives data
// that stands for another).
using ResultKinds = std::vector<std::optional<ir_common::ElementKind>>;

// The rule for an operator of `outputs` outputs whose own inputs are `inputs`; the tensors its
// attributes name are looked up too. A failed lookup is the error.
base::Result<ResultKinds> result_kinds(const Aten& aten,
                                       std::span<const ir_common::TensorIndex> inputs,
                                       std::size_t outputs, const ir_common::TensorLookup& lookup);

}  // namespace npu::aten
