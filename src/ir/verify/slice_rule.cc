// The Slice rule: a strided cut of the input on every axis, and the element types and
// quantisation the cut keeps.
#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/verify/join_index_rules.h"
#include "ir/verify/messages.h"
#include "ir/verify/positional_sizes.h"
#include "ir_common/axes/axis_index.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir {

namespace {

namespace slice_msg = verify_messages;
using ir_common::ElementKind;
using ir_common::QuantizationInfo;
using ir_common::QuantizationParameter;
using ParameterRuns = std::map<ir_common::AxisIndex, std::vector<QuantizationParameter>>;

// Quantisation axes as axis indices, for their debug form.
std::vector<ir_common::AxisIndex> slice_axis_indices(const std::vector<std::uint8_t>& axes) {
  std::vector<ir_common::AxisIndex> indices;
  for (const std::uint8_t a : axes) indices.push_back(ir_common::AxisIndex{a});
  return indices;
}

// Whether the positions offset, offset + step, ... of `out` entries stay inside `in` positions.
// An offset past the end is taken as the last position; an empty axis holds no position, and a
// last position outside 64 bits is outside.
bool slice_axis_included(std::uint64_t in, std::uint64_t offset, std::uint64_t out,
                         std::int64_t step) {
  // An empty output axis touches no position, so it passes before the step and the input size are
  // looked at, even with a step of 0.
  if (out == 0) return true;
  if (in == 0 || step == 0) return false;
  // The in == 0 case has already returned, so in - 1 cannot wrap. An input of 5 with offset 9
  // starts at position 4.
  const std::uint64_t start = std::min(offset, in - 1);
  // The walk is computed in signed numbers because steps may be negative; both operands must fit
  // before they are cast.
  if (start > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  if (out - 1 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  const auto travel = base::try_mul<std::int64_t>(step, static_cast<std::int64_t>(out - 1));
  if (!travel) return false;
  const auto last = base::try_add<std::int64_t>(static_cast<std::int64_t>(start), *travel);
  if (!last) return false;
  // Only the last position needs testing, since the walk moves one way from a start inside the
  // axis. With in 10, offset 2 and step 2, four entries end at 8 and fit, while five end at 10 and
  // do not.
  if (step > 0) return static_cast<std::uint64_t>(*last) < in;
  // Walking down can only leave at the lower end: from 7 with step -3, three entries end at 1 and
  // pass, four would end at -2.
  return *last >= 0;
}

// Compares minimum and maximum exactly, with no tolerance. The size test comes first because
// std::equal reads as many entries from b as a holds.
bool same_parameters(const std::vector<QuantizationParameter>& a,
                     const std::vector<QuantizationParameter>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x,
                                                                             const auto& y) {
           return x.min == y.min && x.max == y.max;
         });
}

// Both maps iterate in axis order, so runs are paired by axis, whatever order they were inserted
// in.
bool same_runs(const ParameterRuns& a, const ParameterRuns& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && same_parameters(x.second, y.second);
         });
}

// The run of `count` parameters from `start`, refused when it leaves the list.
base::Result<std::vector<QuantizationParameter>> parameter_run(
    ir_common::TensorIndex index, std::uint8_t axis, const QuantizationInfo& info,
    std::uint64_t start, std::uint64_t count) {
  const std::size_t total = info.quantization_parameters.size();
  // Testing start first keeps total - start from wrapping, and comparing count with the remainder
  // avoids a sum that could overflow. Of 8 parameters, start 6 with count 3 is refused, while
  // start 8 with count 0 gives an empty run.
  if (start > total || count > total - start) {
    return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceQuantRunOutside), index, axis,
                                        start, count, total));
  }
  const auto begin = info.quantization_parameters.begin() + static_cast<std::ptrdiff_t>(start);
  return std::vector<QuantizationParameter>(begin, begin + static_cast<std::ptrdiff_t>(count));
}

// The size on a quantisation axis; the sizes are one per offset, so an axis past them has none.
base::Result<std::uint64_t> size_at(const std::vector<std::uint64_t>& sizes, std::uint8_t axis) {
  if (axis >= sizes.size()) {
    return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceQuantAxisPastOffsets), axis,
                                        sizes.size()));
  }
  return sizes[axis];
}

