// The custom-operator kinds' rules and the 4-bit emulation shape check, as tables: operand counts
// before any lookup, each payload's type and shape rules in order, and the limits (a group size
// of 0, shapes without sizes, layout or last axis) refused with a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ir/verify/custom_operator_rules.h"
#include "ir/verify/rawint4_shapes.h"
#include "tests/ir/verify/verify_fixtures.h"

namespace npu::ir::verify_testing {
namespace {

namespace cop = model_compression_op;
namespace rop = model_rewriter_op;

// Feeds small tensor maps and operator payloads to the rule functions and compares the resulting
// text, which is empty on success. The first three tests call the rules directly, so the order of
// their own steps shows: a row often breaks several rules at once and expects the message of the
// earliest. The last test sends the same payload kinds through the general verification entry to
// show that they reach these rules. Operands are ids into the map, and an id left out of the map
// stands for a missing tensor.
TensorLike strided_of(std::vector<std::int64_t> sizes, std::vector<std::int64_t> strides,
                      ElementKind kind) {
  return shaped(ir_common::StridedShape::from_sizes_strides(sizes, strides).value(), kind);
}

// Index tensors are named inside the payload, not among the operator's inputs. A selection
// therefore takes one input, the data tensor, while a gather takes two, data and index. `group` is
// the value reported as index_group_size, and the remaining fields are the same in all rows.
ModelRewriterOp select_of(std::vector<std::uint64_t> indices, std::uint64_t axis,
                          std::uint64_t group) {
  return ModelRewriterOp{rop::SparseSelect{vts(std::move(indices)), axis, -1, group, 1, {}}};
}

TEST(CustomOperatorRules, ModelRewriter) {
  // Dimension 1 is the axis of 100 in tensor 1. Gathering with the 48 indices of tensor 2 replaces
  // it by 48, which gives the sizes of tensor 3.
  const ModelRewriterOp gather{rop::GatherI32{1, false}};
  // Tensor 5 holds 6 x 8 = 48 elements, as many as tensor 2, so its refusal comes from having two
  // axes and not from its volume. Tensor 6 differs from the right output only on the selected
  // axis, and tensor 8 differs from tensor 2 only in its element type. Id 9 is left out on purpose
  // for the missing-index row.
  const TensorLikeMap tensors = tensors_at({
      {1, plain({4, 100, 8})},
      {2, plain({48}, ElementKind::RawInt32)},
      {3, plain({4, 48, 8})},
      {4, plain({4, 100, 8}, ElementKind::Float16)},
      {5, plain({6, 8})},
      {6, plain({4, 50, 8})},
      {7, symbolic({ir_common::SymExpr::var("n")})},
      {8, plain({48}, ElementKind::RawInt64)},
  });
  struct Case {
    const char* what;
    std::vector<std::uint64_t> inputs;
    std::uint64_t output;
    ModelRewriterOp inner;
    std::string expected;
  };
  // Ids 91 to 94 are not in the map, so a lookup before the count check would report a missing
  // tensor instead. Dim -1 becomes 2^64 - 1 when read as unsigned, so a single upper bound refuses
  // negative values too. For the groups, 48 splits into 3 groups of 16, but 32 leaves a remainder
  // of 16. A group size of 0 has its own report because a remainder by 0 is undefined.
  const std::vector<Case> cases = {
      {"a gather of three inputs, before any lookup", {91, 92, 93}, 94, gather,
       "could not convert slice to array"},
      {"a gather", {1, 2}, 3, gather, ""},
      {"dim -1 read unsigned", {1, 2}, 3, ModelRewriterOp{rop::GatherI32{-1, false}},
       "dim should be in the range of [0, ndim), but got 18446744073709551615 and 3"},
      {"dim 3 of 3 axes", {1, 2}, 3, ModelRewriterOp{rop::GatherI32{3, false}},
       "dim should be in the range of [0, ndim), but got 3 and 3"},
      {"a gather changing the element type", {1, 2}, 4, gather,
       "tensor1(Float32) should have the same type with that of tensor4(Float16)"},
      {"a 64-bit index", {1, 8}, 3, gather, "the element type of index should be i32, but got raw_i64"},
      {"a selection of two inputs, before any lookup", {91, 92}, 3, select_of({2}, 1, 16),
       "could not convert slice to array"},
      {"48 indices in groups of 16", {1}, 3, select_of({2}, 1, 16), ""},
      {"48 indices in groups of 32", {1}, 3, select_of({2}, 1, 32),
       "the volume of index(2) should be divisible by index_group_size, but got 48 and 32"},
      {"a group size of 0", {1}, 3, select_of({2}, 1, 0),
       "index_group_size is 0, so the volume of index(2) (48) cannot be divided into groups"},
      {"axis 3 of 3 axes", {1}, 3, select_of({2}, 3, 16),
       "axis should be less than the number of dimensions of input, but got 3 and 3"},
      {"two index tensors", {1}, 3, select_of({2, 2}, 1, 16),
       "only one index should be provided, but got 2"},
      {"a two-axis index", {1}, 3, select_of({5}, 1, 2), "the shape of index should be 1D, but got [6, 8]"},
      {"an output of the input's axis size", {1}, 6, select_of({2}, 1, 16),
       "the shape of output should be [4, 48, 8], but got [4, 50, 8]"},
      {"a symbolic index has no element count", {1}, 3, select_of({7}, 1, 16),
       "tensor7 has a DynamicStridedShape shape, whose element count cannot be read"},
      {"a missing index tensor", {1}, 3, select_of({9}, 1, 16), "no tensor exists for 9"},
  };
  for (const Case& c : cases) {
    // The whole message is compared, so any change to its wording has to be made in the table as
    // well.
    EXPECT_EQ(outcome(verify_model_rewriter(tensors, vts(c.inputs), vt(c.output), c.inner)), c.expected)
        << c.what;
  }
  // A symbolic data tensor passes the axis and type steps and is refused at the output sizes.
  const TensorLikeMap symbolic_data = tensors_at(
      {{1, symbolic({ir_common::SymExpr::var("a"), ir_common::SymExpr::var("b")})},
       {2, plain({4}, ElementKind::RawInt32)},
       {3, symbolic({ir_common::SymExpr::var("a"), ir_common::SymExpr::var("b")})}});
  // Axis 1 is valid for two axes and 4 indices divide into 2 groups of 2, so nothing before the
  // output sizes can refuse this operator.
  EXPECT_EQ(outcome(verify_model_rewriter(symbolic_data, vts({1}), vt(3), select_of({2}, 1, 2))),
            "tensor1 has a DynamicStridedShape shape, whose sizes cannot be read");
}

TEST(CustomOperatorRules, ModelCompression) {
  // A quantized type differs from the plain element kind it is built on. FpToFxp accepts this one
  // as an i32 output, while the cast out refuses it and takes RawInt32.
  const ElementType i32_quantized = quantized(ElementKind::Int32, {{-1.0, 1.0}});
  // Most tensors share the sizes [2, 3, 4], so a row about element types cannot fail on its shape.
  // Tensors 2, 3 and 13 vary the sizes instead. Tensor 12 has the usual sizes with strides 24, 8,
  // 1, where contiguous data would have 12, 4, 1, so it has gaps between rows.
  const TensorLikeMap tensors = tensors_at({
      {1, plain({2, 3, 4}, ElementKind::RawInt8)},
      {2, plain({2, 3, 8})},
      {3, plain({2, 3, 9})},
      {4, plain({2, 3, 4})},
      {5, plain({2, 3, 4}, ElementKind::Float64)},
      {6, plain({2, 3, 4}, ElementKind::Bfloat16)},
      {7, typed(plain({2, 3, 4}), i32_quantized)},
      {8, plain({2, 3, 4}, ElementKind::RawInt32)},
      {9, plain({2, 3, 4}, ElementKind::RawInt4)},
      {10, plain({2, 3, 4}, ElementKind::RawInt8)},
      {11, plain({2, 3, 4}, ElementKind::Float8e5m2)},
      {12, strided_of({2, 3, 4}, {24, 8, 1}, ElementKind::RawInt8)},
      {13, plain({2, 5, 8})},
  });
  // The target type of a cast in is part of the payload, apart from the output tensor's own
  // element type. That is why a cast to RawInt4 can have a Float32 output.
  const auto cast_in = [](ElementKind kind) {
    return ModelCompressionOp{cop::TypeEmulationCastIn{ElementType(kind), std::nullopt}};
  };
  const ModelCompressionOp cast_out{cop::TypeEmulationCastOut{"s"}};
  const ModelCompressionOp fxp{cop::FpToFxp{}};
  const ModelCompressionOp fp8{cop::Fp32ToFp8e4{}};
  struct Case {
    const char* what;
    std::vector<std::uint64_t> inputs;
    std::uint64_t output;
    ModelCompressionOp inner;
    std::string expected;
  };
  // Where a row breaks more than one rule, the message shows which comes first. The Float64 input
  // is paired with an unsupported cast type and a Bfloat16 output, yet the input type is reported.
  // For RawInt4 the input type decides the sizes: RawInt8 doubles the last axis, 4 to 8, whereas
  // RawInt4 keeps it at 4. Float32 is refused there even though its output has the doubled size.
  const std::vector<Case> cases = {
      {"two inputs, before any lookup", {91, 92}, 93, fxp, "could not convert slice to array"},
      {"no input", {}, 93, cast_in(ElementKind::RawInt4), "could not convert slice to array"},
      {"RawInt8 into RawInt4 doubling the last axis", {1}, 2, cast_in(ElementKind::RawInt4), ""},
      {"RawInt8 into RawInt4, last axis 9", {1}, 3, cast_in(ElementKind::RawInt4),
       "the last dimension of output shape([2, 3, 9]) should be twice of the last dimension of "
       "input shape([2, 3, 4]) for type_emulation_in with cast_type RawInt4"},
      {"RawInt8 into RawInt4, another middle axis", {1}, 13, cast_in(ElementKind::RawInt4),
       "the input shape([2, 3, 4]) and output shape([2, 5, 8]) should be the same for "
       "type_emulation_in with cast_type RawInt4"},
      {"RawInt4 into RawInt4 keeps the sizes", {9}, 4, cast_in(ElementKind::RawInt4), ""},
      {"Float32 into RawInt4", {4}, 2, cast_in(ElementKind::RawInt4),
       "f32 is not supported for type_emulation_in with cast_type RawInt4"},
      {"a non-contiguous RawInt8 input", {12}, 2, cast_in(ElementKind::RawInt4),
       "the input and output tensor should be standard layout"},
      {"cast type Float16", {4}, 4, cast_in(ElementKind::Float16),
       "f16 is not supported for type_emulation_in"},
      {"cast type Bfloat16 keeps the sizes", {10}, 4, cast_in(ElementKind::Bfloat16), ""},
      {"cast type Float8e4m3 with other sizes", {10}, 2, cast_in(ElementKind::Float8e4m3),
       "tensor10([2, 3, 4]) should have a same dimension with that of tensor2([2, 3, 8])"},
      {"a Float64 input, whatever the cast type", {5}, 6, cast_in(ElementKind::Float16),
       "the input element type(f64) for type_emulation_in should not be float64"},
      {"a Bfloat16 output", {4}, 6, cast_in(ElementKind::Bfloat16),
       "the output element type(bf16) for type_emulation_in should be float64 or float32"},
      {"cast out of Float64 into RawInt32", {5}, 8, cast_out, ""},
      {"cast out into Bfloat16", {5}, 6, cast_out,
       "the output element type(bf16) for type_emulation_out should be f32 or i32"},
      {"cast out into a quantised Int32", {4}, 7, cast_out,
       "the output element type(" + i32_quantized.to_string() +
           ") for type_emulation_out should be f32 or i32"},
      {"cast out of RawInt8", {10}, 4, cast_out,
       "the input element type(raw_i8) for type_emulation_out should be float64 or float32"},
      {"cast out changing the sizes", {4}, 2, cast_out,
       "tensor4([2, 3, 4]) should have a same dimension with that of tensor2([2, 3, 8])"},
      {"FpToFxp into a quantised Int32", {4}, 7, fxp, ""},
      {"FpToFxp into Float32", {4}, 4, fxp, "output tensor should be i32"},
      {"FpToFxp from Float64", {5}, 8, fxp, "the input element type(f64) for fp_to_fxp should be float32"},
      {"Fp32ToFp8e4 into RawInt8", {4}, 10, fp8, ""},
      {"Fp32ToFp8e4 into Float8e5m2", {4}, 11, fp8,
       "the output element type(f8_e5) for fp32_to_fp8e4 should be raw_int8 or float8e4m3"},
      {"Fp32ToFp8e4 from Bfloat16", {6}, 10, fp8,
       "the input element type(bf16) for fp32_to_fp8e4 should be float32"},
      {"a missing output", {4}, 99, fp8, "no tensor exists for 99"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(verify_model_compression(tensors, vts(c.inputs), vt(c.output), c.inner)),
              c.expected)
        << c.what;
  }
}

TEST(CustomOperatorRules, RawInt4EmulationShapes) {
  // The check takes two shapes and no element types, so only the shape of each built tensor is
  // kept.
  const auto sizes = [](std::vector<std::uint64_t> s) { return plain(std::move(s)).shape; };
  // Contiguous strides for [2, 4] would be 4, 1. With 1, 2 the first axis runs fastest, so the
  // data has no gaps but is not in standard layout.
  const TensorShape transposed = strided_of({2, 4}, {1, 2}, ElementKind::RawInt8).shape;
  struct Case {
    const char* what;
    TensorShape input;
    TensorShape output;
    std::string expected;
  };
  // The last axis is compared before the others: [2, 3, 4] to [2, 5, 9] breaks both rules and
  // reports the 9. From [3, 4] to [1, 3, 8] the last axis does double, so the extra leading axis
  // is what gets reported. The transposed output is [2, 4] for an input of [2, 2], correctly
  // doubled, which leaves its layout as the sole reason for refusal. An input without axes needs
  // its own report because there is no last size to read.
  const std::vector<Case> cases = {
      {"doubled last axis", sizes({2, 3, 4}), sizes({2, 3, 8}), ""},
      {"one axis", sizes({4}), sizes({8}), ""},
      {"last axis 9", sizes({2, 3, 4}), sizes({2, 3, 9}),
       "the last dimension of output shape([2, 3, 9]) should be twice of the last dimension of "
       "input shape([2, 3, 4]) for type_emulation_in with cast_type RawInt4"},
      {"a middle axis differs", sizes({2, 3, 4}), sizes({2, 5, 8}),
       "the input shape([2, 3, 4]) and output shape([2, 5, 8]) should be the same for "
       "type_emulation_in with cast_type RawInt4"},
      {"another axis count", sizes({3, 4}), sizes({1, 3, 8}),
       "the input shape([3, 4]) and output shape([1, 3, 8]) should be the same for "
       "type_emulation_in with cast_type RawInt4"},
      {"both differ: the last axis is reported", sizes({2, 3, 4}), sizes({2, 5, 9}),
       "the last dimension of output shape([2, 5, 9]) should be twice of the last dimension of "
       "input shape([2, 3, 4]) for type_emulation_in with cast_type RawInt4"},
      {"a transposed output", sizes({2, 2}), transposed,
       "the input and output tensor should be standard layout"},
      {"an input without axes", sizes({}), sizes({2}),
       "the input shape([]) has no last dimension for type_emulation_in with cast_type RawInt4"},
      {"an undetermined output", sizes({2}), undetermined(1).shape,
       "the output shape([?] (dynamic)) cannot be told standard layout or not for "
       "type_emulation_in with cast_type RawInt4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(verify_rawint4_emulation_shapes(c.input, c.output)), c.expected) << c.what;
  }
}

TEST(CustomOperatorRules, ThroughTheDispatch) {
  // Tensor 2 has the doubled last axis, 16 for 8, and tensor 3 repeats the input's sizes, so the
  // two casts below differ in nothing but the output they name.
  const TensorLikeMap tensors =
      tensors_at({{1, plain({2, 8}, ElementKind::RawInt8)}, {2, plain({2, 16})}, {3, plain({2, 8})}});
  const auto cast = [](std::uint64_t out) {
    return kind::ModelCompression{
        vts({1}), vt(out),
        ModelCompressionOp{cop::TypeEmulationCastIn{ElementType(ElementKind::RawInt4), "w"}}};
  };
  EXPECT_EQ(verify_text(tensors, cast(2)), "");
  EXPECT_EQ(verify_text(tensors, cast(3)),
            "the last dimension of output shape([2, 8]) should be twice of the last dimension of "
            "input shape([2, 8]) for type_emulation_in with cast_type RawInt4");
  // Ids 1 to 3 all exist here, so the refusal comes from the number of inputs and not from a
  // failed lookup.
  EXPECT_EQ(verify_text(tensors, kind::ModelRewriter{vts({1, 2, 3}), vt(2),
                                                     ModelRewriterOp{rop::GatherI32{0, false}}}),
            "could not convert slice to array");
}

}  // namespace
}  // namespace npu::ir::verify_testing
