// The aten rewriter's two scans and its rewrite (aten_rewriter.h). The scans only read the
// graph and collect matches; the rewrites run after a scan is complete, so a scan never sees a
// half-changed graph, and the order of the operator group makes the same graph give the same
// rewrites and the same first error on every run.

#include "preprocess/rewrite/aten_rewriter.h"

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "aten/aten.h"
#include "preprocess/rewrite/messages.h"
#include "preprocess/rewrite/pattern_walks.h"

namespace npu::preprocess {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
using ir_common::TensorLike;

// The lowest finite bfloat16 value's bits, 0xFF7F (stored little-endian: 0x7F, 0xFF).
constexpr std::uint16_t kLowestBfloat16Bits = 0xFF7F;

// Turns a failed lookup into null, so that an unknown tensor makes a pattern not match instead of
// failing the scan.
const TensorLike* rewrite_tensor(const ir::Graph& graph, TensorIndex index) {
  auto found = graph.try_get(index);
  return found.is_error() ? nullptr : found.value();
}

bool rewrite_is_scalar_one(const ir::Graph& graph, TensorIndex index) {
  const TensorLike* tensor = rewrite_tensor(graph, index);
  return tensor != nullptr && is_scalar_one(*tensor);
}

bool rewrite_is_huge_negative_scalar(const ir::Graph& graph, TensorIndex index) {
  const TensorLike* tensor = rewrite_tensor(graph, index);
  return tensor != nullptr && is_huge_negative_scalar(*tensor);
}

// The message receives the actual count first and the expected one second.
base::Status check_input_count(const std::vector<TensorIndex>& inputs, std::size_t expected,
                               std::string_view message) {
  if (inputs.size() == expected) return {};
  return base::make_error(fmt::format(fmt::runtime(message), inputs.size(), expected));
}

// Steps 5 to 7 of both rules: from the mask term's tensor down to the addition and from the
// addition's other operand up to the division and the bfloat16 input.
std::optional<WhereDivMatch> complete_match(const ir::Graph& graph, TensorIndex mask_term,
                                            TensorIndex mask) {
  // Both rules arrive here with a term that is 0 where the mask is true and hugely negative where
  // it is false. What remains is to find the addition that applies this term to a quotient.
  const std::optional<ir::OperatorIndex> add = find_add_consumer(graph, mask_term);
  if (!add) return std::nullopt;
  const ir::Operator& add_op = graph.operators.get(*add);
  // The quotient is looked for behind the first operand of the addition.
  const std::optional<ir::OperatorIndex> div =
      find_div_producer(graph, add_op.option.first_input());
  if (!div) return std::nullopt;
  const std::vector<TensorIndex> div_inputs = graph.operators.get(*div).option.inputs();
  // The dividend is traced back to its bfloat16 source because the rewrite selects on that tensor,
  // before the conversion to float; the divisor is taken over as it is.
  const std::optional<TensorIndex> input = find_bfloat16_source(graph, div_inputs[0]);
  if (!input) return std::nullopt;
  // The last member is the addition's own output. The rewrite writes to that same tensor, so its
  // readers need no change.
  return WhereDivMatch{mask, *input, div_inputs[1], add_op.option.first_output()};
}

// Rule A from a SubTensor with two inputs.
std::optional<WhereDivMatch> match_rule_a(const ir::Graph& graph, const ir::Operator& sub) {
  // Matches (1 - mask) * huge negative, added to a quotient. For mask 1 the term is 0 and the
  // quotient stays; for mask 0 the term is the huge negative number. The subtraction scales its
  // second operand by alpha, so only an alpha of 1 leaves 1 - mask. The payload is dereferenced
  // unchecked because scan_rule_a has tested the kind.
  if (!has_unit_alpha(*aten_payload_if<aten::op::SubTensor>(sub))) return std::nullopt;
  const std::vector<TensorIndex> inputs = sub.option.inputs();
  if (!rewrite_is_scalar_one(graph, inputs[0])) return std::nullopt;
  const std::optional<TensorIndex> mask = find_bool_source(graph, inputs[1]);
  if (!mask) return std::nullopt;
  const std::vector<TensorIndex> sub_outputs = sub.option.outputs();
  if (sub_outputs.empty()) return std::nullopt;
  // Gives the operator at which the chain of single readers ends and the tensor it reads there.
  const std::optional<SoleConsumer> end = follow_sole_consumers(graph, sub_outputs[0]);
  if (!end) return std::nullopt;
  const ir::Operator& mul = graph.operators.get(end->op);
  if (!is_aten<aten::op::MulTensor>(mul)) return std::nullopt;
  const std::vector<TensorIndex> mul_inputs = mul.option.inputs();
  const std::vector<TensorIndex> mul_outputs = mul.option.outputs();
  // The chain must enter as the first factor with the constant as the second; a product written
  // the other way round is not matched.
  if (mul_inputs.size() < 2 || mul_outputs.empty() || mul_inputs[0] != end->reads) {
    return std::nullopt;
  }
  if (!rewrite_is_huge_negative_scalar(graph, mul_inputs[1])) return std::nullopt;
  return complete_match(graph, mul_outputs[0], *mask);
}

// The `self` of a rule B selection: a ScalarTensor of a huge negative float, or a huge negative
// wrapped scalar itself.
bool is_huge_negative_self(const ir::Graph& graph, TensorIndex self) {
  // A missing producer, another kind of operator or a scalar that does not qualify does not decide
  // the answer: the tensor itself is still tested below.
  if (const std::optional<ir::OperatorIndex> producer = graph.producer(self)) {
    if (const ir::Operator* op = graph.operators.find(*producer)) {
      if (const auto* scalar = aten_payload_if<aten::op::ScalarTensor>(*op)) {
        const auto* value = std::get_if<aten::scalar::Float>(&scalar->s.value);
        if (value != nullptr && is_huge_negative(value->value)) return true;
      }
    }
  }
  return rewrite_is_huge_negative_scalar(graph, self);
}

// Rule B from a WhereSelf with three inputs; the subtraction it reaches fails the scan when it
// does not have two inputs.
base::Result<std::optional<WhereDivMatch>> match_rule_b(const ir::Graph& graph,
                                                        const ir::Operator& where) {
  // Matches where(condition, huge negative, other) with other = 1 - mask and the condition derived
  // from other. For mask 1, other is 0, the condition is false and 0 is picked; for mask 0 the
  // condition is true and the huge negative number is picked. This is the same term that rule A
  // builds by multiplying. The three operands can be indexed because scan_rule_b has checked their
  // count.
  const std::vector<TensorIndex> inputs = where.option.inputs();
  const TensorIndex condition = inputs[0];
  const TensorIndex self = inputs[1];
  const TensorIndex other = inputs[2];
  if (!is_huge_negative_self(graph, self)) return std::nullopt;
  const std::optional<TensorIndex> reached =
      find_source_of_kind(graph, condition, ElementKind::Float32);
  // The condition has to lead back to the very tensor used as other. With any other source, the
  // places that are not selected need not be 0.
  if (!reached || *reached != other) return std::nullopt;
  const std::optional<ir::OperatorIndex> producer = graph.producer(other);
  const ir::Operator* sub = producer ? graph.operators.find(*producer) : nullptr;
  const auto* difference = sub == nullptr ? nullptr : aten_payload_if<aten::op::SubTensor>(*sub);
  if (difference == nullptr) return std::nullopt;
  const std::vector<TensorIndex> sub_inputs = sub->option.inputs();
  // Needed before the two operands are indexed; unlike the other tests here, it returns an error
  // and not an empty match.
  NPU_TRY(check_input_count(sub_inputs, 2, rewrite_messages::kSubInputCount));
  if (!has_unit_alpha(*difference)) return std::nullopt;
  if (!rewrite_is_scalar_one(graph, sub_inputs[0])) return std::nullopt;
  const std::optional<TensorIndex> mask = find_bool_source(graph, sub_inputs[1]);
  if (!mask) return std::nullopt;
  const std::vector<TensorIndex> where_outputs = where.option.outputs();
  if (where_outputs.empty()) return std::nullopt;
  return complete_match(graph, where_outputs[0], *mask);
}

base::Status apply_matches(ir::Graph& graph, const std::vector<WhereDivMatch>& matches) {
  // Matches hold tensor indices, not references to operators, since each rewrite adds to the graph
  // and removes from it. The first error ends the loop and keeps the rewrites already done.
  for (const WhereDivMatch& match : matches) NPU_TRY(rewrite_where_div(graph, match));
  return {};
}

// The payload comes first here but last in the operator, whose members are inputs, outputs and
// payload.
ir::OperatorKind aten_operator(aten::Aten inner, std::vector<TensorIndex> inputs,
                               std::vector<TensorIndex> outputs) {
  return ir::kind::Aten{std::move(inputs), std::move(outputs), std::move(inner)};
}

}  // namespace

