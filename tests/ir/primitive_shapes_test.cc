// Output sizes of primitive operators, the calls they refuse, and the widened element types of
// Mul and Sub.
#include <gtest/gtest.h>

#include <functional>

#include "ir/ops/primitive_op.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"

namespace npu::ir::testing {
namespace {

namespace prim = primitive_op;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::UnlabeledShape;
using Sizes = std::vector<std::uint64_t>;

constexpr std::uint64_t kMaxSize = UINT64_MAX;

// The output sizes, or the error's message prefixed by "error: ".
std::string infer_sizes(const PrimitiveOp& op, const std::vector<Sizes>& inputs) {
  // This vector owns the shapes and refs only points into it. The references may be taken only
  // after the last push_back, because growth moves the elements and would leave earlier references
  // dangling.
  std::vector<UnlabeledShape> shapes;
  for (const Sizes& sizes : inputs) shapes.push_back(UnlabeledShape{sizes});
  std::vector<std::reference_wrapper<const UnlabeledShape>> refs(shapes.begin(), shapes.end());
  auto result = op.infer_output_shape(refs);
  // Errors are returned as text so that sizes and refusals fit the same expected column; a shape's
  // text starts with a bracket and cannot be mistaken for one.
  if (result.is_error()) return "error: " + result.error().message();
  return ir_common::to_string(*result);
}

// One call and its outcome, shared by the accepted and the refused tables. The order of inputs
// matters: for Gather the first is the data and the second the indices.
struct SizesCase {
  PrimitiveOp op;
  std::vector<Sizes> inputs;
  std::string expected;
};

// Reduce drops axes from a shape that is already shortened: {1, 1} on [2, 3, 4] leaves [2, 4] and
// then [2], while {2, 2} fails because axis 2 is gone after the first removal. Reshape divides the
// element count by the positive sizes only: {-1, 0, 6} over 24 elements gives 24 / 6 = 4 and keeps
// the 0, and with two -1 entries each becomes the full 24. An input without sizes counts as one
// element, so {-1} gives [1].
TEST(PrimitiveShapes, OutputSizes) {
  // Slice counts negative bounds from the end and clamps: on 10 elements, start -3 is 7 and leaves
  // 3, -20 becomes 0, and a start past the end gives 0. Stride rounds up and ignores the sign:
  // step 3 visits 0, 3, 6 and 9, so 4. INT64_MIN has magnitude 2^63, which a signed 64-bit value
  // cannot hold; 2^64 - 1 elements then give 2. Slide yields 10 - 4 + 1 = 7 frames and inserts the
  // window size right after the axis; a window of 11 over 10 elements gives 0 frames.
  const std::vector<SizesCase> cases = {
      // Elementwise: only the first input counts, no broadcasting.
      {prim::Add{}, {{2, 3}, {3}}, "[2, 3]"},
      {prim::Where{}, {{}}, "[]"},
      {prim::GatherElements{0}, {{4, 5}, {4, 2}}, "[4, 2]"},
      {prim::Concat{1}, {{2, 3}, {2, 4}, {2, 1}}, "[2, 8]"},
      {prim::Concat{0}, {{5}}, "[5]"},
      {prim::Gather{1, std::nullopt}, {{5, 6, 7}, {2, 3}}, "[5, 2, 3, 7]"},
      {prim::Gather{0, std::nullopt}, {{5}, {}}, "[]"},
      // At or past the data's length: all of the data, then the indices.
      {prim::Gather{2, std::nullopt}, {{5, 6}, {3}}, "[5, 6, 3]"},
      {prim::Gather{kMaxSize, std::nullopt}, {{5, 6}, {3}}, "[5, 6, 3]"},
      {prim::Pad{0, 1, 2, {}}, {{4, 4}}, "[7, 4]"},
      {prim::Permute{{2, 0, 1}}, {{5, 6, 7}}, "[7, 5, 6]"},
      {prim::Permute{{0, 0}}, {{5, 6}}, "[5, 5]"},
      {prim::Reduce{{2, 0}, ReduceOpKind::Add}, {{2, 3, 4}}, "[3]"},
      {prim::Reduce{{1, 1}, ReduceOpKind::Add}, {{2, 3, 4}}, "[2]"},
      {prim::Reduce{{}, ReduceOpKind::Max}, {{2, 3, 4}}, "[2, 3, 4]"},
      {prim::Reduce{{2, 2}, ReduceOpKind::Add}, {{2, 3, 4}}, "error: axis out of range"},
      {prim::Reduce{{3}, ReduceOpKind::Add}, {{2, 3, 4}}, "error: axis out of range"},
      {prim::Reshape{{4, -1}}, {{2, 3, 4}}, "[4, 6]"},
      {prim::Reshape{{-1, 0, 6}}, {{2, 3, 4}}, "[4, 0, 6]"},
      {prim::Reshape{{-1, -1}}, {{2, 3, 4}}, "[24, 24]"},
      {prim::Reshape{{-1}}, {{}}, "[1]"},
      {prim::Reshape{{3, 8}}, {{2, 3, 4}}, "[3, 8]"},
      {prim::Slice{0, 2, 5}, {{10}}, "[3]"},
      {prim::Slice{0, -3, std::nullopt}, {{10}}, "[3]"},
      {prim::Slice{0, 8, 2}, {{10}}, "[0]"},
      {prim::Slice{0, -20, 20}, {{10}}, "[10]"},
      {prim::Slice{0, std::nullopt, -1}, {{10}}, "[9]"},
      {prim::Slice{1, INT64_MIN, INT64_MAX}, {{3, 0}}, "[3, 0]"},
      {prim::Slide{1, 4}, {{2, 10, 3}}, "[2, 7, 4, 3]"},
      {prim::Slide{0, 11}, {{10}}, "[0, 11]"},
      {prim::Stride{0, 3}, {{10}}, "[4]"},
      {prim::Stride{0, -3}, {{10}}, "[4]"},
      {prim::Stride{0, 2}, {{0}}, "[0]"},
      {prim::Stride{0, INT64_MIN}, {{kMaxSize}}, "[2]"},
      {prim::Stride{0, 1}, {{kMaxSize}}, "[18446744073709551615]"},
      {prim::Tile{0, 5}, {{3, 4}}, "[5, 3, 4]"},
      {prim::Tile{2, 5}, {{3, 4}}, "[3, 4, 5]"},
  };
  for (const SizesCase& c : cases) {
    EXPECT_EQ(infer_sizes(c.op, c.inputs), c.expected) << c.op.name();
  }
}

// Calls that break a rule's preconditions are refused, never answered with a wrapped or misread
// size.
TEST(PrimitiveShapes, RefusedCalls) {
  // Several rows sit one step past an accepted call. Slide's window may reach the axis size plus
  // one, so 12 is the first refused over 10 elements. Tile's position may equal the number of
  // sizes, which appends, so 3 is refused for two sizes. Window 0 over 2^64 - 1 elements would
  // give 2^64 frames, and padding 2^64 - 2 by 1 and 1 also reaches 2^64. Reshape guards both
  // products: the input's element count, and the requested sizes even when the input has a single
  // element.
  const std::vector<SizesCase> cases = {
      {prim::Neg{}, {}, "error: primitive Neg needs 1 inputs, got 0"},
      {prim::GatherElements{0}, {{4}}, "error: primitive GatherElements needs 2 inputs, got 1"},
      {prim::Gather{0, std::nullopt}, {{4}}, "error: primitive Gather needs 2 inputs, got 1"},
      {prim::Concat{2}, {{2, 3}}, "error: primitive Concat axis 2 is not a position of input 0 with 2 sizes"},
      {prim::Concat{1}, {{2, 3}, {2}}, "error: primitive Concat axis 1 is not a position of input 1 with 1 sizes"},
      {prim::Concat{0}, {{kMaxSize}, {1}}, "error: primitive Concat size overflows 64 bits"},
      // 8-bit axis positions never alias: 256 is out of range, not axis 0.
      {prim::Pad{256, 1, 1, {}}, {{2, 3}}, "error: primitive Pad axis 256 is not a position of input 0 with 2 sizes"},
      {prim::Pad{0, kMaxSize, 1, {}}, {{0}}, "error: primitive Pad size overflows 64 bits"},
      {prim::Pad{0, 1, 1, {}}, {{kMaxSize - 1}}, "error: primitive Pad size overflows 64 bits"},
      {prim::Slice{1, 0, 1}, {{4}}, "error: primitive Slice axis 1 is not a position of input 0 with 1 sizes"},
      {prim::Slice{0, 0, 1}, {{kMaxSize}}, "error: primitive Slice axis size 18446744073709551615 is beyond the signed 64-bit range"},
      {prim::Slide{1, 1}, {{4}}, "error: primitive Slide axis 1 is not a position of input 0 with 1 sizes"},
      {prim::Slide{0, 12}, {{10}}, "error: primitive Slide window 12 is longer than its axis of 10 elements plus one"},
      {prim::Slide{0, 0}, {{kMaxSize}}, "error: primitive Slide size overflows 64 bits"},
      {prim::Stride{0, 0}, {{10}}, "error: primitive Stride has step 0"},
      {prim::Stride{257, 2}, {{10}}, "error: primitive Stride axis 257 is not a position of input 0 with 1 sizes"},
      {prim::Tile{3, 5}, {{3, 4}}, "error: primitive Tile position 3 is past the 2 sizes of its input"},
      {prim::Permute{{1, 0}}, {{5, 6, 7}}, "error: primitive Permute has 2 entries for an input of 3 sizes"},
      {prim::Permute{{0, 3, 1}}, {{5, 6, 7}}, "error: primitive Permute entry 3 is not a position of an input of 3 sizes"},
      {prim::Reshape{{-1, 5}}, {{2, 3, 4}}, "error: primitive Reshape cannot derive a -1 size: 24 elements are not a multiple of 5"},
      {prim::Reshape{{-1}}, {{1ULL << 32, 1ULL << 32}}, "error: primitive Reshape size overflows 64 bits"},
      {prim::Reshape{{1LL << 32, 1LL << 32, -1}}, {{1}}, "error: primitive Reshape size overflows 64 bits"},
      {prim::Reduce{{0}, ReduceOpKind::Add}, {}, "error: primitive Reduce needs 1 inputs, got 0"},
  };
  for (const SizesCase& c : cases) {
    EXPECT_EQ(infer_sizes(c.op, c.inputs), c.expected) << c.op.name();
  }
}

// Mul widens a matching pair of narrow types to Float32 or RawInt32. Sub goes up by one step,
// RawInt4 to RawInt5 and RawInt8 to RawInt9: a difference of two 4-bit values lies within -15 to
// 15, which needs 5 signed bits.
TEST(PrimitiveShapes, WidenedElementTypes) {
  using K = ElementKind;
  struct Case {
    PrimitiveOp op;
    std::vector<K> inputs;
    // Empty when the operator has no widened type for these inputs, which is an ordinary answer
    // and not an error.
    std::optional<K> expected;
  };
  // The first two inputs decide and must match: a third input of Float32 leaves the RawInt9 result
  // unchanged, while Bfloat16 with Float32 gives nothing. Fewer than two inputs also give nothing.
  const std::vector<Case> cases = {
      {prim::Mul{}, {K::Bfloat16, K::Bfloat16}, K::Float32},
      {prim::Mul{}, {K::Float8e4m3, K::Float8e4m3}, K::Float32},
      {prim::Mul{}, {K::Float8e5m2, K::Float8e5m2}, K::Float32},
      {prim::Mul{}, {K::RawInt4, K::RawInt4}, K::RawInt32},
      {prim::Mul{}, {K::RawInt5, K::RawInt5}, K::RawInt32},
      {prim::Mul{}, {K::RawInt8, K::RawInt8}, K::RawInt32},
      {prim::Mul{}, {K::RawInt9, K::RawInt9, K::Float32}, K::RawInt32},
      {prim::Sub{}, {K::RawInt4, K::RawInt4}, K::RawInt5},
      {prim::Sub{}, {K::RawInt8, K::RawInt8}, K::RawInt9},
      {prim::Mul{}, {K::Bfloat16, K::Float32}, std::nullopt},
      {prim::Mul{}, {K::Float32, K::Float32}, std::nullopt},
      {prim::Mul{}, {K::Int8, K::Int8}, std::nullopt},
      {prim::Sub{}, {K::RawInt5, K::RawInt5}, std::nullopt},
      {prim::Sub{}, {K::Bfloat16, K::Bfloat16}, std::nullopt},
      {prim::Add{}, {K::RawInt4, K::RawInt4}, std::nullopt},
      {prim::Mul{}, {K::Bfloat16}, std::nullopt},
      {prim::Sub{}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<ElementType> types;
    for (K kind : c.inputs) types.emplace_back(kind);
    // Taken after types is filled, for the same reason as in infer_sizes: a later emplace_back
    // could move the elements.
    std::vector<std::reference_wrapper<const ElementType>> refs(types.begin(), types.end());
    const std::optional<ElementType> result = c.op.binary_output_element_type(refs);
    // Stops the test on a mismatch, so that below a present result implies a present expected
    // value and dereferencing it is valid. The input count tells apart rows that share an operator
    // name.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.op.name() << " " << c.inputs.size();
    if (result) {
      EXPECT_EQ(result->kind(), *c.expected) << c.op.name();
    }
  }
}

}  // namespace
}  // namespace npu::ir::testing
