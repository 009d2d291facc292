// The tactic-kernel check: what each tactic demands of the tensor kernel on top of the kernel's
// own check. Sparse axes are named by label, so the sparse rules compare labels of the reads'
// axes; the program rules work on the types the vector-operation type checker gives every value.
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/check.h"
#include "base/checked.h"
#include "ir/kernels/type_checker.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "ir/ops/tactic/tactic_kernel_messages.h"
#include "ir_common/shapes/kind_ops.h"

namespace npu::ir {

namespace {

namespace tactic_msg = tactic_kernel_message;
using ir_common::AxisTag;
using ir_common::AxisTagLabel;
using ir_common::ElementKind;
using LabelSet = std::set<AxisTagLabel>;

// The text is parsed only at run time, so the compiler does not match placeholders with arguments;
// a placeholder without an argument makes fmt throw.
template <class... Args>
base::ErrorReport tactic_failure(std::string_view text, const Args&... args) {
  return base::ErrorReport(fmt::format(fmt::runtime(text), args...));
}

std::string_view tactic_name(TacticKind kind) {
  // The array is a temporary, but its elements point to string literals, so the returned view
  // stays valid.
  return enum_names(kind)[static_cast<std::size_t>(kind)];
}

// ---- Sparse axes ----

base::Result<LabelSet> read_axis_labels(const std::vector<Read>& reads) {
  // One set serves all reads: a label found in a single read is enough for a sparse axis to count
  // as present.
  LabelSet labels;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    for (const ir_common::TagSize& axis : reads[i].input.shape.inner) {
      const AxisTagLabel* label = axis.tag.label_ptr();
      if (label == nullptr) {
        return tactic_failure(tactic_msg::kSparseReadAxisUnlabelled, i,
                              ir_common::to_string(axis.tag));
      }
      labels.insert(*label);
    }
  }
  return labels;
}

// No entry (a padding, slide or stride of read `read`) may name a sparse axis.
template <class Entry>
base::Status check_entries_avoid_sparse(std::size_t read, const std::vector<Entry>& entries,
                                        std::string_view entry_name, const LabelSet& sparse,
                                        std::string_view refusal) {
  for (const Entry& entry : entries) {
    const AxisTagLabel* label = entry.axis.label_ptr();
    // An unlabelled entry is refused rather than skipped, as it could not be told whether it
    // touches a sparse axis.
    if (label == nullptr) {
      return tactic_failure(tactic_msg::kSparseEntryUnlabelled, read, entry_name,
                            ir_common::to_string(entry.axis));
    }
    // The refusal has no placeholders, so the report does not say which read or axis caused it.
    if (sparse.contains(*label)) return tactic_failure(refusal);
  }
  return {};
}

base::Status verify_sparse_axes(const TacticKernel& kernel) {
  const std::vector<Read>& reads = kernel.inner.reads;
  const LabelSet read_labels = NPU_TRY(read_axis_labels(reads));
  LabelSet sparse_labels;
  for (const auto& [label, axis] : kernel.sparse_axes.inner) sparse_labels.insert(label);
  // `std::includes` needs both ranges sorted by the same order, which the two `std::set`s give.
  // With read labels {a, b, c}, sparse {a, c} passes and {a, d} fails on d.
  if (!std::includes(read_labels.begin(), read_labels.end(), sparse_labels.begin(),
                     sparse_labels.end())) {
    return base::condition_failed(tactic_msg::kSparseLabelsInReads);
  }
  // Reads are walked in order, and within a read paddings come before slides and slides before
  // strides; this decides which failure is reported when there are several.
  for (std::size_t i = 0; i < reads.size(); ++i) {
    NPU_TRY(check_entries_avoid_sparse(i, reads[i].paddings, "padding", sparse_labels,
                                       tactic_msg::kSparsePadded));
    NPU_TRY(check_entries_avoid_sparse(i, reads[i].slides, "slide", sparse_labels,
                                       tactic_msg::kSparseSlided));
    NPU_TRY(check_entries_avoid_sparse(i, reads[i].strides, "stride", sparse_labels,
                                       tactic_msg::kSparseStrided));
  }
  return {};
}

// ---- The tactics ----

bool is_einsum_input_type(ElementKind kind) {
  // The types allowed on both sides of an einsum; a kind not listed is refused, so a new element
  // kind stays unsupported until it is added here.
  switch (kind) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
    case ElementKind::RawInt4:
    case ElementKind::Int4:
    case ElementKind::RawInt8:
    case ElementKind::Int8:
      return true;
    default:
      return false;
  }
}

bool is_einsum_filter_type(ElementKind kind) {
  // The filter side takes the input types and two more, which makes the pair test in
  // `verify_einsum_by_dpe` asymmetric.
  return is_einsum_input_type(kind) || kind == ElementKind::RawInt5 || kind == ElementKind::RawInt9;
}

