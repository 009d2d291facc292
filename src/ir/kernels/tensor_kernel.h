#pragma once
// A tensor kernel: one computation of the tensor unit as a fixed pipeline of reads, an optional
// einsum stage, an optional vector-operation program and a write through the commit unit. Owns
// how the stages connect (logical inputs: a read with a subtraction tensor takes the read after
// it along), the two checks that operator verification runs, the kernel's printed table and its
// JSON reader. The stages are read.h, ein_ops.h, vector_ops.h and write.h.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/kernels/ein_ops.h"
#include "ir/kernels/read.h"
#include "ir/kernels/tensor_descriptor.h"
#include "ir/kernels/vector_ops.h"
#include "ir/kernels/write.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

// One logical input: the index of its read and of its subtraction-tensor read, if any.
using NamedRead = std::pair<std::size_t, std::optional<std::size_t>>;

struct TensorKernel {
  std::vector<Read> reads;
  std::optional<EinOps> ein_ops;
  std::optional<VectorOps> vector_ops;
  Write write;

  // The logical inputs in read order; "next read for subtraction tensor should be exist" when
  // the last read waits for a subtraction tensor.
  base::Result<std::vector<NamedRead>> named_reads() const;
  // The output descriptor of every logical input's read.
  base::Result<std::vector<TensorDescriptor>> read_output_descriptors() const;
  // What the program's inputs are bound to: the einsum output and the logical inputs from 2 on,
  // or all logical inputs without an einsum stage. Needs a kernel that passed verify().
  base::Result<std::vector<TensorDescriptor>> vector_ops_input_descriptors() const;
  // Every read's input descriptor, subtraction-tensor reads included.
  std::vector<TensorDescriptor> input_descriptors() const;
  TensorDescriptor output_descriptor() const { return write.output; }

  // One read per input tensor, in order, with equal element types and volumes, then the write's
  // output against the output tensor.
  base::Status verify_io(std::span<const ir_common::TensorLike* const> inputs,
                         const ir_common::TensorLike& output) const;
  // The stages in pipeline order; a failure carries the rendered table as its context.
  base::Status verify() const;

  // The rows of every read ("INPUT[i]" over all reads), the einsum stage, the program and the
  // write, drawn in the simple ASCII style.
  base::TextTable to_table() const;

  static base::Result<TensorKernel, base::FromValueError> from_value(const base::JsonValue& value);
  bool operator==(const TensorKernel&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorKernel>("TensorKernel", field("reads", &TensorKernel::reads),
                                field("ein_ops", &TensorKernel::ein_ops),
                                field("vector_ops", &TensorKernel::vector_ops),
                                field("write", &TensorKernel::write));
  }
};
NPU_DECLARE_FORMS(TensorKernel)
// The rendered table.
void display(std::string& out, const TensorKernel& kernel);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::TensorKernel);
