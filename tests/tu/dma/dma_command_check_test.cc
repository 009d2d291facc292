#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/tu/dma/dma_fixtures.h"
#include "tu/dma/dma_command.h"

namespace npu::tu {
namespace {

using dma_fixtures::bytes_tensor;
using dma_fixtures::dma_test_config;
using dma_fixtures::kPeBytes;
using dma_fixtures::rows_bundle;
using ir_common::DmaBundle;
using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::MemoryKind;
using ir_common::TensorLike;

// 1 MiB (the first slice of the PE) plus a quarter of 4096 bytes.
constexpr std::int64_t kRange4096 = (1 << 20) + 1024;

TensorLike undetermined_tensor() {
  return TensorLike::from_shape(
      ir_common::TensorShape(ir_common::DynamicShape{ir_common::dynamic_shape::Undetermined{2}}),
      ElementType(ElementKind::Float32));
}

struct CheckCase {
  const char* what;
  std::uint32_t clusters;
  DmaCommand command;
  TensorLike input;
  std::optional<TensorLike> shared_output;
  TensorLike output;
  std::string expected;  // empty: the check passes
};

std::string check_failure(const CheckCase& c) {
  config::ScopedConfigOverride scope(dma_test_config(c.clusters));
  auto status = c.command.check(c.input, c.shared_output ? &*c.shared_output : nullptr, c.output);
  return status ? "" : status.error().message();
}

DmaCommand command(MemoryKind from, MemoryKind to, std::vector<DmaBundle> bundles) {
  return DmaCommand{std::move(bundles), from, to};
}

// Source rows in SRAM, 8 bytes apart, read into DRAM; the last row at `last`.
DmaCommand sram_rows_ending_at(std::int64_t last) {
  return command(MemoryKind::Sram, MemoryKind::Dram, {rows_bundle(last - 24, 0, 4, 8, 8)});
}

// A bundle of `count` unit axes under the last one.
DmaBundle deep_bundle(std::size_t count) {
  DmaBundle bundle{{0, 0}, {}};
  for (std::size_t i = 0; i < count; ++i) {
    bundle.axes.push_back(ir_common::DmaBundleAxis{dma_fixtures::dma_tag("A"), 1, {8, 8}});
  }
  return bundle;
}

TEST(DmaCommandCheck, StepsInOrder) {
  const TensorLike t4096 = bytes_tensor(4096);
  const TensorLike t2048 = bytes_tensor(2048);
  const DmaBundle plain = rows_bundle(0, 0, 4, 8, 8);
  const DmaBundle last_axis_two{{kPeBytes * 3, 0},
                                {ir_common::DmaBundleAxis{dma_fixtures::dma_tag("W"), 2, {8, 8}}}};
  const std::vector<CheckCase> cases = {
      // Step 1 reads num_clusters and comes before any size.
      {"scratchpad on two clusters", 2, command(MemoryKind::Dram, MemoryKind::Spm, {plain}),
       undetermined_tensor(), std::nullopt, t4096, "DmaCommand for Spm is not supported for 8pe"},
      {"scratchpad source on two clusters", 2, command(MemoryKind::Spm, MemoryKind::Dram, {}),
       t4096, std::nullopt, t4096, "DmaCommand for Spm is not supported for 8pe"},
      {"scratchpad on one cluster", 1, command(MemoryKind::Dram, MemoryKind::Spm, {plain}), t4096,
       std::nullopt, t4096, ""},
      // An undetermined dynamic tensor has no byte size: refused, naming it.
      {"dynamic input on one cluster", 1, command(MemoryKind::Dram, MemoryKind::Spm, {}),
       undetermined_tensor(), std::nullopt, t4096,
       "the input tensor \"\" has an undetermined dynamic shape [?, ?] (dynamic), so its byte "
       "size is unknown"},
      {"element type without a byte size", 1, command(MemoryKind::Dram, MemoryKind::Dram, {}),
       t4096, std::nullopt,
       TensorLike::from_sizes({8}, ElementType(ElementKind::RawInt9)),
       "the output tensor \"\" has the element type raw_i9, which has no byte size"},
      // A byte size beyond 64 bits is refused rather than wrapped to a small one.
      {"byte size beyond 64 bits", 1, command(MemoryKind::Dram, MemoryKind::Dram, {}),
       TensorLike::from_sizes({std::uint64_t{1} << 62}, ElementType(ElementKind::Float32)),
       std::nullopt, t4096,
       "the input tensor \"\": the byte size of [4611686018427387904] in f32 does not fit in 64 "
       "bits"},
      // Step 3: the size first, whatever the output memory.
      {"shared output of another size", 1, command(MemoryKind::Dram, MemoryKind::Dram, {}), t4096,
       t2048, t4096, "shared_output_size (2048) != output_size (4096)"},
      {"shared output with a DRAM output", 1, command(MemoryKind::Dram, MemoryKind::Dram, {}),
       t4096, t4096, t4096,
       "TODO(OPT-1717): remove this ensure and check dram_address_map as well as "
       "sram_address_map in StreamCompiler::compile"},
      {"shared output with an SRAM output", 1, command(MemoryKind::Dram, MemoryKind::Sram, {}),
       t4096, t4096, t4096, ""},
      // Step 4: the conversions of the source side, then the pair rules, then the ranges.
      {"nine axes", 1, command(MemoryKind::Dram, MemoryKind::Dram, {deep_bundle(9)}), t4096,
       std::nullopt, t4096, "insufficient sequencer entries: required 9"},
      {"eight axes", 1, command(MemoryKind::Dram, MemoryKind::Dram, {deep_bundle(8)}), t4096,
       std::nullopt, t4096, ""},
      {"an axis above 65535", 1, command(MemoryKind::Dram, MemoryKind::Dram, {rows_bundle(0, 0, 65536, 8, 8)}),
       t4096, std::nullopt, t4096, "65536 is too large for Limit"},
      {"a negative destination base", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {rows_bundle(0, -8, 4, 8, 8)}), t4096,
       std::nullopt, t4096, "out of range integral type conversion attempted"},
      {"a stride beyond 32 bits", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {rows_bundle(0, 0, 4, std::int64_t{1} << 31, 8)}),
       t4096, std::nullopt, t4096, "out of range integral type conversion attempted"},
      // The source lies far beyond its tensor, but the pair rules fail first.
      {"a last axis of size 2", 1, command(MemoryKind::Sram, MemoryKind::Dram, {last_axis_two}),
       t4096, std::nullopt, t4096, "source.iteration_config.limits[0] (2) != 1 (1)"},
      {"a bundle without axes", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {DmaBundle{{0, 0}, {}}}), t4096, std::nullopt,
       t4096, "stride0(0) is out of range"},
      {"a source ending at the range", 1, sram_rows_ending_at(kRange4096), t4096, std::nullopt,
       t4096, ""},
      {"a source ending at the range of another PE", 1,
       sram_rows_ending_at(kPeBytes * 5 + kRange4096), t4096, std::nullopt, t4096, ""},
      {"a source one byte beyond", 1, sram_rows_ending_at(kRange4096 + 1), t4096, std::nullopt,
       t4096,
       "Condition failed: `source_accessing_range_local.end as usize <= input_tensor_range`"},
      // The destination's range is not aligned: 4096 bytes give the same bound. From DRAM into
      // SRAM every stride is a multiple of the DRAM bulk, the destination's of 8 bytes.
      {"a destination ending at the range", 1,
       command(MemoryKind::Dram, MemoryKind::Sram, {rows_bundle(0, kRange4096 - 192, 4, 64, 64, 64)}),
       t4096, std::nullopt, t4096, ""},
      {"a destination beyond", 1,
       command(MemoryKind::Dram, MemoryKind::Sram, {rows_bundle(0, kRange4096 - 184, 4, 64, 64, 64)}),
       t4096, std::nullopt, t4096,
       "Condition failed: `destination_accessing_range_local.end as usize <= output_tensor_range`"},
      // An input of 100 bytes aligns up to 1024 bytes, 256 per slice.
      {"an aligned source range", 1, sram_rows_ending_at((1 << 20) + 256), bytes_tensor(100),
       std::nullopt, t4096, ""},
      // 6 bytes do not spread over four slices: no destination range exists.
      {"an unsliceable SRAM output", 1,
       command(MemoryKind::Dram, MemoryKind::Sram, {rows_bundle(0, 0, 4, 64, 64, 64)}), t4096,
       std::nullopt, bytes_tensor(6),
       "the tensor range of 6 bytes is undefined: the size is not a multiple of num_slices (4)"},
      {"an unsliceable output without bundles", 1, command(MemoryKind::Dram, MemoryKind::Sram, {}),
       t4096, std::nullopt, bytes_tensor(6), ""},
      {"an unsliceable DRAM output", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {rows_bundle(0, 0, 4, 64, 8)}), t4096,
       std::nullopt, bytes_tensor(6), ""},
      // DRAM to DRAM: no alignment and no range, only the conversions and the pair rules.
      {"DRAM to DRAM far beyond the tensors", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {rows_bundle(kPeBytes * 7 + 3, 5, 4, 8, 8)}),
       bytes_tensor(8), std::nullopt, bytes_tensor(8), ""},
      {"no bundles, whatever the sizes", 1, command(MemoryKind::Sram, MemoryKind::Sram, {}),
       bytes_tensor(1), std::nullopt, bytes_tensor(3), ""},
      // Bundles in order: the second one fails.
      {"the second bundle", 1,
       command(MemoryKind::Dram, MemoryKind::Dram, {plain, deep_bundle(9)}), t4096, std::nullopt,
       t4096, "insufficient sequencer entries: required 9"},
  };
  for (const CheckCase& c : cases) EXPECT_EQ(check_failure(c), c.expected) << c.what;
}