base::Result<std::vector<WhereDivMatch>> scan_rule_a(const ir::Graph& graph) {
  std::vector<WhereDivMatch> matches;
  for (const auto& [index, op] : graph.operators) {
    if (!is_aten<aten::op::SubTensor>(op)) continue;
    // Applies to each SubTensor, even one outside the pattern, and lets match_rule_a index both
    // operands.
    NPU_TRY(check_input_count(op.option.inputs(), 2, rewrite_messages::kSubInputCount));
    if (std::optional<WhereDivMatch> match = match_rule_a(graph, op)) matches.push_back(*match);
  }
  return matches;
}

base::Result<std::vector<WhereDivMatch>> scan_rule_b(const ir::Graph& graph) {
  std::vector<WhereDivMatch> matches;
  for (const auto& [index, op] : graph.operators) {
    if (!is_aten<aten::op::WhereSelf>(op)) continue;
    // As in the first scan, one WhereSelf with another operand count fails the whole scan.
    NPU_TRY(check_input_count(op.option.inputs(), 3, rewrite_messages::kWhereInputCount));
    if (std::optional<WhereDivMatch> match = NPU_TRY(match_rule_b(graph, op))) {
      matches.push_back(*match);
    }
  }
  return matches;
}

base::Status rewrite_aten_ops(ir::Graph& graph) {
  // All rule A rewrites are finished before rule B scans, so the second scan sees the rewritten
  // graph and cannot return matches that the first rewrites made stale.
  NPU_TRY(apply_matches(graph, NPU_TRY(scan_rule_a(graph))));
  return apply_matches(graph, NPU_TRY(scan_rule_b(graph)));
}

