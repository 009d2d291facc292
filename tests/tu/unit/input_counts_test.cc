// How many operator inputs a tensor unit takes, by the optional parts it has.
#include <gtest/gtest.h>

#include <string>

#include "tests/tu/unit/unit_fixtures.h"

namespace npu::tu {
namespace {

using namespace unit_fixtures;

SlicePadding counts_padding(std::uint32_t pad_value) {
  slice_padding::LastAxisPad pad;
  pad.pad_value = pad_value;
  return {pad};
}

TEST(UnitInputCounts, ByOptionalParts) {
  config::ScopedConfigOverride config(unit_config());
  struct Case {
    const char* name;
    void (*edit)(TensorUnit&);
    std::uint64_t side, inputs;
  };
  const Case cases[] = {
      {"nothing optional", [](TensorUnit&) {}, 0, 1},
      {"a table look-up with fetch custom bases",
       [](TensorUnit& u) {
         u.fetch_sequencer.fetch_mode = {fetch_mode::TableLookUp{}};
         u.fetch_sequencer.custom_bases = std::vector<std::int64_t>{0};
       },
       3, 4},
      {"and per-slice paddings that differ",
       [](TensorUnit& u) {
         u.fetch_sequencer.fetch_mode = {fetch_mode::TableLookUp{}};
         u.fetch_sequencer.custom_bases = std::vector<std::int64_t>{0};
         u.fetch_sequencer.padding = {
             fetch_padding::PerSlice{{counts_padding(0), counts_padding(1)}}};
       },
       4, 5},
      {"per-slice paddings that agree add nothing",
       [](TensorUnit& u) {
         u.fetch_sequencer.padding = {
             fetch_padding::PerSlice{{counts_padding(1), counts_padding(1)}}};
       },
       0, 1},
      {"an indirect loop and commit custom bases",
       [](TensorUnit& u) {
         u.fetch_sequencer.fetch_mode = {fetch_mode::IndirectLoop{}};
         u.commit_unit.custom_bases = std::vector<std::uint64_t>{};
       },
       2, 3},
      {"table look-ups and both register-file loads",
       [](TensorUnit& u) {
         u.fetch_sequencer.fetch_mode = {fetch_mode::MultipleTableLookUp{}};
         u.load_tensor_register_file = full_unit().load_tensor_register_file;
         u.vector_register_file_unit = full_unit().vector_register_file_unit;
       },
       2, 5},
  };
  for (const Case& c : cases) {
    TensorUnit unit = minimal_unit();
    c.edit(unit);
    EXPECT_EQ(unit.side_input_count().value(), c.side) << c.name;
    EXPECT_EQ(unit.input_count().value(), c.inputs) << c.name;
  }
}

}  // namespace
}  // namespace npu::tu
