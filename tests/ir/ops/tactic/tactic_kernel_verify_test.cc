// The tactic-kernel check: the kernel's own check first, the sparse-axis rules in read order,
// each tactic's rules, and the stream volumes of any program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/ops/tactic/tactic_kernel.h"
#include "ir_common/shapes/kind_ops.h"
#include "tests/ir/ops/tactic/tactic_kernel_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::AxisTag;
using ir_common::ElementKind;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using program_fixtures::binary;
using program_fixtures::cf;
using program_fixtures::def;
using program_fixtures::labels;
using program_fixtures::program;
using program_fixtures::reduce;
using program_fixtures::t;
using tactic_fixtures::kernel_of;
using tactic_fixtures::plain_kernel;
using tactic_fixtures::sparse;
using tactic_fixtures::tactic;
using tactic_fixtures::tactic_write;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::einsum_kernel;
using tensor_kernel_fixtures::et;
using tensor_kernel_fixtures::quantized_int8;
using tensor_kernel_fixtures::reduce_over_c;
using tensor_kernel_fixtures::square_program;
using tensor_kernel_fixtures::verdict;

// One table row. The kernel is complete by the time the row exists, so a table needs no set-up
// beyond its initializer list. `expected` is compared whole with what `verdict` makes of the
// returned status: "ok" for a pass, otherwise the full error text, so rewording a message in the
// verifier means changing its row here.
struct TacticCase {
  const char* what;
  TacticKernel kernel;
  std::string expected;
};

// EXPECT rather than ASSERT lets the rows after a mismatch still run, and `what` is printed to
// tell which row disagreed.
void expect_verdicts(const std::vector<TacticCase>& cases) {
  for (const TacticCase& c : cases) EXPECT_EQ(verdict(c.kernel.verify()), c.expected) << c.what;
}

// Takes the kernel by value and hands the changed copy back, so that a row can alter one field
// inside an initializer list, where statements are not allowed, without touching the caller's
// kernel.
template <class Change>
TensorKernel changed_kernel(TensorKernel kernel, Change change) {
  change(kernel);
  return kernel;
}

// The empty kernel breaks two rules at once: it has no reads, and the sparse name Z is therefore
// unknown to them. Getting the missing-input error shows that the inner check runs before the
// sparse rules.
TEST(TacticKernelVerify, KernelCheckComesFirstAndUnchanged) {
  const TacticKernel kernel = tactic(TensorKernel{}, TacticKind::TensorOperation, sparse({"Z"}));
  // The inner status is taken directly, to compare whole error chains: if the tactic check wrapped
  // the error in context of its own, the chains would differ in length.
  const base::Status own = kernel.inner.verify();
  const base::Status status = kernel.verify();
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().chain(), own.error().chain());
  // Equal chains would still agree if both sides changed together, so the text itself is pinned as
  // well.
  EXPECT_EQ(status.error().chain().back(), "At least one input should be given");
}