base::Status verify_einsum_by_dpe(const TacticKernel& kernel) {
  const std::string_view name = tactic_name(kernel.kind);
  const std::vector<TensorDescriptor> inputs = kernel.inner.input_descriptors();
  // Must come before the element types are read, since `inputs[1]` exists only from two inputs on.
  // Inputs past the second are not looked at here.
  if (inputs.size() < 2) return tactic_failure(tactic_msg::kTwoInputs, name);
  const ElementKind x = inputs[0].element_type.kind();
  const ElementKind y = inputs[1].element_type.kind();
  // Either input may play the filter. RawInt9 with Int8 passes through the second half, while
  // RawInt5 with RawInt9 fails both, as neither can be the input.
  if (!(is_einsum_input_type(x) && is_einsum_filter_type(y)) &&
      !(is_einsum_input_type(y) && is_einsum_filter_type(x))) {
    return tactic_failure(tactic_msg::kEinsumTypes, name);
  }
  if (!kernel.inner.ein_ops) return tactic_failure(tactic_msg::kShouldHaveEinOps, name);
  return {};
}

// A program without an einsum stage, and the types of all its values.
base::Result<TypeMap> typed_vector_ops(const TacticKernel& kernel) {
  const std::string_view name = tactic_name(kernel.kind);
  // Both stage tests come before the typing: the last line dereferences `vector_ops`, so it must
  // be known to be present.
  if (kernel.inner.ein_ops) return tactic_failure(tactic_msg::kShouldNotHaveEinOps, name);
  if (!kernel.inner.vector_ops) return tactic_failure(tactic_msg::kShouldHaveVectorOps, name);
  const std::vector<TensorDescriptor> descriptors =
      NPU_TRY(kernel.inner.vector_ops_input_descriptors());
  return kernel.inner.vector_ops->type_map(descriptors);
}

// Null for an instruction of another kind, so it serves both as the test for a reduce and as
// access to it.
const expr::Reduce* as_reduce(const Instruction& inst) {
  return std::get_if<expr::Reduce>(&inst.expr.value);
}

// The types a reduce instruction reads and defines.
base::Result<std::pair<ValueType, ValueType>> reduce_types(const Instruction& inst,
                                                           const TypeMap& types) {
  // The instruction must be a reduce, as the result of `as_reduce` is dereferenced unchecked; the
  // caller skips the others first.
  const auto* operand = std::get_if<operand::Tensor>(&as_reduce(inst)->operand.value);
  if (operand == nullptr) {
    return tactic_failure(tactic_msg::kReduceOperandConstant, ir_common::to_string(inst.def));
  }
  // Both ids were typed by the successful type check.
  return std::pair{types.at(operand->id), types.at(inst.def)};
}

base::Status verify_reduce_by_ve(const TacticKernel& kernel) {
  const TypeMap types = NPU_TRY(typed_vector_ops(kernel));
  const VectorOps& program = *kernel.inner.vector_ops;
  std::optional<std::pair<ValueType, ValueType>> first_reduce;
  for (const Instruction& inst : program.insts) {
    if (as_reduce(inst) == nullptr) continue;
    auto reduce = NPU_TRY(reduce_types(inst, types));
    // Comparing with the first reduce is enough to prove them all alike. Operand and result types
    // must both match, so two reduces with equal inputs but different outputs are refused.
    if (!first_reduce) {
      first_reduce = std::move(reduce);
    } else if (reduce != *first_reduce) {
      return tactic_failure(tactic_msg::kReduceTypes);
    }
  }
  if (!first_reduce) return tactic_failure(tactic_msg::kNoReduce);
  // The inputs after the first. Taking the minimum with the input count keeps the offset in range
  // for a program without inputs, where an offset of 1 would be undefined behaviour; one input
  // gives an empty span.
  const std::span<const DefId> substream =
      std::span<const DefId>(program.inputs)
          .subspan(std::min<std::size_t>(1, program.inputs.size()));
  // A second pass, so a missing or mismatched reduce is reported before a non-elementwise
  // instruction, wherever they stand in the program.
  for (const Instruction& inst : program.insts) {
    if (as_reduce(inst) == nullptr && !inst.expr.is_elementwise(types, substream)) {
      return tactic_failure(tactic_msg::kNonReduceElementwise);
    }
  }
  return {};
}

