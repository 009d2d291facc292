// Operand accessors: the per-kind input and output orders, single reads and writes that name the
// same field at a position, and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "aten/aten.h"
#include "ir/ops/model_rewriter_op.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/panic_text.h"

namespace npu::ir::testing {
namespace {

using Indices = std::vector<TensorIndex>;

// Turns bare numbers into tensor indices through t, keeping order and repeats, so ts({1, 2, 1, 2})
// is a list of four entries. Expected operand lists depend on both, since a kind may name one
// tensor at several positions.
Indices ts(std::initializer_list<std::uint64_t> values) {
  Indices out;
  for (std::uint64_t v : values) out.push_back(t(v));
  return out;
}

// Pairs a kind with the two lists its reads must give. The text in `what` takes no part in a
// comparison and is there to tell the cases apart in a failure message.
struct OperandCase {
  std::string what;
  OperatorKind kind;
  Indices inputs;
  Indices outputs;
};

// Leaves the bias unset, so the attribute brings exactly one operand, its weight, to an Aten kind.
aten::Aten layer_norm_with_weight(std::uint64_t weight) {
  aten::op::NativeLayerNorm norm;
  norm.weight = t(weight);
  return aten::Aten(norm);
}

// Every position set to a fresh tensor changes that position of the list and nothing else, and
// the single read at that position sees it.
void expect_positions_replaceable(const OperatorKind& original, const std::string& what) {
  // Both lists are read once from the untouched kind and serve as the base for every comparison
  // below, including the bounds of the loops.
  const Indices inputs = original.inputs();
  const Indices outputs = original.outputs();
  for (std::size_t p = 0; p < inputs.size(); ++p) {
    // A new copy for each position keeps the writes apart. With one shared copy, position 1 would
    // be compared while position 0 still held 900.
    OperatorKind kind = original;
    // Numbers from 900 up do not occur in the kinds passed in, so a write that went nowhere cannot
    // pass by chance. A failed ASSERT leaves this helper, but the calling test goes on with its
    // next kind.
    ASSERT_TRUE(kind.set_input(p, t(900 + p)).has_value()) << what << " input " << p;
    Indices expected = inputs;
    expected[p] = t(900 + p);
    // Comparing the whole list catches a write that also hits a neighbour. For inputs [1, 2, 1, 2]
    // and p = 2 the result must be [1, 2, 902, 2], although positions 0 and 2 named the same
    // tensor before.
    EXPECT_EQ(kind.inputs(), expected) << what << " input " << p;
    EXPECT_EQ(kind.input(p).value(), t(900 + p)) << what;
    // Matters most for kinds whose shared output is read as an input: writing that position must
    // leave the output list as it was.
    EXPECT_EQ(kind.outputs(), outputs) << what;
  }
  for (std::size_t p = 0; p < outputs.size(); ++p) {
    OperatorKind kind = original;
    ASSERT_TRUE(kind.set_output(p, t(800 + p)).has_value()) << what << " output " << p;
    Indices expected = outputs;
    expected[p] = t(800 + p);
    EXPECT_EQ(kind.outputs(), expected) << what << " output " << p;
    EXPECT_EQ(kind.output(p).value(), t(800 + p)) << what;
    EXPECT_EQ(kind.inputs(), inputs) << what;
  }
  // Past the end: the error names the position, and nothing changes.
  OperatorKind kind = original;
  // The size of the list is the first position that does not exist. For a kind without inputs that
  // is 0, so empty lists are tested here too.
  EXPECT_EQ(kind.set_input(inputs.size(), t(7)).error().message(),
            "invalid input index#" + std::to_string(inputs.size()))
      << what;
  EXPECT_EQ(kind.input(inputs.size()).error().message(),
            "invalid input index#" + std::to_string(inputs.size()));
  EXPECT_EQ(kind.set_output(outputs.size(), t(7)).error().message(),
            "invalid output index#" + std::to_string(outputs.size()));
  EXPECT_EQ(kind.output(outputs.size()).error().message(),
            "invalid output index#" + std::to_string(outputs.size()));
  // Compares all of the kind after both refused writes, so a change to an attribute would show as
  // well as one to an operand.
  EXPECT_EQ(kind, original) << what;
  // The reference lists are the same fields in the same order.
  EXPECT_EQ(kind.inputs_mut().size(), inputs.size());
  // The reference lists are compared by length here; WritesReachTheFieldTheReadsName follows some
  // of their entries to the fields behind them.
  EXPECT_EQ(kind.outputs_mut().size(), outputs.size());
}

// Walks the shared samples and looks up each one by its kind name. A name without a row is held to
// inputs [1] and outputs [2], so a new sample with other operands fails until it gets a row.
TEST(Operands, EveryBuildableKindInItsOrder) {
  // Samples whose operands are not `input` t(1) and `output` t(2).
  const std::map<std::string, std::pair<Indices, Indices>> expected = {
      {"SubGraph", {ts({1}), ts({2, 3})}},
      {"Aten", {ts({1, 2, 1, 2}), ts({3})}},  // inputs, then Cat's tensors
      {"Primitive", {ts({1, 2}), ts({3})}},
      {"ModelRewriter", {ts({1, 5, 6}), ts({2})}},  // inputs, then SparseSelect's indices
      {"Concatenation", {ts({1, 2}), ts({3})}},
      {"Coalesce", {ts({1, 2}), ts({3})}},
      {"Gather", {ts({1, 2}), ts({3})}},
      {"Scatter", {ts({1, 2, 3}), ts({4})}},
      {"LowLevelConcatenation", {ts({1, 2}), ts({3})}},
      {"Repeat", {ts({1, 2}), ts({3})}},
      {"ScheduledSubGraph", {ts({1, 2}), ts({3})}},
      {"LowLevelJoin", {ts({1, 2}), ts({3})}},
      {"DmaCommandGather", {ts({1, 2, 3}), ts({4})}},  // the shared output is read
      {"DmaCommandScatter", {ts({1, 2, 3}), ts({4})}},
      {"DmaCommand", {ts({1, 3}), ts({2})}},  // the shared output is read
      {"GatherKernel", {ts({1, 2, 3}), ts({4})}},
      {"ScatterKernel", {ts({1, 2, 3}), ts({4})}},
      {"TensorDmaGather", {ts({1, 2}), ts({3})}},
      {"TensorDmaScatter", {ts({1, 2, 3}), ts({4})}},
      {"BcqConv", {ts({1, 2, 3, 4}), ts({5})}},
      {"BcqLinear", {ts({1, 2, 3, 4}), ts({5})}},
      {"Einsum", {ts({1, 2}), ts({3})}},
      {"Conv", {ts({1, 2, 3}), ts({4})}},
      {"Conv2d", {ts({1, 2, 3}), ts({4})}},
  };
  for (const OperatorKind& kind : buildable_kind_samples()) {
    // Reading the operands of this kind panics when its inner kind is not a CorvaneCommand, which
    // would break the loop. The Refusals test covers it.
    if (kind.is<kind::CorvaneCommandSpec>()) continue;  // below
    const std::string name(kind.name());
    auto it = expected.find(name);
    // One branch is a stored pair and the other a temporary, so the result is a copy whose life
    // the reference extends to the end of the loop body.
    const auto& [inputs, outputs] =
        it != expected.end() ? it->second : std::pair<Indices, Indices>{ts({1}), ts({2})};
    EXPECT_EQ(kind.inputs(), inputs) << name;
    EXPECT_EQ(kind.outputs(), outputs) << name;
    // front() on an empty vector is undefined, hence the guard. The outputs need none, because
    // each row above, like the default, has at least one.
    if (!inputs.empty()) {
      EXPECT_EQ(kind.first_input(), inputs.front()) << name;
    }
    EXPECT_EQ(kind.first_output(), outputs.front()) << name;
    expect_positions_replaceable(kind, name);
  }
}

// Covers states that one sample per kind cannot show: the same kind with and without its optional
// operands, and empty operand lists.
TEST(Operands, OptionalAndAttributeOperands) {
  aten::op::Cat cat{{t(5), t(6)}, 0};
  // An absent optional takes up no position: GatherKernel reads [1, 2] without sparsity and [1, 2,
  // 3] with it. DmaCommandGather puts sparsity before the shared output, giving [1, 2, 3, 4] when
  // both are set. Einsum's bias, t(9), appears in neither list.
  const std::vector<OperandCase> cases = {
      {"GatherKernel without sparsity", kind::GatherKernel{t(1), t(2), std::nullopt, t(4), 0, {}},
       ts({1, 2}), ts({4})},
      {"GatherKernel with sparsity", kind::GatherKernel{t(1), t(2), t(3), t(4), 0, {}},
       ts({1, 2, 3}), ts({4})},
      {"DmaCommandGather with sparsity and shared output",
       kind::DmaCommandGather{t(1), t(2), t(3), t(4), t(5), {}, {}, 0, false, 1.0f, 1.0f},
       ts({1, 2, 3, 4}), ts({5})},
      {"DmaCommandGather without either",
       kind::DmaCommandGather{t(1), t(2), std::nullopt, std::nullopt, t(5), {}, {}, 0, false,
                              1.0f, 1.0f},
       ts({1, 2}), ts({5})},
      {"TensorDmaGather with sparsity",
       kind::TensorDmaGather{t(1), t(2), t(3), t(4), 0, {}, {}, {}}, ts({1, 2, 3}), ts({4})},
      {"Einsum with bias", kind::Einsum{{t(1), t(2)}, t(3), {"ij", "jk"}, "ik", t(9), "k"},
       ts({1, 2}), ts({3})},
      {"Cat with an empty inputs list", kind::Aten{{}, {t(7)}, aten::Aten(cat)}, ts({5, 6}),
       ts({7})},
      {"NativeLayerNorm with a weight and no bias",
       kind::Aten{{t(1)}, {t(2), t(3), t(4)}, layer_norm_with_weight(8)}, ts({1, 8}),
       ts({2, 3, 4})},
      {"Aten without operands", kind::Aten{{}, {}, aten::Aten()}, {}, {}},
      {"GatherI32 reads its inputs only",
       kind::ModelRewriter{{t(1), t(2)}, t(3), ModelRewriterOp{model_rewriter_op::GatherI32{0, false}}},
       ts({1, 2}), ts({3})},
      {"SparseSelect of an empty inputs list",
       kind::ModelRewriter{{}, t(3), ModelRewriterOp{model_rewriter_op::SparseSelect{{t(7)}}}},
       ts({7}), ts({3})},
      {"SubGraph of no outputs", kind::SubGraph{{t(1), t(1)}, {}, small_graph()}, ts({1, 1}), {}},
  };
  // first_input and first_output are left out of this loop, since some cases have an empty list
  // and those calls would panic.
  for (const OperandCase& c : cases) {
    EXPECT_EQ(c.kind.inputs(), c.inputs) << c.what;
    EXPECT_EQ(c.kind.outputs(), c.outputs) << c.what;
    expect_positions_replaceable(c.kind, c.what);
  }
}

// Looks into the stored fields directly. Reads and writes that agreed with each other on a wrong
// field would pass the list comparisons but fail here.
TEST(Operands, WritesReachTheFieldTheReadsName) {
  // Aten: positions past `inputs` are the attribute operands.
  kind::Aten norm{{t(1)}, {t(2)}, layer_norm_with_weight(8)};
  OperatorKind kind(norm);
  // The kind has one entry in `inputs`, so position 1 is the first attribute operand, the weight.
  ASSERT_TRUE(kind.set_input(1, t(50)).has_value());
  const auto& stored = kind.get_if<kind::Aten>()->inner->get_if<aten::op::NativeLayerNorm>();
  EXPECT_EQ(stored->weight, t(50));
  // The absent bias must stay absent; a write to the weight does not fill the next option.
  EXPECT_EQ(stored->bias, std::nullopt);
  EXPECT_EQ(kind.get_if<kind::Aten>()->inputs, ts({1}));

  // A shared output is written where it is read: as an input.
  OperatorKind gather(kind::DmaCommandGather{t(1), t(2), std::nullopt, t(4), t(5), {}, {}, 0,
                                             false, 1.0f, 1.0f});
  // With sparsity absent the shared output moves up to position 2; with sparsity set it would be
  // at 3.
  ASSERT_TRUE(gather.set_input(2, t(40)).has_value());
  EXPECT_EQ(gather.get_if<kind::DmaCommandGather>()->shared_output, t(40));
  EXPECT_EQ(gather.get_if<kind::DmaCommandGather>()->output, t(5));

  // ModelRewriter: positions past `inputs` are the SparseSelect indices.
  using model_rewriter_op::SparseSelect;
  OperatorKind select(kind::ModelRewriter{{t(1)}, t(2), ModelRewriterOp{SparseSelect{{t(5), t(6)}}}});
  // One entry in `inputs` comes first, so position 2 is entry 2 - 1 = 1 of the SparseSelect
  // indices, and 6 becomes 60.
  ASSERT_TRUE(select.set_input(2, t(60)).has_value());
  // The operands are [1, 5, 6], so 3 is past the end. The write is refused and does not lengthen
  // the indices.
  EXPECT_FALSE(select.set_input(3, t(61)).has_value());
  EXPECT_EQ(std::get<SparseSelect>(select.get_if<kind::ModelRewriter>()->inner->value).indices,
            ts({5, 60}));
  // The returned list is a temporary, but its entries refer to the kind's own fields, so assigning
  // through get() outlives it.
  select.inputs_mut()[0].get() = t(10);
  EXPECT_EQ(select.inputs(), ts({10, 5, 60}));

  // Through the reference lists as well.
  OperatorKind conv(kind::Conv{t(1), t(2), t(3), t(4), {}, {}, {}, {}, 1});
  // A Conv lists input, filter and bias in that order, which makes entry 2 the bias.
  conv.inputs_mut()[2].get() = t(30);
  conv.outputs_mut()[0].get() = t(40);
  EXPECT_EQ(conv.get_if<kind::Conv>()->bias, t(30));
  EXPECT_EQ(conv.get_if<kind::Conv>()->output, t(40));
}

TEST(Operands, Refusals) {
  OperatorKind gather(kind::Gather{t(1), t(2), t(3), 0, std::nullopt});
  const OperatorKind before = gather;
  // Gather has two inputs, input and indices. Its output t(3) does not count as a third, so
  // position 2 is refused.
  EXPECT_EQ(gather.set_input(2, t(9)).error().message(), "invalid input index#2");
  EXPECT_EQ(gather, before);
  EXPECT_EQ(gather.set_output(1, t(9)).error().message(), "invalid output index#1");
  // This is the largest 64-bit value. A bounds check that added one to the position would wrap to
  // 0 and accept it.
  EXPECT_EQ(gather.input(18446744073709551615ULL).error().message(),
            "invalid input index#18446744073709551615");
  EXPECT_EQ(gather, before);

  // On an empty list the first-operand calls panic, whereas input(0) and output(0) return an error
  // that the caller can handle.
  const OperatorKind empty(kind::SubGraph{{}, {}, small_graph()});
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)empty.first_input(); }),
            "index out of bounds: the len is 0 but the index is 0");
  EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)empty.first_output(); }),
            "index out of bounds: the len is 0 but the index is 0");

  // The inner Noop has an input and an output of its own, yet the accessors do not fall through to
  // them.
  OperatorKind spec(kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{t(1), t(2)})});
  // The lambdas have different types, so std::function gives them one element type. They capture
  // spec by reference, which is why spec has to outlive the list.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"inputs", [&] { (void)spec.inputs(); }},
      {"outputs", [&] { (void)spec.outputs(); }},
      {"inputs_mut", [&] { (void)spec.inputs_mut(); }},
      {"outputs_mut", [&] { (void)spec.outputs_mut(); }},
      {"input", [&] { (void)spec.input(0); }},
      {"output", [&] { (void)spec.output(0); }},
      {"set_input", [&] { (void)spec.set_input(0, t(5)); }},
      {"set_output", [&] { (void)spec.set_output(0, t(5)); }},
  };
  // Position 0 would be valid for the inner Noop, so the panic comes from the inner kind's type
  // and not from a bounds check. The two writes panic as well and do not return an error.
  for (const auto& [what, call] : calls) {
    EXPECT_EQ(::npu::testing::panic_text_of(call), "inner must be CorvaneCommand") << what;
  }
}

}  // namespace
}  // namespace npu::ir::testing