// TensorOperation is the tactic here because these kernels have neither an einsum stage nor a
// program. Its own rules then pass, and an error can be put down to the sparse rules.
TEST(TacticKernelVerify, SparseAxes) {
  const TacticKind op = TacticKind::TensorOperation;
  // Read 0 pads H, slides C and strides W; none of them is sparse.
  Read busy = bare_read(ls_shape({{"W", 4}, {"H", 3}, {"C", 8}}));
  // The sizes in the write below follow from these three entries: H is 3+1+1=5, C=8 under a window
  // of 3 gives 8-3+1=6 positions (C/f=6, C/w=3), and W=4 with stride 2 gives 2. Changing an entry
  // means changing the write too, or the kernel's own check may answer first.
  busy.paddings = {{ls_tag("H"), 1, 1, {}}};
  busy.slides = {{ls_tag("C"), 3}};
  busy.strides = {{ls_tag("W"), 2}};
  const Read plain = bare_read(ls_shape({{"W", 4}, {"N", 2}}));
  // Puts the read under test second, behind `busy`, so that a row can tell "all rules for read 0,
  // then read 1" from "one rule over all reads". The write is sized for `busy` alone.
  auto second_read = [&](Read read) {
    return kernel_of({busy, std::move(read)},
                     tactic_write({{"W", 2}, {"H", 5}, {"C/f", 6}, {"C/w", 3}},
                                  {{"W", 2}, {"H", 5}, {"C/f", 6}, {"C/w", 3}}));
  };
  Read strided_sparse = plain;
  // N occurs in read 1 and not in read 0, so with N sparse the first read passes and the verdict
  // depends on the second.
  strided_sparse.strides = {{ls_tag("N"), 2}};
  Read padded_sparse = plain;
  padded_sparse.paddings = {{ls_tag("N"), 1, 0, {}}};
  Read slided_sparse_first = busy;
  slided_sparse_first.slides = {{ls_tag("C"), 3}};
  Read broadcast_axis = plain;
  // A broadcast axis carries no label, so it cannot be compared with the sparse names. The check
  // has to answer with an error naming the read and axis, not skip the axis.
  broadcast_axis.input.shape.inner.push_back({AxisTag::broadcast(), 1});
  // Holds two things the sparse rules would refuse if N were sparse: padding on N and an axis
  // without a label. It passes in the first row because the sparse set there is empty.
  Read padded_broadcast = padded_sparse;
  padded_broadcast.input.shape.inner.push_back({AxisTag::broadcast(), 1});
  Read dummy_stride = plain;
  // Here the input shape is fully labelled and just the stride entry lacks a label, which
  // separates this report from the one about input axes.
  dummy_stride.strides = {{AxisTag::dummy(), 2}};
  // Several rows break two rules, and the message tells which is tested first. With N and C
  // sparse, read 0 slides C and read 1 pads N; the slide is reported, so reads form the outer
  // loop. With N and Z sparse, the unknown name Z is reported before the padding of N.
  expect_verdicts({
      // Only the sparse rules look at labels: a padded read with an unlabelled axis passes.
      {"no sparse axes: the rules are skipped", tactic(second_read(padded_broadcast), op), "ok"},
      {"sparse axes clear of every entry", tactic(second_read(plain), op, sparse({"N"})), "ok"},
      {"unknown sparse name before the padding of a sparse axis",
       tactic(second_read(padded_sparse), op, sparse({"N", "Z"})),
       "Condition failed: `sparse_axis_labels.is_subset(&read_labels)`"},
      {"stride of read 1 after read 0 passed all three tests",
       tactic(second_read(strided_sparse), op, sparse({"N"})), "sparse axis should not be strided"},
      {"read 0's slide before read 1's padding",
       tactic(second_read(padded_sparse), op, sparse({"N", "C"})),
       "sparse axis should not be slided"},
      {"read 0's padding", tactic(second_read(plain), op, sparse({"H"})),
       "sparse axis should not be padded"},
      {"an unlabelled input axis is a report",
       tactic(second_read(broadcast_axis), op, sparse({"N"})),
       "read 1: input axis Broadcast has no label to compare with the sparse axes"},
      {"an unlabelled stride entry is a report",
       tactic(second_read(dummy_stride), op, sparse({"N"})),
       "read 1: the stride of axis Dummy has no label to compare with the sparse axes"},
  });
}

// [C=64, W=8] reads of the two types, reduced over C in RawInt32.
TensorKernel integer_einsum(ElementKind x, ElementKind y) {
  // The order of `x` and `y` is the order of the reads, so swapping the arguments swaps which
  // operand comes first. Int8 is given quantization data through its helper, while the other kinds
  // are used as bare types.
  TensorKernel kernel = einsum_kernel();
  kernel.reads[0].input.element_type = x == ElementKind::Int8 ? quantized_int8(-1, 1) : et(x);
  kernel.reads[1].input.element_type = y == ElementKind::Int8 ? quantized_int8(-1, 1) : et(y);
  kernel.ein_ops = reduce_over_c(ElementKind::RawInt32);
  // The starting kernel works in Float32, so the reduction type and both sides of the write move
  // to RawInt32 together. Leaving one behind would make the kernel disagree with itself before the
  // operand types are looked at.
  kernel.write.input.element_type = et(ElementKind::RawInt32);
  kernel.write.output.element_type = et(ElementKind::RawInt32);
  return kernel;
}

