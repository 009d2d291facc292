// The commit unit's check, step by step in its order, and the derivation of the commit sequencer
// configuration: its commit size, count factoring and merging, and the cases the records can
// hold that the hardware cannot commit.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/debug.h"
#include "tests/tu/commit/commit_fixtures.h"

namespace npu::tu {
namespace {

using namespace cu_fixtures;
using ir_common::ElementKind;
using ir_common::ElementType;

constexpr const char* kCommitPassed = "<passed>";

// The check's outcome: passed, or the error's messages joined outermost first.
std::string commit_outcome(const CommitUnit& unit) {
  // check() returns one error whose chain holds its contexts. A failure inside the sequencer
  // derivation therefore reads "try get sfr config | infeasible commit size(65537)", while a
  // direct failure has no separator.
  base::Status status = unit.check();
  if (status.has_value()) return kCommitPassed;
  std::string text;
  for (const std::string& line : status.error().chain()) text += (text.empty() ? "" : " | ") + line;
  return text;
}

// One change to the base unit and the outcome it must produce. word is the SRAM access width in
// bytes for the configuration the case runs under, and edit receives a fresh unit.
struct CommitCheckCase {
  const char* name;
  std::uint32_t word;
  std::function<void(CommitUnit&)> edit;
  std::string expected;
};

TEST(CommitUnitCheck, StepsInOrder) {
  const ElementType bf16(ElementKind::Bfloat16);
  // Bfloat16 commits of 16 bytes per H row in a 32-byte SRAM word layout.
  auto rows = [](CommitUnit& u) {
    u.sliced_shape = cu_in_slice({cu_axis("H", 8, 4), cu_axis("C", 1, 8)});
    // A row of 16 bf16 elements takes 32 bytes, so each row fills exactly one 32-byte word
    // although only 8 elements of it are written.
    u.output_shape = cu_in_slice({cu_axis("H", 8, 4), cu_axis("C", 1, 16)});
    u.conversion = CommitConversion::CommitF32ToBf16;
    u.output_tail_shape_alignment = 16;
  };
  // Expected texts are complete chains, so a case also fixes which step reports first when a unit
  // would break several rules. Moving a step in check() can change the text even if the unit still
  // fails.
  const std::vector<CommitCheckCase> cases = {
      {"base unit", 8, [](CommitUnit&) {}, kCommitPassed},
      {"main packing", 8, [](CommitUnit& u) { u.valid_count = 3; },
       "shape packing is not allowed in main context: self.valid_count (3) != 0 (0)"},
      {"sub packing", 8,
       [](CommitUnit& u) {
         // The same valid_count of 3 is refused in the main context, so only the change of context
         // lets this case pass.
         u.valid_count = 3;
         u.execution_context = ExecutionContext::sub();
       },
       kCommitPassed},
      {"48 on one channel", 8, [](CommitUnit& u) { u.commit_in_size = 48; },
       "invalid commit in size: 48"},
      {"48 on two channels", 8,
       [](CommitUnit& u) {
         u.commit_in_size = 48;
         u.execution_context = ExecutionContext::main(true);
       },
       kCommitPassed},
      {"36 divides no commit size", 8, [](CommitUnit& u) { u.commit_in_size = 36; },
       "try get sfr config | input shape([InSlice: [C_1=64]] (8)) is not aligned with commit "
       "size(36)"},
      {"conversion ratio at 32", 32, rows,
       "commit_in_size(32) should be a multiple of commit_size(32) * conversion_ratio(2)"},
      {"conversion ratio at 64", 32,
       [&](CommitUnit& u) {
         rows(u);
         // The commit size of 32 times the ratio of 2 needs 64 input bytes; the preceding case
         // stops at 32 and fails.
         u.commit_in_size = 64;
         u.execution_context = ExecutionContext::main(true);
       },
       kCommitPassed},
      {"conversion from bfloat16", 8,
       [&](CommitUnit& u) {
         u.input_element_type = bf16;
         u.conversion = CommitConversion::CommitF32ToBf16;
       },
       "input_element_type should be `ElementType::Float32` for CommitF32ToBf16"},
      {"sub conversion", 8,
       [](CommitUnit& u) {
         u.conversion = CommitConversion::CommitF32ToBf16Relu;
         u.execution_context = ExecutionContext::sub();
       },
       "shape packing should be done with no conversion"},
      {"odd input after halving", 8,
       [](CommitUnit& u) {
         u.conversion = CommitConversion::CommitF32ToBf16;
         // Halving 33 in integers gives a commit size of 16, but 16 x 2 is 32, so one input byte
         // would be left over.
         u.commit_in_size = 33;
       },
       "try get sfr config | commit_in_size: 33, commit_size: 16, conversion: CommitF32ToBf16"},
      {"slice volume", 8, [](CommitUnit& u) { u.input_shape = cu_in_slice({cu_axis("C", 1, 20)}); },
       "slice volume should be divisible by data width(shape: [InSlice: [C_1=20]] (8))"},
      {"tail alignment", 8, [](CommitUnit& u) { u.output_tail_shape_alignment = 3; },
       "invalid output_tail_shape_alignment(3)"},
      {"no bit width", 8,
       [](CommitUnit& u) {
         u.input_shape = cu_in_slice({cu_axis("C", 1, 128)});
         u.input_element_type = ElementType(ElementKind::RawInt5);
       },
       "element type raw_i5 has no bit width"},
      {"prime count", 8,
       [](CommitUnit& u) {
         // 131074 Float32 elements are 524296 bytes, or 65537 commits of 8 bytes. 65537 is prime
         // and too large for one loop, so it cannot be factored.
         u.sliced_shape = cu_in_slice({cu_axis("C", 1, 131074)});
         u.output_shape = u.sliced_shape;
         u.commit_in_size = 8;
         u.execution_context = ExecutionContext::sub();
       },
       "try get sfr config | infeasible commit size(65537)"},
      {"run beyond 2^48 bytes", 8,
       [](CommitUnit& u) {
         // 2^47 elements of 4 bytes are 2^49 bytes, or 2^46 = 70368744177664 commits of 8, the
         // number in the message. The explicit 64-bit type is needed because shifting a plain int
         // by 47 is undefined.
         u.sliced_shape = cu_in_slice({cu_axis("C", 1, std::uint64_t{1} << 47)});
         u.output_shape = u.sliced_shape;
         u.commit_in_size = 8;
         u.execution_context = ExecutionContext::sub();
       },
       "try get sfr config | infeasible commit size(70368744177664)"},
  };
  for (const CommitCheckCase& c : cases) {
    // The override has to be in place before check() runs, and it ends with the iteration so that
    // the next case can use another word size.
    config::ScopedConfigOverride scope(cu_config(c.word));
    CommitUnit unit = cu_unit();
    c.edit(unit);
    EXPECT_EQ(commit_outcome(unit), c.expected) << c.name;
  }
}

TEST(CommitUnitSfrConfig, FactorsLargeCountsInnermostLast) {
  config::ScopedConfigOverride scope(cu_config());
  // 1048576 bytes in commits of 8 make 131072 commits, which split into 2 x 2 x 32768. The strides
  // follow from the inside out: 32768 x 8 = 262144, then 2 x 262144 = 524288.
  CommitUnit unit = cu_unit(262144);  // 1048576 bytes of Float32
  unit.commit_in_size = 8;
  unit.execution_context = ExecutionContext::sub();
  base::Result<CommitSfrConfig> config = unit.sfr_config(0);
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  EXPECT_EQ(config->commit_size, 8u);
  // {2, 524288} and {2, 262144} factored off, {32768, 8} innermost; the outermost stays
  // unmerged and 32768 x 2 exceeds a loop.
  EXPECT_EQ(base::debug_string(config->axes.axes), "[None=(size: 2, stride: 524288), None=(size: 2, stride: 262144), "
            "None=(size: 32768, stride: 8)]");
  // The register arrays run the other way from the printed axes: index 0 is the innermost loop and
  // index 2 the outermost.
  EXPECT_EQ(config->iteration_config.limits[0], 32768);
  EXPECT_EQ(config->indexer_config.strides[2], 524288);
}

TEST(CommitUnitSfrConfig, BaseAddressCountsInWordsAndBitmapPassesThrough) {
  config::ScopedConfigOverride scope(cu_config());
  CommitUnit unit = cu_unit();
  // Eight different values make a dropped, repeated or reordered bitmap word show up in the
  // comparison.
  unit.slice_bitmap.bitmap = {1, 2, 3, 4, 5, 6, 7, 8};
  base::Result<CommitSfrConfig> config = unit.sfr_config(5);
  ASSERT_TRUE(config.has_value()) << config.error().to_string();
  // The argument 5 is a word address, and 5 words of 8 bytes give base 40. The 256 bytes of the
  // unit then need 8 commits of 32.
  EXPECT_EQ(config->indexer_config.base, 40u);
  EXPECT_EQ(config->commit_size, 32u);
  EXPECT_EQ(config->slice_bitmap, unit.slice_bitmap);
  EXPECT_EQ(base::debug_string(config->axes.axes), "[None=(size: 8, stride: 32)]");
}

TEST(CommitUnitSfrConfig, ZeroStrideAndUndefinedByteLayoutsAreErrors) {
  config::ScopedConfigOverride scope(cu_config());
  CommitUnit broadcast = cu_unit();
  // Only the sliced shape gains axis B; the output shape still holds C alone. B therefore has no
  // step of its own in the output, which would make its two passes write the same place.
  broadcast.sliced_shape = cu_in_slice({cu_axis("B", 1, 2), cu_axis("C", 1, 64)});
  base::Result<CommitSfrConfig> zero = broadcast.sfr_config(0);
  ASSERT_TRUE(zero.is_error());
  EXPECT_TRUE(zero.error().message().starts_with("commit projection does not allow zero stride. \n"))
      << zero.error().message();

  // Seven 4-bit elements are 28 bits, so the run ends in the middle of a byte.
  CommitUnit nibbles = cu_unit(7);
  nibbles.input_element_type = ElementType(ElementKind::Int4);
  base::Result<CommitSfrConfig> odd = nibbles.sfr_config(0);
  ASSERT_TRUE(odd.is_error());
  EXPECT_TRUE(odd.error().message().starts_with("a 4-bit commit projection needs an innermost axis"))
      << odd.error().message();
}

}  // namespace
}  // namespace npu::tu
