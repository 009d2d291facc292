#pragma once
// A tactic kernel: a tensor kernel tagged with the tactic by which the NPU runs it and with the
// sparse axes of its reads. Owns the tactic's rules on top of the kernel's own check (refusing a
// kernel the tactic cannot run), the printed form and the JSON reader. The kernel itself, its
// stages and its table are ir/kernels; the operator that holds a tactic kernel is ir/ops.

#include <array>
#include <string>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir_common/axes/sparse_axis_map.h"
#include "ir_common/types/display.h"

namespace npu::ir {

enum class TacticKind { EinsumByDpe, ReduceByVe, Interleaving, Elementwise, TensorOperation };
constexpr auto enum_names(TacticKind) {
  return std::array{"EinsumByDpe", "ReduceByVe", "Interleaving", "Elementwise", "TensorOperation"};
}
// The variant name.
void display(std::string& out, TacticKind kind);

struct TacticKernel {
  TensorKernel inner;
  TacticKind kind = TacticKind::EinsumByDpe;
  // Keyed by the label that the reads' axes carry for each sparse axis; may be empty.
  ir_common::SparseAxisMap sparse_axes;

  // The kernel's own check, the sparse-axis rules (only with sparse axes), the rules of the
  // tactic, then the stream volumes of the program (whenever there is one); the first failure
  // is the result.
  base::Status verify() const;

  static base::Result<TacticKernel, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const TacticKernel&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TacticKernel>("TacticKernel", field("inner", &TacticKernel::inner),
                                field("kind", &TacticKernel::kind),
                                field("sparse_axes", &TacticKernel::sparse_axes));
  }
};
NPU_DECLARE_FORMS(TacticKernel)
// "kind: " kind "\n", then "sparse_axes: " sparse axes "\n" when there are any.
void display(std::string& out, const TacticKernel& kernel);
// The display form directly followed by the kernel's rendered table.
void display_alternate(std::string& out, const TacticKernel& kernel);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::TacticKind);
NPU_DISPLAY_FORMATTER(npu::ir::TacticKernel);