// The einsum output [W=8] as main stream and a sub-stream [W=n] reduced away before it is added.
TensorKernel einsum_with_substream(std::uint64_t substream) {
  TensorKernel kernel = einsum_kernel();
  // The extra read follows the einsum's two, and the program then sees the einsum output as %1 and
  // this read as %2. Reducing %2 over W to a scalar first lets its size differ from the main
  // stream's 8 without a shape mismatch in the addition.
  kernel.reads.push_back(bare_read(ls_shape({{"W", substream}})));
  kernel.vector_ops =
      program({1, 2}, {def(3, reduce(VeLocalReduceOp::LocalReduceAddF, labels({"W"}), t(2))),
                       def(4, binary(VeBinaryOp::AddF, t(1), t(3)))});
  return kernel;
}

TEST(TacticKernelVerify, EinsumByDpe) {
  const TacticKind op = TacticKind::EinsumByDpe;
  // Duplicating the read satisfies the rule of at least two inputs, so the row reaches the missing
  // einsum stage. Pushing back an element of the same vector is allowed; the standard requires
  // push_back to cope with reallocation.
  TensorKernel two_reads = plain_kernel();
  two_reads.reads.push_back(two_reads.reads[0]);
  // The type pair is accepted in either order, but two RawInt9 operands fail because neither can
  // serve as the input. The last two rows sit on both sides of the volume limit: the main stream
  // holds 8 elements, so a sub-stream of 8 passes and one of 9 does not.
  expect_verdicts({
      {"Float32 operands", tactic(einsum_kernel(), op), "ok"},
      {"Int8 input, RawInt9 filter",
       tactic(integer_einsum(ElementKind::Int8, ElementKind::RawInt9), op), "ok"},
      {"RawInt9 filter first", tactic(integer_einsum(ElementKind::RawInt9, ElementKind::Int8), op),
       "ok"},
      {"RawInt9 is no input type",
       tactic(integer_einsum(ElementKind::RawInt9, ElementKind::RawInt9), op),
       "unsupported input/filter element types for EinsumByDpe"},
      {"one input", tactic(plain_kernel(), op), "EinsumByDpe requires at least two inputs"},
      {"no einsum stage", tactic(two_reads, op), "EinsumByDpe should have ein_ops"},
      {"program with an equal sub-stream", tactic(einsum_with_substream(8), op), "ok"},
      {"program with a larger sub-stream", tactic(einsum_with_substream(9), op),
       "vector_ops mainstream input volume should be greater than or equal to substream input "
       "volume"},
  });
}

// One Float32 read of [W=4, C=8] and a program of `insts` over it (%1), written as `out`.
TensorKernel program_kernel(std::vector<Instruction> insts,
                            std::initializer_list<kernel_fixtures::AxisSpec> out,
                            std::vector<Read> more_reads = {}) {
  // The fixed read comes first and therefore stays %1; extra reads are numbered from %2 in the
  // order given. Instructions in the rows rely on this numbering.
  std::vector<Read> reads = {bare_read(ls_shape({{"W", 4}, {"C", 8}}))};
  for (Read& read : more_reads) reads.push_back(std::move(read));
  VectorOps ops = program({}, std::move(insts));
  // The input list is taken from the instructions once they are in place, so a row need not repeat
  // which tensors it uses. A later change of operands does not update it.
  ops.inputs = ops.input_tensors();
  // The same axes serve as write input and output, so the write adds no reordering or resizing of
  // its own.
  return kernel_of(std::move(reads), tactic_write(out, out), std::move(ops));
}

// `id` names the result for later instructions and `operand` defaults to the first read, so a
// chain passes the earlier id, as in reducing %3 into %4.
Instruction reduce_def(std::uint64_t id, const char* label, std::uint64_t operand = 1) {
  return def(id, reduce(VeLocalReduceOp::LocalReduceAddF, labels({label}), t(operand)));
}

