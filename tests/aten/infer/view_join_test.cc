// The output-shape rules of the creation, view, layout, slicing, joining, splitting and indexing
// variants: the cases that tell each rule from a near miss, and every input a rule refuses as an
// error report.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "aten/aten.h"
#include "tests/aten/infer/infer_fixtures.h"

namespace npu::aten::testing {
namespace {

using ir_common::TensorIndex;

// Their distance is 2^64 - 1, beyond any signed 64-bit value, so a rule that subtracts in that
// type gives a wrong length.
constexpr std::int64_t kMinI64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxI64 = std::numeric_limits<std::int64_t>::max();
// Expected where a negative attribute would have to become an unsigned size or step, as the -1 in
// Full size [2, -1].
const std::string kNarrowingText = "out of range integral type conversion attempted";

Scalar int_scalar(std::int64_t v) { return Scalar::of_int(v); }

op::ArangeStartStep arange(std::int64_t start, std::int64_t end, std::int64_t step) {
  return {int_scalar(start), int_scalar(end), int_scalar(step), {}};
}

op::SliceTensor slice_of(std::optional<std::int64_t> start, std::optional<std::int64_t> end,
                         std::int64_t step = 1) {
  return {0, start, end, step};
}

// IndexTensor over one input: entry k names the k-th attribute tensor (index 1 + k).
op::IndexTensor index_with(std::vector<std::optional<std::uint32_t>> entries) {
  std::vector<std::optional<TensorIndex>> indices;
  for (const auto& entry : entries) {
    // Index 0 belongs to the one input, so attribute tensors start at 1: entry 4 becomes
    // TensorIndex 5, the number quoted in the error text below.
    indices.push_back(entry ? std::optional(TensorIndex{1 + *entry}) : std::nullopt);
  }
  return {std::move(indices)};
}

// The length is the distance over the step, rounded up: 0 to 10 by 3 visits 0, 3, 6, 9 and gives
// 4. Smallest to largest by the largest is (2^64 - 1) / (2^63 - 1), just above 2, so 3. Equal
// bounds give 0 for either step sign.
TEST(AtenInferCreation, ArangeLengthAndBounds) {
  // A case holds the operator, input sizes, expected output sizes, expected error text (empty for
  // success) and optionally the attribute tensors' sizes. A float 0.0 is refused although whole;
  // of several bad scalars the first in start, end, step order is named.
  check_infer_cases({
      {op::Arange{int_scalar(5), {}}, {}, {{5}}, ""},
      // The inputs are not examined.
      {op::Arange{int_scalar(5), {}}, {{2}, {3}}, {{5}}, ""},
      {arange(0, 10, 3), {}, {{4}}, ""},
      {op::ArangeStart{int_scalar(2), int_scalar(2), {}}, {}, {{0}}, ""},
      {op::ArangeStart{int_scalar(-5), int_scalar(5), {}}, {}, {{10}}, ""},
      {arange(10, 0, -3), {}, {{4}}, ""},
      {arange(10, 10, -1), {}, {{0}}, ""},
      {arange(kMinI64, kMaxI64, kMaxI64), {}, {{3}}, ""},
      {arange(kMaxI64, kMinI64, kMinI64), {}, {{2}}, ""},
      {arange(5, 0, 1), {}, {}, "arange bounds inconsistent with step sign: start 5, end 0, step 1"},
      {arange(0, 5, -1), {}, {}, "arange bounds inconsistent with step sign: start 0, end 5, step -1"},
      {arange(0, 5, 0), {}, {}, "arange step should not be 0"},
      {op::ArangeStart{Scalar::of_float(0.0), Scalar::of_float(4.0), {}}, {}, {},
       "start should be an integer"},
      {op::ArangeStartStep{int_scalar(0), Scalar::of_bool(true), Scalar::of_float(1.0), {}}, {}, {},
       "end should be an integer"},
      {op::ArangeStartStep{int_scalar(0), int_scalar(4), Scalar::of_float(1.0), {}}, {}, {},
       "step should be an integer"},
  });
}

TEST(AtenInferCreation, SizesFromAttributeAndScalars) {
  // The refused case quotes this value's debug form, so a changed field here needs a changed text
  // there.
  const op::Full full{{2, 3}, int_scalar(0), {}};
  // {{}} expects one output of rank 0. As an input it still counts as a tensor, so ScalarTensor
  // refuses it.
  check_infer_cases({
      {full, {}, {{2, 3}}, ""},
      {op::Full{{}, int_scalar(0), {}}, {}, {{}}, ""},
      {op::Randn{{4}, {}}, {}, {{4}}, ""},
      {op::Full{{2, -1}, int_scalar(0), {}}, {}, {}, kNarrowingText},
      {full, {{2, 3}}, {},
       "Input tensors of `Full { size: [2, 3], fill_value: Int(0), options: TensorOptions { "
       "kind: Float, device: Cpu } }` must be empty"},
      {op::ScalarTensor{int_scalar(1), {}}, {}, {{}}, ""},
      {op::ScalarTensor{int_scalar(1), {}}, {{}}, {}, "Input tensors of `Aten::ScalarTensor` must be empty"},
  });
}

// Expand lines sizes up from the right: in [2, -1, 4] over {3, 1} the -1 keeps the 3, while in
// [-1, 3, 1] it falls on a new leading axis with nothing to keep. Permute fills output entry k
// from dims[k] at the input's rank, so one entry over three axes leaves two zeros.
TEST(AtenInferViews, ExpandViewAndPermute) {
  // View divides the element count to find its -1: 24 elements with [6, -1] give 4. A 0 among the
  // other sizes leaves the -1 undetermined. Element counts are checked for overflow too: 2^32
  // times 2^32 is 2^64, one beyond the unsigned 64-bit maximum.
  check_infer_cases({
      {op::Expand{{2, -1, 4}, false}, {{3, 1}}, {{2, 3, 4}}, ""},
      {op::ExpandCopy{{-1, 3, 1}, false}, {{3, 1}}, {}, kNarrowingText},
      {op::Expand{{4}, false}, {{3}}, {{4}}, ""},
      {op::Expand{{3, -2}, false}, {{3, 1}}, {}, kNarrowingText},
      {op::Expand{{3}, false}, {{2, 3}}, {},
       "Expand size [3] has 1 entries, fewer than the input's 2 dimensions"},
      {op::View{{6, -1}}, {{2, 3, 4}}, {{6, 4}}, ""},
      {op::ViewCopy{{-1}}, {{2, 3, 4}}, {{24}}, ""},
      {op::View{{}}, {{1}}, {{}}, ""},
      {op::View{{0, -1}}, {{0, 5}}, {}, "View size [0, -1] leaves nothing to infer its -1 from: "
                                        "the other sizes multiply to 0"},
      {op::View{{-1, -1}}, {{2, 3, 4}}, {}, "View size should have at most one value of -1"},
      {op::View{{5, 5}}, {{2, 3, 4}}, {},
       "View size should have the same number of elements as the input tensor: input_size (24) "
       "!= size.iter().copied().product::<i64>() as usize (25)"},
      // The product is compared as an unsigned number; the negative entries then fail as sizes.
      {op::View{{-2, -3}}, {{6}}, {}, kNarrowingText},
      {op::View{{5, -1}}, {{2, 3, 4}}, {},
       "View size [5, -1] cannot hold the 24 elements of the input: they are not a multiple of 5"},
      {op::View{{kMaxI64, 2}}, {{2}}, {}, "View size [9223372036854775807, 2] has a product beyond 64 bits"},
      {op::View{{-1}}, {{std::uint64_t{1} << 32, std::uint64_t{1} << 32}}, {},
       "input sizes [4294967296, 4294967296] have an element count beyond 64 bits"},
      {op::Permute{{2, 0, 1}}, {{2, 3, 4}}, {{4, 2, 3}}, ""},
      {op::PermuteCopy{{1}}, {{2, 3, 4}}, {{3, 0, 0}}, ""},
      {op::Permute{{1, 1}}, {{2, 3}}, {{3, 3}}, ""},
      {op::Permute{{-1, 0, 1}}, {{2, 3, 4}}, {},
       "Permute dims [-1, 0, 1] at position 0: axis -1 is not an axis of a 3-dimensional input"},
      {op::Permute{{0, 1, 0}}, {{2, 3}}, {},
       "Permute dims [0, 1, 0] has 3 entries, more than the input's 2 dimensions"},
  });
}

// Squeezing an axis whose size is not 1 changes nothing. Unsqueeze counts positions in the output,
// so a rank 2 input takes -3 to 2, and -1 appends.
TEST(AtenInferViews, SqueezeUnsqueezeTransposeAndSelect) {
  // Errors quote the axis as given, -4 rather than its wrapped value, and the first bad one of
  // two. SelectCopyInt drops the axis without comparing its index, here 99, to the size.
  check_infer_cases({
      {op::SqueezeDim{1}, {{2, 1, 3}}, {{2, 3}}, ""},
      {op::SqueezeCopyDim{-2}, {{2, 1, 3}}, {{2, 3}}, ""},
      {op::SqueezeDim{0}, {{2, 1, 3}}, {{2, 1, 3}}, ""},
      {op::SqueezeDim{3}, {{2, 1, 3}}, {}, "index 3 is out of range 3"},
      {op::SqueezeDim{0}, {{}}, {}, "index 0 is out of range 0"},
      {op::Unsqueeze{2}, {{2, 3}}, {{2, 3, 1}}, ""},
      {op::UnsqueezeCopy{-1}, {{2, 3}}, {{2, 3, 1}}, ""},
      {op::Unsqueeze{-3}, {{2, 3}}, {{1, 2, 3}}, ""},
      {op::Unsqueeze{0}, {{}}, {{1}}, ""},
      {op::Unsqueeze{3}, {{2, 3}}, {}, "index 3 is out of range 3"},
      {op::TCopy{}, {{5}}, {{5}}, ""},
      {op::TCopy{}, {{2, 3}}, {{3, 2}}, ""},
      {op::TCopy{}, {{}}, {}, "TCopy input should have 1 or 2 dimensions"},
      {op::TCopy{}, {{2, 3, 4}}, {}, "TCopy input should have 1 or 2 dimensions"},
      {op::TransposeCopyInt{0, -1}, {{2, 3, 4}}, {{4, 3, 2}}, ""},
      {op::TransposeCopyInt{1, -2}, {{2, 3, 4}}, {{2, 3, 4}}, ""},
      {op::TransposeCopyInt{3, 7}, {{2, 3, 4}}, {}, "index 3 is out of range 3"},
      {op::TransposeCopyInt{0, -4}, {{2, 3, 4}}, {}, "index -4 is out of range 3"},
      {op::SelectCopyInt{1, 99}, {{4, 5, 6}}, {{4, 6}}, ""},
      {op::SelectCopyInt{-3, 0}, {{4, 5, 6}}, {{5, 6}}, ""},
      {op::SelectCopyInt{3, 0}, {{4, 5, 6}}, {}, "index 3 is out of range 3"},
  });
}

// Bounds wrap, then clamp to the axis, and the distance over the step is rounded up. On size 10,
// start 2 by 3 visits 2, 5, 8; start -3 becomes 7 and yields 1; -20 to 100 covers the whole axis.
TEST(AtenInferViews, Slice) {
  // The largest step guards the rounding: adding step - 1 to the distance 9 would pass the signed
  // 64-bit limit.
  check_infer_cases({
      {slice_of(2, std::nullopt, 3), {{10}}, {{3}}, ""},
      {slice_of(-3, std::nullopt, 3), {{10}}, {{1}}, ""},
      {slice_of(8, 2), {{10}}, {{0}}, ""},
      {slice_of(std::nullopt, -1), {{10}}, {{9}}, ""},
      {slice_of(-20, 100), {{10}}, {{10}}, ""},
      {slice_of(1, std::nullopt, kMaxI64), {{10}}, {{1}}, ""},
      {op::SliceCopyTensor{-1, 1, 3, 1}, {{4, 5}}, {{4, 2}}, ""},
      {op::SliceTensor{2, 0, 1, 1}, {{4, 5}}, {}, "index 2 is out of range 2"},
      {slice_of(0, 5, -1), {{10}}, {}, kNarrowingText},
      {slice_of(0, 5, 0), {{10}}, {}, "SliceTensor step should not be 0"},
      {op::SliceCopyTensor{0, 0, 5, 0}, {{10}}, {}, "SliceCopyTensor step should not be 0"},
  });
}

// Cat adds the sizes along its axis and takes the rest from the first tensor. SplitCopyTensor cuts
// equal pieces and a shorter last one, 10 by 3 into 3, 3, 3, 1. Its piece limit bounds the output
// list; 2^40 pieces of size 1 exceed it.
TEST(AtenInferJoining, CatAndSplits) {
  // Cat has no inputs, so its indices count the attribute tensors from 0, without the offset
  // index_with adds.
  const op::Cat cat_two{{TensorIndex{0}, TensorIndex{1}}, 0};
  // Empty sizes with an empty error text mean success with no outputs, as for a split by an empty
  // list. The given split sizes need not add up to the axis: 3 and 3 on 10 pass.
  check_infer_cases({
      {cat_two, {}, {{6, 3}}, "", {{2, 3}, {4, 3}}},
      {op::Cat{{TensorIndex{0}, TensorIndex{1}}, -1}, {}, {{2, 8}}, "", {{2, 3}, {2, 5}}},
      {cat_two, {}, {{6, 3}}, "", {{2, 3}, {4, 5}}},
      {op::Cat{{TensorIndex{0}}, 0}, {}, {{2, 3}}, "", {{2, 3}}},
      {op::Cat{{TensorIndex{0}}, 2}, {}, {}, "index 2 is out of range 2", {{2, 3}}},
      {op::Cat{{TensorIndex{0}, TensorIndex{1}}, 1}, {}, {},
       "tensor 1 of sizes [4] has no axis 1", {{2, 3}, {4}}},
      {op::Cat{{TensorIndex{0}, TensorIndex{5}}, 0}, {}, {}, "no tensor exists for 5", {{2, 3}}},
      {op::Cat{{TensorIndex{3}}, 0}, {}, {}, "no tensor exists for 3", {{2, 3}}},
      {op::Cat{{TensorIndex{0}, TensorIndex{1}}, 0}, {}, {},
       "the sizes along axis 0 add up to more than 64 bits",
       {{std::numeric_limits<std::uint64_t>::max()}, {1}}},
      {op::Cat{{}, 0}, {}, {}, "Cat tensors should not be empty"},
      {cat_two, {{2, 3}}, {}, "Input tensors of `Aten::Cat` must be empty"},
      {op::SplitWithSizes{{3, 7}, 0}, {{10, 4}}, {{3, 4}, {7, 4}}, ""},
      {op::SplitWithSizesCopy{{3, 3}, 0}, {{10, 4}}, {{3, 4}, {3, 4}}, ""},
      {op::SplitWithSizes{{}, -1}, {{10, 4}}, {}, ""},
      {op::SplitWithSizes{{2, -2}, 1}, {{10, 4}}, {}, kNarrowingText},
      {op::SplitWithSizes{{2}, 2}, {{10, 4}}, {}, "index 2 is out of range 2"},
      {op::SplitCopyTensor{3, 0}, {{10, 4}}, {{3, 4}, {3, 4}, {3, 4}, {1, 4}}, ""},
      {op::SplitCopyTensor{5, 0}, {{10, 4}}, {{5, 4}, {5, 4}}, ""},
      {op::SplitCopyTensor{20, 0}, {{10, 4}}, {{10, 4}}, ""},
      {op::SplitCopyTensor{-1, 0}, {{10, 4}}, {{10, 4}}, ""},
      {op::SplitCopyTensor{3, -1}, {{2, 4}}, {{2, 3}, {2, 1}}, ""},
      {op::SplitCopyTensor{3, 0}, {{0, 4}}, {}, ""},
      {op::SplitCopyTensor{0, 0}, {{10, 4}}, {}, "SplitCopyTensor split_size should not be 0"},
      {op::SplitCopyTensor{1, 0}, {{std::uint64_t{1} << 40}}, {},
       "SplitCopyTensor would give 1099511627776 pieces, more than 1048576"},
  });
}

// Index tensors broadcast together and replace the indexed axes: {3, 1} with {2} gives {3, 2}, so
// {5, 6, 7} indexed on axes 1 and 2 becomes {5, 3, 2}. Entries are counted against the rank even
// when absent.
TEST(AtenInferIndexing, AdvancedIndexing) {
  const SizesList two_by_three = {{2, 3}};
  // An absent list returns the input's sizes, but a list of nothing but absent entries is an
  // error, as it leaves no shape to broadcast.
  check_infer_cases({
      {op::IndexTensor{std::nullopt}, {{5, 6, 7}}, {{5, 6, 7}}, ""},
      {index_with({std::nullopt, 0}), {{5, 6, 7}}, {{5, 2, 3, 7}}, "", two_by_three},
      {index_with({0}), {{5, 6, 7}}, {{2, 6, 7}}, "", {{2}}},
      // Separated index tensors go in front.
      {index_with({0, std::nullopt, 1}), {{5, 6, 7}}, {{4, 6}}, "", {{4}, {4}}},
      {index_with({std::nullopt, 0, 1}), {{5, 6, 7}}, {{5, 2}}, "", {{2}, {2}}},
      {index_with({std::nullopt, 0, 1}), {{5, 6, 7}}, {{5, 3, 2}}, "", {{3, 1}, {2}}},
      {index_with({std::nullopt, std::nullopt}), {{5, 6, 7}}, {}, "incompatible shapes: []"},
      {index_with({0, 1}), {{5, 6, 7}}, {}, "incompatible shapes: [[2], [3]]", {{2}, {3}}},
      {index_with({0, 1, 2, 3}), {{5, 6, 7}}, {},
       "IndexTensor indices has 4 entries, more than the input's 3 dimensions", {{2}, {2}, {2}, {2}}},
      {index_with({0, std::nullopt}), {{5}}, {},
       "IndexTensor indices has 2 entries, more than the input's 1 dimensions", {{2}}},
      {index_with({4}), {{5, 6, 7}}, {}, "no tensor exists for 5"},
  });
}

// The output repeats one input's sizes: Gather takes those of the second, its index, and the
// scatter and put variants those of the first.
TEST(AtenInferIndexing, SizesOfOneInput) {
  // Expected for a wrong number of inputs, too few or too many: Gather with one, Nonzero with two,
  // View with none.
  const std::string count = "could not convert slice to array";
  check_infer_cases({
      {op::Gather{1, false}, {{4, 5}, {4, 2}}, {{4, 2}}, ""},
      {op::IndexPut{std::nullopt, false}, {{4, 5}, {2}}, {{4, 5}}, ""},
      {op::SliceScatter{0, std::nullopt, std::nullopt, 1}, {{4, 5}, {2, 5}}, {{4, 5}}, ""},
      {op::SelectScatter{0, 1}, {{4, 5}, {5}}, {{4, 5}}, ""},
      {op::Nonzero{}, {{3, 4}}, {{3, 4}}, ""},
      {op::Gather{1, false}, {{4, 5}}, {}, count},
      {op::SelectScatter{0, 1}, {{4, 5}}, {}, count},
      {op::Nonzero{}, {{3}, {4}}, {}, count},
      {op::View{{-1}}, {}, {}, count},
  });
}

}  // namespace
}  // namespace npu::aten::testing
