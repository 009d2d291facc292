// What an operator is, asked without looking into its program: whether it works on lowered
// tensors, whether it leaves its data as it is (the no-op remover bypasses such operators), and
// which detail tables its graph node shows.
#include <fmt/format.h>

#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "aten/aten.h"
#include "base/checked.h"
#include "ir/graph/graph.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/vector_ops.h"
#include "ir/ops/kind_in.h"
#include "ir/ops/messages.h"
#include "ir/ops/operator.h"
#include "ir/ops/primitive_op.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "ir_common/tensor/map.h"

namespace npu::ir {

namespace {

using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorLookup;

// The kinds that work on tensors as the importer made them.
template <class T>
inline constexpr bool kHighLevel =
    kind_in<T, kind::Noop, kind::Aten, kind::Primitive, kind::TacticKernel, kind::Lower,
            kind::Unlower, kind::Concatenation, kind::Slice, kind::Reshape, kind::Gather,
            kind::Scatter, kind::Bridge, kind::HaloExchange, kind::TacticRestride,
            kind::ModelRewriter, kind::ModelCompression, kind::Cast, kind::GatherKernel,
            kind::ScatterKernel, kind::TensorDmaGather, kind::TensorDmaScatter, kind::BcqConv,
            kind::BcqLinear, kind::Einsum, kind::TensorKernel, kind::Conv, kind::Conv2d>;

// The kinds that hold a nested graph: as low level as the operators inside.
template <class T>
inline constexpr bool kNestsGraph =
    kind_in<T, kind::SubGraph, kind::Repeat, kind::RepeatedContraction, kind::RepeatOverSplit>;

bool every_operator_low_level(const Graph& graph) {
  for (const auto& [index, op] : graph.operators) {
    if (!op.option.is_low_level()) return false;
  }
  return true;
}

// ---- No-op rules ----

// The aten operators that only reshape or copy their first input: no-ops between equal shapes.
bool aten_copies_shape(aten::AtenKind kind) {
  using aten::AtenKind;
  switch (kind) {
    case AtenKind::Noop:
    case AtenKind::Expand:
    case AtenKind::SliceTensor:
    case AtenKind::Clone:
    case AtenKind::LiftFreshCopy:
    case AtenKind::ScalarTensor:
    case AtenKind::ExpandCopy:
    case AtenKind::SliceCopyTensor:
    case AtenKind::ViewCopy:
      return true;
    default:
      return false;
  }
}

struct TensorPair {
  const TensorLike* in;
  const TensorLike* out;
  bool same_shape() const { return in->shape == out->shape; }
  bool same_element_type() const { return in->element_type == out->element_type; }
};

base::Result<TensorPair> look_up(const TensorLookup& tensors, TensorIndex in, TensorIndex out) {
  const TensorLike* input = NPU_TRY(tensors.try_get(in));
  const TensorLike* output = NPU_TRY(tensors.try_get(out));
  return TensorPair{input, output};
}

// An aten operator without an input or an output does nothing to compare (ScalarTensor has no
// input): it is kept.
base::Result<bool> aten_is_noop(const kind::Aten& op, const TensorLookup& tensors) {
  const aten::AtenKind kind = op.inner->kind();
  const bool by_shape = aten_copies_shape(kind);
  if (!by_shape && kind != aten::AtenKind::ToCopy) return false;
  // The first input: of the operator's own list, else the first attribute operand.
  std::optional<TensorIndex> first_input;
  if (!op.inputs.empty()) {
    first_input = op.inputs.front();
  } else if (auto attrs = op.inner->attr(); !attrs.empty()) {
    first_input = attrs.front().get();
  }
  if (!first_input || op.outputs.empty()) return false;
  TensorPair pair = NPU_TRY(look_up(tensors, *first_input, op.outputs.front()));
  return by_shape ? pair.same_shape() : pair.same_element_type();
}

// The kinds that pass their input through when its shape already is the output's.
template <class T>
inline constexpr bool kNoopOnEqualShapes =
    kind_in<T, kind::Slice, kind::Reshape, kind::Bridge, kind::LowLevelSlice, kind::LowLevelReshape,
            kind::AlignedRepartition, kind::LowLevelSplit, kind::LowLevelCustomBroadcast,
            kind::TacticRestride, kind::LowLevelRestride>;

// The kinds that join their inputs: a join of one input is that input.
template <class T>
inline constexpr bool kNoopOnOneInput =
    kind_in<T, kind::Concatenation, kind::Coalesce, kind::LowLevelConcatenation, kind::LowLevelJoin>;

// A primitive operator that copies, reshapes or moves its data is a no-op when it leaves it as it
// is. Rows that compare the first input require one: none stops with the index-out-of-range text.
base::Result<bool> primitive_is_noop(const kind::Primitive& k, const TensorLookup& tensors) {
  namespace prim = primitive_op;
  const PrimitiveOp& op = *k.inner;
  if (op.is<prim::Noop>()) return true;
  if (op.is<prim::Concat>()) return k.inputs.size() == 1;
  if (const auto* permute = op.get_if<prim::Permute>()) {
    for (std::size_t i = 0; i < permute->permutation.size(); ++i) {
      if (permute->permutation[i] != i) return false;
    }
    return true;
  }
  const bool by_element_type = op.is<prim::Cast>();
  if (!by_element_type && !op.is<prim::Pad>() && !op.is<prim::Reduce>() && !op.is<prim::Reshape>() &&
      !op.is<prim::Slice>() && !op.is<prim::Stride>() && !op.is<prim::Tile>()) {
    return false;
  }
  TensorPair pair = NPU_TRY(look_up(tensors, base::at(k.inputs, 0), k.output));
  return by_element_type ? pair.same_element_type() : pair.same_shape();
}

// The bits of an element type, for comparing widths; the 5- and 9-bit kinds have no byte size
// and so no such width (a report: operators come from stored graphs too).
base::Result<std::size_t> noop_bit_width(const ir_common::ElementType& type) {
  const ir_common::ElementKind kind = type.kind();
  if (kind == ir_common::ElementKind::RawInt5 || kind == ir_common::ElementKind::RawInt9) {
    return base::ErrorReport(fmt::format(fmt::runtime(messages::kNoBitWidth), type.to_string()));
  }
  return type.size_in_bits();
}

// A plain copy of the first read into a narrower type than the write computes in: the write only
// narrows what the read delivers, and the read tensor already is the output. A kernel without
// reads is no no-op (the no-op remover asks every operator).
base::Result<bool> tactic_kernel_is_noop(const kind::TacticKernel& k) {
  const TacticKernel& tactic = *k.inner;
  if (tactic.kind != TacticKind::TensorOperation || tactic.inner.reads.empty()) return false;
  const Read& read = tactic.inner.reads.front();
  const Write& write = tactic.inner.write;
  if (!read.subtraction.is<subtraction::None>() || !read.paddings.empty() ||
      !read.slides.empty() || !read.strides.empty() || !read.tiles.empty()) {
    return false;
  }
  if (read.input != write.output) return false;
  return NPU_TRY(noop_bit_width(write.output.element_type)) <
         NPU_TRY(noop_bit_width(write.input.element_type));
}

template <class K>
base::Result<bool> kind_is_noop(const K& k, const TensorLookup& tensors) {
  if constexpr (std::is_same_v<K, kind::Noop>) {
    return true;
  } else if constexpr (std::is_same_v<K, kind::Aten>) {
    return aten_is_noop(k, tensors);
  } else if constexpr (std::is_same_v<K, kind::Primitive>) {
    return primitive_is_noop(k, tensors);
  } else if constexpr (std::is_same_v<K, kind::TacticKernel>) {
    return tactic_kernel_is_noop(k);
  } else if constexpr (kNoopOnOneInput<K>) {
    return k.inputs.size() == 1;
  } else if constexpr (kNoopOnEqualShapes<K>) {
    TensorPair pair = NPU_TRY(look_up(tensors, k.input, k.output));
    return pair.same_shape();
  } else if constexpr (std::is_same_v<K, kind::LowLevelIntraPad>) {
    return k.output_pad.empty();
  } else if constexpr (std::is_same_v<K, kind::LowLevelLastMask>) {
    return k.pad_info.pad_axis_infos.inner.empty();
  } else if constexpr (std::is_same_v<K, kind::LowLevelMask>) {
    for (const auto& range : k.ranges_per_cluster) {
      if (range.second != 0) return false;
    }
    return true;
  } else if constexpr (std::is_same_v<K, kind::LowLevelTranspose2>) {
    if (!k.input_slice.empty() || !k.output_slice.empty()) return false;
    TensorPair pair = NPU_TRY(look_up(tensors, k.input, k.output));
    return pair.same_shape();
  } else if constexpr (std::is_same_v<K, kind::View>) {
    TensorPair pair = NPU_TRY(look_up(tensors, k.input, k.output));
    return pair.same_shape() && pair.same_element_type() && k.offset_in_bytes == 0;
  } else {
    return false;
  }
}

}  // namespace

bool OperatorKind::is_low_level() const {
  return std::visit(
      [](const auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (kNestsGraph<K>) {
          return every_operator_low_level(k.inner.get());
        } else {
          return !kHighLevel<K>;
        }
      },
      value);
}

base::Result<bool> OperatorKind::is_noop(const TensorLookup& tensors) const {
  return std::visit([&](const auto& k) { return kind_is_noop(k, tensors); }, value);
}

// The kinds that show tables: a LowLevelTuContraction its contraction table and then its
// vector-ops program, a TacticKernel and a TensorKernel their kernel's table, a LowLevelVectorOps
// and a LowLevelVePassOps their programs.
std::vector<base::TextTable> OperatorKind::detail_tables() const {
  if (const auto* contraction = std::get_if<kind::LowLevelTuContraction>(&value)) {
    std::vector<base::TextTable> tables{contraction->inner->to_table()};
    if (contraction->vector_ops) tables.push_back((*contraction->vector_ops)->to_table());
    return tables;
  }
  if (const auto* tactic = std::get_if<kind::TacticKernel>(&value)) {
    return {tactic->inner->inner.to_table()};
  }
  if (const auto* vector_ops = std::get_if<kind::LowLevelVectorOps>(&value)) {
    return {vector_ops->inner->to_table()};
  }
  if (const auto* kernel = std::get_if<kind::TensorKernel>(&value)) return {kernel->inner->to_table()};
  if (const auto* passes = std::get_if<kind::LowLevelVePassOps>(&value)) {
    return {passes->inner->to_table()};
  }
  return {};
}

}  // namespace npu::ir