// Main stream [W=64]; a sub-stream [W=n] reduced to a scalar and added to it.
TensorKernel volume_kernel(std::uint64_t substream) {
  // The reduction must precede the addition that uses its result %3. As the sub-stream is a scalar
  // by then, its size can be moved across the limit of 64 while the program's shapes still fit.
  // Both streams come from reads, with no einsum stage.
  VectorOps ops =
      program({1, 2}, {reduce_def(3, "W", 2), def(4, binary(VeBinaryOp::AddF, t(1), t(3)))});
  return kernel_of({bare_read(ls_shape({{"W", 64}})), bare_read(ls_shape({{"W", substream}}))},
                   tactic_write({{"W", 64}}, {{"W", 64}}), std::move(ops));
}

TEST(TacticKernelVerify, ReduceByVe) {
  const TacticKind op = TacticKind::ReduceByVe;
  // %1 + %2 with %2 a sub-stream [H=1]: neither axis set holds the other, so not elementwise.
  const TensorKernel foreign_substream =
      program_kernel({def(3, binary(VeBinaryOp::AddF, t(1), t(2))), reduce_def(4, "C", 3)},
                     {{"W", 4}}, {bare_read(ls_shape({{"H", 1}}))});
  // The kernel's own type check refuses the constant before the tactic's rules see it.
  TensorKernel constant_reduce = program_kernel(
      {def(2, binary(VeBinaryOp::MulF, t(1), t(1))), reduce_def(3, "C")}, {{"W", 4}});
  // insts[1] is the reduction; std::get throws if the order above changes. Its operand is replaced
  // after the input list was derived, and the multiplication still uses %1, so the list stays
  // right.
  std::get<expr::Reduce>(constant_reduce.vector_ops->insts[1].expr.value).operand = cf(1);
  // Two reductions of [W=4, C=8] over C agree in input and output shape; one over C and one over W
  // yield [W=4] and [C=8] and are refused. The foreign sub-stream row keeps a reduction so that it
  // fails on its binary and not for want of a reduction. Volumes 64 and 65 straddle the main
  // stream's 64.
  expect_verdicts({
      {"one reduction", tactic(program_kernel({reduce_def(2, "C")}, {{"W", 4}}), op), "ok"},
      {"two reductions of one type",
       tactic(program_kernel({reduce_def(2, "C"), reduce_def(3, "C")}, {{"W", 4}}), op), "ok"},
      {"reductions of different result shapes",
       tactic(program_kernel({reduce_def(2, "C"), reduce_def(3, "W")}, {{"C", 8}}), op),
       "all reduce instructions should have same input shape and output shape"},
      {"no program", tactic(plain_kernel(), op), "ReduceByVe should have vector_ops"},
      {"einsum stage", tactic(einsum_kernel(), op), "ReduceByVe should not have ein_ops"},
      {"no reduction",
       tactic(program_kernel({def(2, binary(VeBinaryOp::MulF, t(1), t(1)))}, {{"W", 4}, {"C", 8}}),
              op),
       "there should be at least one reduce instruction"},
      {"a binary that is no elementwise instruction", tactic(foreign_substream, op),
       "all non-reduce instructions should be elementwise instruction"},
      {"a constant reduced is a report", tactic(constant_reduce, op), "should be tensor"},
      {"sub-stream as large as the main stream", tactic(volume_kernel(64), op), "ok"},
      {"sub-stream larger than the main stream", tactic(volume_kernel(65), op),
       "vector_ops mainstream input volume should be greater than or equal to substream input "
       "volume"},
  });
}