// Replaces input / divisor + term by where(mask, input, lowest) / divisor. With input 6 and
// divisor 2, a true mask gives 3 both ways; a false mask gives a huge negative number in both
// forms, though not the same one.
base::Status rewrite_where_div(ir::Graph& graph, const WhereDivMatch& match) {
  // The empty size list makes a scalar, so the buffer holds exactly one 16-bit value.
  TensorLike lowest = NPU_TRY(TensorLike::from_sizes_with_buffer(
      {}, ElementType(ElementKind::Bfloat16),
      ir_common::Buffer::from_values(std::vector<std::uint16_t>{kLowestBfloat16Bits})));
  const TensorIndex k = graph.add_tensor(std::move(lowest));

  const TensorIndex y = graph.add_tensor(
      TensorLike::from_shape(graph.get(match.input).shape, ElementType(ElementKind::Bfloat16)));
  // Where the mask is true the input is kept, elsewhere the constant is taken. The result has the
  // input's shape.
  NPU_TRY(graph.add_operator(aten_operator(aten::op::WhereSelf{}, {match.mask, match.input, k}, {y})));

  const TensorIndex z = graph.add_tensor(
      TensorLike::from_shape(graph.get(y).shape, ElementType(ElementKind::Float32)));
  // The selection is made in bfloat16, so its result is converted to Float32 before the division.
  const aten::op::ToCopy to_float{aten::TensorOptions{aten::ScalarType::Float, aten::Device::cpu()},
                                  false};
  NPU_TRY(graph.add_operator(aten_operator(to_float, {y}, {z})));

  // Writes to the tensor that the addition produced, which leaves its readers and its place among
  // the graph outputs as they were.
  NPU_TRY(graph.add_operator(aten_operator(aten::op::DivTensor{}, {z, match.divisor}, {match.output})));
  // Drops the parts of the old pattern that no output needs any more; a mask or quotient that is
  // also used elsewhere stays. The check then runs after each single rewrite, so a failure shows
  // up at the match that caused it.
  graph.remove_unused();
  return graph.verify();
}

}  // namespace npu::preprocess