// Parameters of all quantised axes sit in one list, axis after axis in the order of the axes list.
// The check cuts each axis's run out of the input list, takes the matching run of the output list,
// and requires them to be equal. verify_slice calls it only when both tensors have the same
// quantised kind, which the dereferences of quantization_info rely on.
base::Status check_slice_quantization(const ir_common::TensorLookup& tensors,
                                      ir_common::TensorIndex input, ir_common::TensorIndex output,
                                      const std::vector<std::uint64_t>& offset) {
  const ir_common::TensorLike* in = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  const QuantizationInfo& qi = *in->element_type.quantization_info();
  const QuantizationInfo& qo = *out->element_type.quantization_info();
  // The lists are compared in order, so the same axes listed differently are a mismatch; the walks
  // below can then treat both lists alike.
  if (qi.axes != qo.axes) {
    return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceQuantAxes), base::dbg(slice_axis_indices(qi.axes)), input,
                                        base::dbg(slice_axis_indices(qo.axes)), output));
  }
  // Per-tensor parameters do not depend on position, so the cut must leave them exactly as they
  // were.
  if (qi.axes.empty()) {
    if (same_parameters(qi.quantization_parameters, qo.quantization_parameters)) return {};
    return base::make_error(fmt::format(fmt::runtime(slice_msg::kSlicePerTensor),
                                        base::dbg(qi.quantization_parameters), input,
                                        base::dbg(qo.quantization_parameters), output));
  }
  const std::vector<std::uint64_t> in_sizes = NPU_TRY(positional_sizes(input, in->shape));
  const std::vector<std::uint64_t> out_sizes = NPU_TRY(positional_sizes(output, out->shape));
  ParameterRuns input_runs;
  ParameterRuns output_runs;
  // Marks where the current axis's block begins in the parameter list. For axes 0 and 2 with input
  // sizes 4 and 6, offsets 1 and 2 and output sizes 2 and 3, the input runs are entries 1 to 2 and
  // 6 to 8, and the output runs are entries 0 to 1 and 2 to 4.
  std::uint64_t p = 0;
  for (const std::uint8_t a : qi.axes) {
    // Has to precede the offset[a] read below.
    if (a >= offset.size()) {
      return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceQuantAxisPastOffsets), a,
                                          offset.size()));
    }
    const std::uint64_t count = NPU_TRY(size_at(out_sizes, a));
    const auto start = base::try_add(p, offset[a]);
    if (!start) {
      return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceQuantRunOutside), input, a,
                                          p, count, qi.quantization_parameters.size()));
    }
    input_runs[ir_common::AxisIndex{a}] = NPU_TRY(parameter_run(input, a, qi, *start, count));
    const std::uint64_t step = NPU_TRY(size_at(in_sizes, a));
    // Moves past the input's whole block, not just the part that was cut. On overflow the position
    // sticks at the 64-bit maximum, so a following axis is refused as outside the list instead of
    // wrapping back into it.
    p = base::try_add(p, step).value_or(std::numeric_limits<std::uint64_t>::max());
  }
  // The output list holds only the kept parameters, so its runs begin at each block's start
  // without an offset, and the position advances by the output size.
  p = 0;
  for (const std::uint8_t a : qo.axes) {
    const std::uint64_t count = NPU_TRY(size_at(out_sizes, a));
    output_runs[ir_common::AxisIndex{a}] = NPU_TRY(parameter_run(output, a, qo, p, count));
    p = base::try_add(p, count).value_or(std::numeric_limits<std::uint64_t>::max());
  }
  if (same_runs(input_runs, output_runs)) return {};
  return base::make_error(fmt::format(fmt::runtime(slice_msg::kSlicePerAxis), base::dbg(input_runs),
                                      input, base::dbg(output_runs), output));
}

// These kinds are accepted on the kind alone, with no parameter comparison. A kind in neither this
// list nor the quantised one ends in the not-implemented report, so support for a new kind starts
// with choosing a list.
bool is_plain_sliceable(ElementKind kind) {
  switch (kind) {
    case ElementKind::Float32:
    case ElementKind::Bfloat16:
    case ElementKind::Float8e4m3:
    case ElementKind::Float8e5m2:
    case ElementKind::Bool:
    case ElementKind::RawInt4:
    case ElementKind::RawInt8:
    case ElementKind::RawUint8:
    case ElementKind::RawInt32:
    case ElementKind::RawInt64: return true;
    default: return false;
  }
}

bool is_quantized_sliceable(ElementKind kind) {
  return kind == ElementKind::Uint8 || kind == ElementKind::Int8 || kind == ElementKind::Int32;
}

}  // namespace

// Settles the geometry first and the element types after it, so a cut that leaves the input is
// reported before an unsupported type. The offset list sets the number of axes that the steps and
// both tensors must match.
base::Status verify_slice(const ir_common::TensorLookup& tensors, ir_common::TensorIndex input,
                          ir_common::TensorIndex output, const std::vector<std::uint64_t>& offset,
                          const std::vector<std::int64_t>& steps) {
  const ir_common::TensorLike* in = NPU_TRY(tensors.try_get(input));
  const ir_common::TensorLike* out = NPU_TRY(tensors.try_get(output));
  const std::size_t d = offset.size();
  // Every axis needs its step: a shorter list would leave axes unchecked.
  if (ir_common::ndim(in->shape) != d || ir_common::ndim(out->shape) != d || steps.size() != d) {
    return base::make_error(std::string(slice_msg::kSliceDimensions));
  }
  const std::vector<std::uint64_t> in_sizes = NPU_TRY(positional_padded_sizes(input, in->shape));
  const std::vector<std::uint64_t> out_sizes = NPU_TRY(positional_padded_sizes(output, out->shape));
  // Bounds the loop by the shortest list, so every index is valid in both size lists as well as in
  // offset and steps.
  const std::size_t axes = std::min({in_sizes.size(), out_sizes.size(), d});
  for (std::size_t i = 0; i < axes; ++i) {
    if (!slice_axis_included(in_sizes[i], offset[i], out_sizes[i], steps[i])) {
      return base::make_error(std::string(slice_msg::kSliceInclusion));
    }
  }
  in = NPU_TRY(tensors.try_get(input));
  out = NPU_TRY(tensors.try_get(output));
  const ElementKind in_kind = in->element_type.kind();
  // The output must have the input's kind. Float32 cut into Bfloat16 fails both tests and gets the
  // same report as an unsupported kind.
  if (is_plain_sliceable(in_kind) && out->element_type.kind() == in_kind) return {};
  if (is_quantized_sliceable(in_kind) && out->element_type.kind() == in_kind) {
    return check_slice_quantization(tensors, input, output, offset);
  }
  return base::make_error(fmt::format(fmt::runtime(slice_msg::kSliceNotImplemented),
                                      base::dbg(in->element_type), base::dbg(out->element_type)));
}

}  // namespace npu::ir