TEST(TacticKernelVerify, Interleaving) {
  const TacticKind op = TacticKind::Interleaving;
  const std::vector<Read> second = {bare_read(ls_shape({{"W", 4}, {"C", 8}}))};
  // `auto` with a braced list deduces std::initializer_list, which needs the element type spelled
  // out. The list merely refers to its backing array, which lives as long as `wc`, so it can be
  // passed to several rows within this test.
  const auto wc = {kernel_fixtures::AxisSpec{"W", 4}, kernel_fixtures::AxisSpec{"C", 8}};
  auto sum = def(3, binary(VeBinaryOp::AddF, t(1), t(2)));
  // What counts is a binary with two different values as operands. %1*2 and %1*%1 therefore count
  // zero and the two-binary program counts two; all three miss "exactly one" and share a message.
  // The reduction row keeps one good binary, so it gets past the count.
  expect_verdicts({
      {"one binary of two values", tactic(program_kernel({sum}, wc, second), op), "ok"},
      {"two interleaving binaries",
       tactic(program_kernel({sum, def(4, binary(VeBinaryOp::MulF, t(3), t(1)))}, wc, second), op),
       "Interleaving TacticKernel: there should be exactly one binary instruction"},
      {"a value and a constant",
       tactic(program_kernel({def(2, binary(VeBinaryOp::MulF, t(1), cf(2)))}, wc), op),
       "Interleaving TacticKernel: there should be exactly one binary instruction"},
      {"a value with itself",
       tactic(program_kernel({def(2, binary(VeBinaryOp::MulF, t(1), t(1)))}, wc), op),
       "Interleaving TacticKernel: there should be exactly one binary instruction"},
      {"a reduction", tactic(program_kernel({sum, reduce_def(4, "C", 3)}, {{"W", 4}}, second), op),
       "Interleaving TacticKernel: there should be no reduce instruction"},
      {"no program", tactic(plain_kernel(), op), "Interleaving should have vector_ops"},
  });
}

TEST(TacticKernelVerify, ElementwiseAndTensorOperation) {
  // Input [W=4, H=1, C=8]; the write keeps the tags and takes the output's sizes.
  auto elementwise = [](std::uint64_t w) {
    // The input has a unit axis H that the write lacks and the output lists C before W. With w=4
    // both sides come to C=8, W=4 once unit axes are dropped and the rest sorted; with w=2 they
    // differ in W alone.
    return tactic(kernel_of({bare_read(ls_shape({{"W", 4}, {"H", 1}, {"C", 8}}))},
                            tactic_write({{"W", w}, {"C", 8}}, {{"C", 8}, {"W", w}})),
                  TacticKind::Elementwise);
  };
  const TacticKind op = TacticKind::TensorOperation;
  // The line break inside the shape message is part of the compared text, as are the two printed
  // axis lists.
  expect_verdicts({
      {"same non-trivial axes in another order", elementwise(4), "ok"},
      {"another size of W", elementwise(2),
       "Elementwise TacticKernel: input and output shapes should be same: "
       "self.input_tensors()[0].shape.iter().filter(|x| x.size >\n1).cloned().sorted()"
       ".collect::<Vec<_>>() ([C_1=8, W_1=4]) != self.output_tensor().shape.iter().filter(|x| "
       "x.size >\n1).cloned().sorted().collect::<Vec<_>>() ([C_1=8, W_1=2])"},
      {"no programs", tactic(plain_kernel(), op), "ok"},
      {"no programs, sparse axes", tactic(plain_kernel(), op, sparse({"W"})), "ok"},
      {"einsum stage", tactic(einsum_kernel(), op), "TensorOperation should not have ein_ops"},
      {"program",
       tactic(
           changed_kernel(plain_kernel(), [](TensorKernel& k) { k.vector_ops = square_program(); }),
           op),
       "TensorOperation should not have vector_ops"},
  });
}

TEST(TacticKernelVerify, SizedTagsKeepAxesAboveOneInOrder) {
  // The filter keeps sizes greater than 1, so N=0 goes as well as H=1. Two shapes can thus match
  // after filtering although one of them is empty. The axes left are not sorted; callers that
  // ignore order sort for themselves.
  const ir_common::TaggedShape shape = ls_shape({{"W", 4}, {"H", 1}, {"N", 0}, {"C", 8}, {"G", 2}});
  EXPECT_EQ(ir_common::without_unit_axes(shape), ls_shape({{"W", 4}, {"C", 8}, {"G", 2}}));
}

}  // namespace
}  // namespace npu::ir
