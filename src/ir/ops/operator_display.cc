// The display forms of operators and their kinds: the short texts that verification messages and
// the graph printer show. Thirty-five kinds show their name alone; the others name their key
// attributes, in the forms noted beside each.
#include <fmt/format.h>

#include <iterator>

#include "base/debug.h"
#include "base/float_format.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"

namespace npu::ir {

namespace {

using base::debug_string;

template <class... Args>
void put(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

unsigned axis_number(const ir_common::AxisIndex& axis) { return axis.inner; }

// A kind without attributes of note shows its name.
template <class K>
void show(std::string& out, const K&) {
  out += K::describe().name;
}

void show(std::string& out, const kind::Aten& k) {
  out += "Aten\n";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::Primitive& k) {
  out += "Primitive\n";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::TacticKernel& k) {
  out += "TacticKernel\ninner: ";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::Concatenation& k) {
  put(out, "Concatenation\naxis: {}", axis_number(k.axis));
}
void show(std::string& out, const kind::Slice& k) {
  put(out, "Slice\noffset: {}\nsteps: {}", debug_string(k.offset), debug_string(k.steps));
}
void show(std::string& out, const kind::Coalesce& k) {
  put(out, "Coalesce(safe={})\noffset: {}", k.safe, debug_string(k.offset));
}
void show(std::string& out, const kind::Gather& k) {
  put(out, "Gather\naxis: {}\nsparsity: {}", k.axis, debug_string(k.sparsity));
}
void show(std::string& out, const kind::Scatter& k) { put(out, "Scatter\naxis: {}", k.axis); }
void show(std::string& out, const kind::LowLevelIntraPad& k) {
  put(out, "LowLevelIntraPad\noutput_slice: {}\npad_value: ", debug_string(k.output_pad));
  ir_common::display(out, k.pad_value);
}
void show(std::string& out, const kind::LowLevelMask& k) {
  put(out, "LowLevelMask\nranges_per_cluster: {}\npad_value: ", debug_string(k.ranges_per_cluster));
  ir_common::display(out, k.pad_value);
}
void show(std::string& out, const kind::LowLevelSlice& k) {
  put(out, "LowLevelSlice:\naxis: {}, offset: {}", axis_number(k.axis), k.offset);
}
void show(std::string& out, const kind::LowLevelConcatenation& k) {
  put(out, "LowLevelConcatenation\naxis: {}", axis_number(k.axis));
}
void show(std::string& out, const kind::CorvaneCommand& k) {
  out += "Corvane::";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::LowLevelTuContraction& k) {
  put(out, "LowLevelTuContraction\ntail_padding: {}\nslidings: {}", debug_string(k.tail_padding),
      debug_string(k.slidings));
}
void show(std::string& out, const kind::LowLevelTranspose2& k) {
  put(out, "LowLevelTranspose2\ninput_slice: {}\noutput_slice: {}", debug_string(k.input_slice),
      debug_string(k.output_slice));
}
void show(std::string& out, const kind::LowLevelBinaryOp& k) {
  out += "LowLevelBinaryOp\nlhs_pre_process: ";
  k.lhs_pre_process.display_into(out);
  out += "\nrhs_pre_process: ";
  k.rhs_pre_process.display_into(out);
  out += "\nbin_op: ";
  k.bin_op.display_into(out);
  out += "\npost_process: ";
  k.post_process.display_into(out);
}
void show(std::string& out, const kind::View& k) { put(out, "View\noffset: {}B", k.offset_in_bytes); }
void show(std::string& out, const kind::HaloExchange& k) {
  put(out, "HaloExchange\nlowered_slide: {}, original_axis_size: {}", debug_string(k.lowered_slide),
      k.original_axis_size);
}
void show(std::string& out, const kind::Repeat& k) { put(out, "Repeat {} times", k.repeat_count); }
void show(std::string& out, const kind::ScheduledSubGraph& k) {
  put(out, "ScheduledSubGraph (id: {})", k.schedule_id);
}
void show(std::string& out, const kind::RepeatOverSplit& k) {
  out += "RepeatOverSplit: ";
  ir_common::display(out, k.split);
}
void show(std::string& out, const kind::LowLevelSplit& k) {
  put(out, "LowLevelSplit:\naxis: {}, offset: {}", axis_number(k.axis), k.offset);
}
void show(std::string& out, const kind::LowLevelJoin& k) {
  put(out, "LowLevelJoin\naxis: {}\n", axis_number(k.axis));
}
void show(std::string& out, const kind::LowLevelTypecast&) { out += "Typecast"; }
void show(std::string& out, const kind::ModelRewriter& k) {
  out += "ModelRewriter\n";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::ModelCompression& k) {
  out += "ModelCompression\n";
  k.inner.display_into(out);
}
void show(std::string& out, const kind::TensorDmaIdentityUsingSramAndScratchPad&) {
  out += "TensorDmaIdentity";
}
void show(std::string& out, const kind::BcqConv& k) {
  put(out, "BcqConv\npaddings: {}\nstrides: {}\ndilations: {}\nclipping: {}\ngroups: {}",
      debug_string(k.paddings), debug_string(k.strides), debug_string(k.dilations),
      debug_string(k.clipping), k.groups);
}
void show(std::string& out, const kind::SingleDimRepartition& k) {
  out += "SingleDimRepartition\naxis: ";
  ir_common::display(out, k.axis);
  put(out, ", original_axis_size: {}", k.original_axis_size);
}
void show(std::string& out, const kind::Einsum& k) {
  put(out, "Einsum\ninput_equations: {}\noutput_equation: {}", debug_string(k.input_equations),
      k.output_equation);
}
void show(std::string& out, const kind::LowLevelTrim& k) {
  out += "LowLevelTrim\naxis: ";
  ir_common::display(out, k.axis);
  put(out, "\nvalid_size: {}\nmask_value: ", k.valid_size);
  base::append_display_f32(out, k.mask_value);
}
void show(std::string& out, const kind::Conv& k) {
  put(out, "Conv\n{}\nstride: {}, dilation: {},\nclipping: ", debug_string(k.general_padding),
      debug_string(k.general_stride), debug_string(k.general_dilation));
  ir_common::display(out, k.clipping);
  put(out, ",\ngroups: {}", k.groups);
}
void show(std::string& out, const kind::Conv2d& k) {
  put(out, "Conv2d\n{}\nstride: ", debug_string(k.padding));
  ir_common::display(out, k.stride);
  out += ", dilation: ";
  ir_common::display(out, k.dilation);
  out += ",\nclipping: ";
  ir_common::display(out, k.clipping);
  put(out, ",\ngroups: {}", k.groups);
}
void show(std::string&, const kind::LowLevelLastMask&) {}

}  // namespace

void display(std::string& out, const OperatorKind& kind) {
  std::visit([&out](const auto& k) { show(out, k); }, kind.value);
}

void display(std::string& out, const Operator& op) {
  display(out, op.option);
  out += '\n';
  std::string_view rest = op.name;
  const std::size_t first_end = rest.find('/');
  put(out, "name: {}\n", rest.substr(0, first_end));
  if (first_end == std::string_view::npos) return;
  rest.remove_prefix(first_end + 1);
  while (true) {
    const std::size_t end = rest.find('/');
    put(out, "  /{}\n", rest.substr(0, end));
    if (end == std::string_view::npos) return;
    rest.remove_prefix(end + 1);
  }
}

}  // namespace npu::ir
