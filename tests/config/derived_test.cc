/*
 * Checks the sizes computed from a Config, the rules that validate() enforces and the nesting of
 * ScopedConfigOverride. The expected numbers come from built-in targets looked up by name, mostly
 * corvane-s, and tests that need other inputs change fields on a copy. Failures are expected as
 * base::Panic with an exact message, including those for a zero divisor. The single-rule
 * validation cases form a table run by one parameterised test, in which each entry starts again
 * from an unchanged corvane-s.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/panic.h"
#include "config/builtin_targets.h"
#include "config/global_config.h"

namespace npu::config {
namespace {

using ::testing::ElementsAre;
using ::testing::ThrowsMessage;

// The lookup gives a null pointer for an unknown name, so the dereference relies on the name being
// a built-in one. The reference is to the shared target itself; a test that changes fields must
// take a copy, or it would need a mutable target that every other test also sees.
const Config& corvane_s() { return *from_npu_id("corvane-s"); }
const Config& corvane() { return *from_npu_id("corvane"); }

TEST(DerivedQuantities, CorvaneSValues) {
  const Config& c = corvane_s();
  // One slice holds 524288, split over 16 physical pages, which is 32768 per page; times 64 slices
  // and one cluster this gives 2097152.
  EXPECT_EQ(c.sram_page_size(), 2097152u);
  EXPECT_EQ(c.num_slices_per_dmn(), 32u);
  EXPECT_EQ(c.aligned_fetch_network_width(), 32u);
  EXPECT_EQ(c.fetch_network_width_in_sram_accesses(), 4u);
  EXPECT_EQ(c.alignment(), 16384u);
  EXPECT_EQ(c.tensor_alignment(), 512u);
  EXPECT_EQ(c.num_pe_per_cluster(), 8u);
  EXPECT_EQ(c.num_fused_pe(), 1u);
  EXPECT_EQ(c.sub_commit_size(), 8u);
  EXPECT_TRUE(c.is_corvane_s());
  EXPECT_FALSE(corvane().is_corvane_s());
}

// SRAM accesses on corvane-s are 8 wide, so a width of 30 holds three whole accesses and the
// remaining 6 are dropped, leaving 24.
TEST(DerivedQuantities, FetchWidthIsCutDownToWholeSramAccesses) {
  Config c = corvane_s();
  c.fetch_network_width = 30;
  EXPECT_EQ(c.aligned_fetch_network_width(), 24u);
}

// The division comes before the multiplication: 8 / 9 is 0, so the capacity is 0, whereas 8 * 4 /
// 9 would have given 3. For 2 the steps are 8 / 2 = 4, then 4 * 4 = 16.
TEST(DerivedQuantities, AccumulatorCapacity) {
  const Config& c = corvane_s();  // mac_height 8, accumulator_size 4
  EXPECT_EQ(c.accumulator_capacity(8), 4u);
  EXPECT_EQ(c.accumulator_capacity(9), 0u);
  EXPECT_EQ(c.accumulator_capacity(2), 16u);
  EXPECT_THAT([&] { (void)c.accumulator_capacity(0); },
              ThrowsMessage<base::Panic>("attempt to divide by zero"));
}

// Integer division rounds down, so 8 over 3 is 2 and anything above 8 gives 0. Zero is the one
// input here that panics.
TEST(DerivedQuantities, EightOver) {
  EXPECT_EQ(Config::eight_over(1), 8u);
  EXPECT_EQ(Config::eight_over(3), 2u);
  EXPECT_EQ(Config::eight_over(8), 1u);
  EXPECT_EQ(Config::eight_over(9), 0u);
  EXPECT_THAT([] { (void)Config::eight_over(0); },
              ThrowsMessage<base::Panic>("attempt to divide by zero"));
}

// The tensor alignment is 64 times size_dram_bulk on this target. With the usual 8 it is 512,
// which divides 16384 exactly 32 times.
TEST(DerivedQuantities, AlignmentMustBeMultipleOfTensorAlignment) {
  Config c = corvane_s();
  // 16384 is 85 * 192 + 64, so the remainder is 64 and the assertion fires.
  c.size_dram_bulk = 3;  // tensor alignment 192 does not divide 16384
  EXPECT_THAT([&] { (void)c.alignment(); },
              ThrowsMessage<base::Panic>("assertion failed: alignment % self.tensor_alignment() == 0"));
  // A zero bulk makes the tensor alignment itself zero, so the remainder cannot be taken and the
  // panic comes from the arithmetic before the assertion can compare anything.
  c.size_dram_bulk = 0;
  EXPECT_THAT([&] { (void)c.alignment(); },
              ThrowsMessage<base::Panic>("attempt to calculate the remainder with a divisor of zero"));
}

TEST(DerivedQuantities, PageSizeCountsClusters) {
  const Config& c = *from_npu_id("corvane-8pe");
  // The factors are slice size, slices, clusters and, as divisor, physical pages. The product
  // before the division is 268435456, which still fits in 32 bits.
  EXPECT_EQ(c.sram_page_size(), 524288u * 256 * 2 / 16);
  EXPECT_EQ(c.num_slices_per_dmn(), 32u);
  EXPECT_EQ(c.num_pe_per_cluster(), 4u);
  EXPECT_EQ(c.num_fused_pe(), 4u);
}

// The sizes rise in steps of 8 and the upper end depends on both inputs: with two channels corvane
// stops at 56 while corvane-s goes on to 64.
TEST(CommitSizes, DependOnArchitectureAndChannels) {
  EXPECT_THAT(corvane().commit_sizes(1), ElementsAre(8, 16, 24, 32));
  EXPECT_THAT(corvane().commit_sizes(2), ElementsAre(8, 16, 24, 32, 40, 48, 56));
  EXPECT_THAT(corvane_s().commit_sizes(2), ElementsAre(8, 16, 24, 32, 40, 48, 56, 64));
  EXPECT_THAT([] { (void)corvane_s().commit_sizes(3); },
              ThrowsMessage<base::Panic>("invalid architecture kind and num_channels"));
  // Looking up and copying dunmark works; the panic comes only when a quantity that depends on the
  // architecture is asked for.
  Config dunmark = *from_npu_id("dunmark");
  EXPECT_THAT([&] { (void)dunmark.commit_sizes(1); },
              ThrowsMessage<base::Panic>("not implemented: dunmark is deprecated"));
  EXPECT_THAT(Config::commit_in_sizes(1), ElementsAre(8, 16, 24, 32));
  // Unlike commit_sizes(2), the two-channel list does not include the one-channel sizes: it starts
  // at 40, where the other list ends at 32.
  EXPECT_THAT(Config::commit_in_sizes(2), ElementsAre(40, 48, 56, 64));
  EXPECT_THAT([] { (void)Config::commit_in_sizes(3); },
              ThrowsMessage<base::Panic>("invalid num_channels"));
}

// When the first flag is true the second may be absent. When it is false the second picks between
// 4 and 8, so leaving it out is a panic rather than a default.
TEST(SubFetchSizes, DependOnFlags) {
  EXPECT_THAT(Config::sub_fetch_sizes(true, std::nullopt), ElementsAre(1, 2, 4, 8, 16, 32));
  EXPECT_THAT(Config::sub_fetch_sizes(false, true), ElementsAre(4));
  EXPECT_THAT(Config::sub_fetch_sizes(false, false), ElementsAre(8));
  EXPECT_THAT([] { (void)Config::sub_fetch_sizes(false, std::nullopt); },
              ThrowsMessage<base::Panic>("sub_fetch_unit fetch_size can be computed accurately\n"
                                         "                only when is_i4_to_i32_conversion info "
                                         "is given"));
}

TEST(Architecture, Rule) {
  Config c = corvane_s();
  // Ids 0, 2 and 1000 all count as dunmark, while 4 is rejected as unknown. The lambda captures c
  // by reference and so sees the id set in this round.
  for (std::uint32_t id : {0u, 2u, 1000u}) {
    c.architecture_id = id;
    EXPECT_THAT([&] { (void)c.is_corvane_s(); },
                ThrowsMessage<base::Panic>("not implemented: dunmark is deprecated"));
  }
  c.architecture_id = 4;
  EXPECT_THAT([&] { (void)c.is_corvane_s(); },
              ThrowsMessage<base::Panic>("invalid architecture id: 4"));
}

// One broken rule at a time, on top of corvane-s; the first broken rule decides the message.
struct RuleCase {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything; they reach the
  // configuration only through the argument.
  void (*change)(Config&);
  // Compared in full with the panic's message, so a change of wording in validate() needs the same
  // change here.
  const char* message;
};

class ValidationRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(ValidationRule, StopsWithItsMessage) {
  Config c = corvane_s();
  GetParam().change(c);
  EXPECT_THAT([&] { c.validate(); }, ThrowsMessage<base::Panic>(GetParam().message));
}

// Each change has to get past all rules that are checked before the one it aims at. A mac_width of
// 100 passes the multiple-of-four rule and then exceeds the shift register. A fetch width of 48 is
// a whole 6 accesses of 8, so it fails only against the MAC width of 8 accesses, where 8 % 6
// leaves 2. A fetch width of 0 passes 0 % 8 == 0 and then becomes the divisor itself.
INSTANTIATE_TEST_SUITE_P(
    Rules, ValidationRule,
    ::testing::Values(
        RuleCase{"NoPe", [](Config& c) { c.num_pe = 0; }, "assertion failed: self.num_pe >= 1"},
        RuleCase{"SlicesNotPowerOfTwo", [](Config& c) { c.num_slices = 0; },
                 "assertion failed: self.num_slices.is_power_of_two()"},
        RuleCase{"OperandsNotPowerOfTwo", [](Config& c) { c.num_operands = 6; },
                 "assertion failed: self.num_operands.is_power_of_two()"},
        RuleCase{"MacWidthNotMultipleOfFour", [](Config& c) { c.mac_width = 62; },
                 "assertion `left == right` failed\n  left: 2\n right: 0"},
        RuleCase{"MacWidthAboveShiftRegister", [](Config& c) { c.mac_width = 100; },
                 "assertion failed: self.mac_width >= 1 && self.mac_width <= "
                 "self.shift_register_width"},
        RuleCase{"SramAccessWidthZero", [](Config& c) { c.sram_access_width = 0; },
                 "assertion failed: self.sram_access_width >= 1 && self.sram_access_width <= "
                 "self.mac_width"},
        RuleCase{"MacWidthNotMultipleOfSramAccess", [](Config& c) { c.mac_width = 60; },
                 "assertion `left == right` failed\n  left: 4\n right: 0"},
        RuleCase{"MacHeightNotPowerOfTwo", [](Config& c) { c.mac_height = 12; },
                 "assertion failed: self.mac_height.is_power_of_two()"},
        RuleCase{"FetchWidthNotMultipleOfSramAccess", [](Config& c) { c.fetch_network_width = 36; },
                 "assertion `left == right` failed\n  left: 4\n right: 0"},
        RuleCase{"MacNotMultipleOfFetch", [](Config& c) { c.fetch_network_width = 48; },
                 "assertion `left == right` failed\n  left: 2\n right: 0"},
        RuleCase{"FetchWidthZero", [](Config& c) { c.fetch_network_width = 0; },
                 "attempt to calculate the remainder with a divisor of zero"},
        RuleCase{"SlicesNotMultipleOfNetworks", [](Config& c) { c.num_data_memory_networks = 3; },
                 "assertion `left == right` failed\n  left: 1\n right: 0"},
        RuleCase{"NoDataMemoryNetworks", [](Config& c) { c.num_data_memory_networks = 0; },
                 "attempt to calculate the remainder with a divisor of zero"},
        RuleCase{"Dunmark", [](Config& c) { c.architecture_id = 2; },
                 "not implemented: dunmark is deprecated"},
        RuleCase{"UnknownArchitecture", [](Config& c) { c.architecture_id = 7; },
                 "invalid architecture id: 7"},
        RuleCase{"AddressSpaceMismatch", [](Config& c) { c.virtual_pages = 64; },
                 "assertion `left == right` failed\n  left: 4194304\n right: 2097152"},
        RuleCase{"NoPhysicalPages", [](Config& c) { c.physical_pages = 0; },
                 "attempt to divide by zero"},
        RuleCase{"SlicesNotMultipleOfSlicesPerPe", [](Config& c) { c.num_slices_per_pe = 48; },
                 "assertion `left == right` failed\n  left: 16\n right: 0"},
        RuleCase{"NoSlicesPerPe", [](Config& c) { c.num_slices_per_pe = 0; },
                 "attempt to calculate the remainder with a divisor of zero"},
        RuleCase{"BulkWiderThanDramAccess", [](Config& c) { c.max_dram_access_width = 4; },
                 "assertion failed: self.size_dram_bulk() <= self.max_dram_access_width()"},
        RuleCase{"FusedPeNotMultipleOfFour", [](Config& c) { c.num_clusters = 2; },
                 "assertion failed: self.num_fused_pe() % 4 == 0"},
        // Zero divisors that the rules above let through.
        RuleCase{"NoDramBulk", [](Config& c) { c.size_dram_bulk = 0; },
                 "assertion failed: self.size_dram_bulk >= 1"},
        RuleCase{"NoVirtualPages",
                 [](Config& c) {
                   // With no virtual pages the address space product is 0, so the mismatch rule
                   // would stop first if the field below kept its value.
                   c.virtual_pages = 0;
                   // Zero on both sides satisfies the equality, which lets validate() reach the
                   // later check on virtual_pages.
                   c.size_sram_slice_address_space = 0;
                 },
                 "assertion failed: self.virtual_pages >= 1"},
        RuleCase{"NoClusters", [](Config& c) { c.num_clusters = 0; },
                 "assertion failed: self.num_clusters >= 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both changes break a rule, and the order in which validate() checks them decides which message
// is seen. Moving a rule can therefore change what users are told.
TEST(Validation, EarlierRuleWins) {
  Config c = corvane_s();
  c.architecture_id = 2;  // rule 12
  c.mac_height = 3;       // rule 8
  EXPECT_THAT([&] { c.validate(); },
              ThrowsMessage<base::Panic>("assertion failed: self.mac_height.is_power_of_two()"));
}

// With a single physical page the page is the whole slice of 524288, so the product is 2^19 * 2^16
// = 2^35. In 32 bits that would wrap to 0 and the message would show a right side of 0.
TEST(Validation, AddressSpaceProductTakenIn64Bits) {
  Config c = corvane_s();
  c.physical_pages = 1;
  c.virtual_pages = 1u << 16;  // 524288 * 65536 overflows 32 bits
  EXPECT_THAT([&] { c.validate(); },
              ThrowsMessage<base::Panic>(
                  "assertion `left == right` failed\n  left: 4194304\n right: 34359738368"));
}

// The block ends the inner override first, so overrides are undone in reverse order of creation.
TEST(ScopedConfigOverride, NestsAndRestores) {
  Config outer = corvane_s();
  outer.num_slices = 128;
  Config inner = corvane_s();
  inner.num_slices = 256;
  ScopedConfigOverride outer_override(outer);
  EXPECT_EQ(global_config().num_slices, 128u);
  {
    ScopedConfigOverride inner_override(inner);
    EXPECT_EQ(global_config().num_slices, 256u);
  }
  // Compares addresses, not values: after the inner override ends, global_config() must refer to
  // the outer override's own object again.
  EXPECT_EQ(&global_config(), &outer_override.config());
}

}  // namespace
}  // namespace npu::config