base::Status verify_interleaving(const TacticKernel& kernel) {
  const TypeMap types = NPU_TRY(typed_vector_ops(kernel));
  const std::vector<Instruction>& insts = kernel.inner.vector_ops->insts;
  if (std::any_of(insts.begin(), insts.end(),
                  [](const Instruction& inst) { return as_reduce(inst) != nullptr; })) {
    return tactic_failure(tactic_msg::kInterleavingNoReduce);
  }
  const auto binaries = std::count_if(insts.begin(), insts.end(), [&](const Instruction& inst) {
    return inst.expr.is_same_shape_binary(types);
  });
  // None is refused just as two or more are.
  if (binaries != 1) return tactic_failure(tactic_msg::kInterleavingOneBinary);
  return {};
}

// The axes of size above 1, sorted: two shapes holding the same non-trivial axes in any order
// give equal lists.
std::vector<ir_common::TagSize> sorted_sized_tags(const ir_common::TaggedShape& shape) {
  // Axes a=4, b=1, c=8 and axes c=8, a=4 both give the same two-entry list.
  std::vector<ir_common::TagSize> axes = ir_common::without_unit_axes(shape).inner;
  std::sort(axes.begin(), axes.end());
  return axes;
}

base::Status verify_elementwise(const TacticKernel& kernel) {
  // The kernel's own check has required a read.
  const auto input_axes = sorted_sized_tags(base::at(kernel.inner.reads, 0).input.shape);
  const auto output_axes = sorted_sized_tags(kernel.inner.output_descriptor().shape);
  // Only the first read is compared with the output; the shapes of further reads play no part in
  // this rule.
  if (input_axes != output_axes) {
    return base::equality_failed(tactic_msg::kElementwiseShapes, tactic_msg::kElementwiseLeft,
                                 input_axes, tactic_msg::kElementwiseRight, output_axes);
  }
  return {};
}

base::Status verify_tensor_operation(const TacticKernel& kernel) {
  const std::string_view name = tactic_name(kernel.kind);
  if (kernel.inner.ein_ops) return tactic_failure(tactic_msg::kShouldNotHaveEinOps, name);
  if (kernel.inner.vector_ops) return tactic_failure(tactic_msg::kShouldNotHaveVectorOps, name);
  return {};
}

// Picks the one rule set for the kernel's kind; the switch has no default, so compilers that warn
// on unhandled enumerators can point out a new tactic.
base::Status verify_tactic(const TacticKernel& kernel) {
  switch (kernel.kind) {
    case TacticKind::EinsumByDpe:
      return verify_einsum_by_dpe(kernel);
    case TacticKind::ReduceByVe:
      return verify_reduce_by_ve(kernel);
    case TacticKind::Interleaving:
      return verify_interleaving(kernel);
    case TacticKind::Elementwise:
      return verify_elementwise(kernel);
    case TacticKind::TensorOperation:
      return verify_tensor_operation(kernel);
  }
  return {};
}

// ---- Stream volumes ----

base::Result<std::uint64_t> stream_volume(const TensorDescriptor& descriptor, std::size_t index) {
  // Starting at 1 gives a shape without axes a volume of one element.
  std::uint64_t volume = 1;
  for (const ir_common::TagSize& axis : descriptor.shape.inner) {
    const auto product = base::try_mul(volume, axis.size);
    if (!product) {
      return tactic_failure(tactic_msg::kStreamVolumeOverflow, index,
                            ir_common::to_string(descriptor.shape));
    }
    volume = *product;
  }
  return volume;
}

// No sub-stream may hold more elements than the main stream.
base::Status verify_stream_volumes(const TensorKernel& kernel) {
  const std::vector<TensorDescriptor> streams = NPU_TRY(kernel.vector_ops_input_descriptors());
  // Without inputs there is no main stream to compare with, and `streams[0]` below would be out of
  // range.
  if (streams.empty()) return {};
  const std::uint64_t main_volume = NPU_TRY(stream_volume(streams[0], 0));
  for (std::size_t i = 1; i < streams.size(); ++i) {
    // Each sub-stream is measured alone, not their sum: with a main volume of 64, two sub-streams
    // of 64 pass and a single one of 65 fails.
    if (NPU_TRY(stream_volume(streams[i], i)) > main_volume) {
      return tactic_failure(tactic_msg::kStreamVolumes);
    }
  }
  return {};
}

}  // namespace

// The kernel's own check must run first, because later rules build on it: the elementwise rule
// takes read 0 without testing for one. Sparse rules are skipped for an empty map, so unlabelled
// read axes are then no obstacle. The volume check depends on the program and not on the tactic,
// so an einsum kernel that also has `vector_ops` goes through it too.
base::Status TacticKernel::verify() const {
  NPU_TRY(inner.verify());
  if (!sparse_axes.inner.empty()) NPU_TRY(verify_sparse_axes(*this));
  NPU_TRY(verify_tactic(*this));
  if (inner.vector_ops) NPU_TRY(verify_stream_volumes(inner));
  return {};
}

}  // namespace npu::ir
