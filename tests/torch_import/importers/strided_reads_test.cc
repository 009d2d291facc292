// Which as_strided reads of an operand's traced layout are refused: those whose positions no
// storage offset of the operand makes hold the elements the compiled graph reads there.
#include "torch_import/importers/strided_reads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace npu::torch_import {
namespace {

using Ints = std::vector<std::int64_t>;

// A read without an offset starts at the operand's first element, while one with an offset counts
// from the start of the operand's memory. The expected faults word their positions accordingly.
struct ReadCase {
  const char* name;
  std::vector<std::uint64_t> sizes;  // the operand's
  Ints strides;
  aten::op::AsStrided read;
  std::string fault;  // empty: accepted
};

// The graph takes the operand's elements in row-major order, so position p must hold element p.
// With sizes [3, 3] and strides [1, 3], element 4 is [1, 1], held at 1 + 3 = 4, so reading
// position 4 is accepted. Reading positions 3 and 4 wants [1, 0] and [1, 1], held at 1 and 4 from
// the first: that needs storage offsets 2 and 0 at once, so it is refused.
TEST(StridedReadsTest, ReadsNoStorageOffsetMakesAgreeAreRefused) {
  // The row with this stride has size 5 there, so it takes four steps: 4 * 2^62 = 2^64, one more
  // than 64 unsigned bits can hold.
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  // The reach is the offset plus (size - 1) * stride over the axes. Three elements at stride 2
  // from offset 1 end at 5, the last of 6, and pass; two at stride 1 from offset 3 end at 4, past
  // the last position 3 of a [2, 2] operand.
  const std::vector<ReadCase> cases = {
      {"a contiguous operand read within", {3, 3}, {3, 1}, {{2, 2}, {1, 2}, std::nullopt}, ""},
      {"a contiguous operand from an offset", {3, 2}, {2, 1}, {{2, 2}, {2, 1}, 1}, ""},
      {"the last element exactly", {2, 3}, {3, 1}, {{3}, {2}, 1}, ""},
      {"a transposed operand",
       {3, 3}, {1, 3}, {{3, 3}, {3, 1}, std::nullopt},
       "its operand of sizes [3, 3] and strides [1, 3] holds its element [0, 1] at position 3 "
       "from its first, where it reads position 1 from the first"},
      {"a gapped operand",
       {4, 2}, {4, 1}, {{2, 2}, {1, 2}, std::nullopt},
       "its operand of sizes [4, 2] and strides [4, 1] holds its element [1, 0] at position 4 "
       "from its first, where it reads position 2 from the first"},
      {"a reach past the elements",
       {1, 3}, {3, 1}, {{2, 3}, {3, 1}, std::nullopt},
       "it reads up to position 5 of its operand of sizes [1, 3] and strides [3, 1], past the "
       "operand's 3 elements"},
      {"a reach past the elements from an offset",
       {2, 2}, {2, 1}, {{2}, {1}, 3},
       "it reads up to position 4 of its operand of sizes [2, 2] and strides [2, 1], past the "
       "operand's 4 elements"},
      // Where each position read holds the element read, the layout does not matter.
      {"an expanded operand read along its row", {2, 3}, {0, 1}, {{2, 3}, {0, 1}, std::nullopt},
       ""},
      {"a gapped operand read within its first row", {2, 2}, {3, 1}, {{2}, {1}, 0}, ""},
      {"a transposed operand read at its centre", {3, 3}, {1, 3}, {{1}, {5}, 4}, ""},
      {"an element after the position read for it",
       {3, 2}, {3, 1}, {{2}, {1}, 4},
       "its operand of sizes [3, 2] and strides [3, 1] holds its element [2, 0] at position 6 "
       "from its first, after position 4 from the start of its memory, where it reads it"},
      {"two elements no one offset puts in place",
       {3, 3}, {1, 3}, {{2}, {1}, 3},
       "its operand of sizes [3, 3] and strides [1, 3] holds its elements [1, 0] and [1, 1] at "
       "positions 1 and 4 from its first, where it reads positions 3 and 4 from the start of its "
       "memory: no one storage offset puts both there"},
      // Reads PyTorch refuses, or beyond what the check can tell.
      {"nothing read", {2, 2}, {1, 2}, {{0, 3}, {1, 1}, std::nullopt}, ""},
      {"a negative stride", {2, 2}, {1, 2}, {{2}, {-1}, std::nullopt}, ""},
      {"a negative offset", {2, 2}, {1, 2}, {{2}, {1}, -1}, ""},
      {"a reach beyond 64 bits", {2, 2}, {1, 2}, {{5, 3}, {Ints::value_type(kHuge), 1}, 0}, ""},
  };
  for (const ReadCase& c : cases) {
    // No value means accepted, which the comparison folds into the empty string.
    const std::optional<std::string> fault = as_strided_read_fault(c.sizes, c.strides, c.read);
    EXPECT_EQ(fault.value_or(""), c.fault) << c.name;
  }
}

}  // namespace
}  // namespace npu::torch_import