// The lowest address of an SRAM side: the pair rules keep it in the PE of the highest and
// never below address 0.
TEST(DmaCommandCheck, LowEndOfAnSramSide) {
  const TensorLike t4096 = bytes_tensor(4096);
  struct LowCase {
    const char* what;
    std::int64_t base;
    std::string expected;
  };
  for (const LowCase& c : std::vector<LowCase>{
           {"into the previous PE", kPeBytes + 16,
            "start.cluster_pe_id() (0) != end.cluster_pe_id() (1)"},
           {"below address 0", 16,
            "DMA address range reaches below address 0: base 16, limits [1, 4, 1, 1, 1, 1, 1, 1], "
            "strides [8, -8, 0, 0, 0, 0, 0, 0]"},
           {"within its PE", kPeBytes + 24, ""},
       }) {
    const CheckCase check{c.what, 1,
                          command(MemoryKind::Sram, MemoryKind::Dram, {rows_bundle(c.base, 0, 4, -8, 8)}),
                          t4096, std::nullopt, t4096, c.expected};
    EXPECT_EQ(check_failure(check), c.expected) << c.what;
  }
}

TEST(DmaCommandCheck, TensorRange) {
  config::ScopedConfigOverride scope(dma_test_config(1));
  // Aligned to 1024 bytes (4 slices x 1 cluster x 256), a quarter per slice, after the first
  // slice of the PE.
  EXPECT_EQ(*tensor_range(1, true), (1u << 20) + 256);
  EXPECT_EQ(*tensor_range(4096, true), (1u << 20) + 1024);
  EXPECT_EQ(*tensor_range(4097, true), (1u << 20) + 1280);
  EXPECT_EQ(*tensor_range(12, false), (1u << 20) + 3);
  EXPECT_EQ(*tensor_range(0, false), 1u << 20);
  auto unsliced = tensor_range(13, false);
  ASSERT_FALSE(unsliced);
  EXPECT_EQ(unsliced.error().message(),
            "the tensor range of 13 bytes is undefined: the size is not a multiple of num_slices (4)");
  EXPECT_FALSE(tensor_range(~std::uint64_t{0}, true));
  config::ScopedConfigOverride two_clusters(dma_test_config(2));
  EXPECT_EQ(*tensor_range(1, true), (1u << 20) + 512);
}

}  // namespace
}  // namespace npu::tu
