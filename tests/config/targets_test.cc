/*
 * Checks the built-in targets against a table written out by hand, in which a row names a target
 * and gives the values its Config must hold. The parameterised suite runs two tests per row, one
 * on the Config that from_npu_id returns and one on the raw text from builtin_target_texts, so a
 * changed number is caught by a literal here. The plain tests then cover the order of the texts,
 * the relation between two target families, and the decimal and hexadecimal debug forms.
 */
#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "base/debug.h"
#include "base/panic.h"
#include "config/builtin_targets.h"
#include "config/config_debug.h"

namespace npu::config {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

// Rows are filled by position, so a field added or moved here has to be added or moved in every
// row of kTargets. Two neighbouring integer fields swapped by mistake would still compile.
struct TargetCase {
  const char* name;
  std::uint32_t num_pe;
  std::uint64_t size_dram;
  std::uint32_t num_slices;
  std::uint32_t num_data_memory_networks;
  std::uint32_t architecture_id;
  std::array<std::uint32_t, 3> version;
  std::uint32_t valid_length;
  std::uint32_t num_clusters;
  std::uint32_t max_dram_access_width;
  std::size_t keys;  // top-level keys of the text
  const char* refusal;  // validation stop, or nullptr
};

const TargetCase kTargets[] = {
    {"dunmark", 2, 17179869184, 64, 4, 2, {1, 0, 0}, 184, 1, 32, 42,
     "not implemented: dunmark is deprecated"},
    {"dunmark-2pe", 1, 17179869184, 128, 8, 2, {1, 0, 0}, 184, 1, 32, 42,
     "not implemented: dunmark is deprecated"},
    {"corvane", 8, 6375342080, 64, 2, 1, {1, 0, 3}, 216, 1, 256, 50, nullptr},
    {"corvane-2pe", 8, 6375342080, 128, 4, 1, {1, 0, 3}, 216, 1, 256, 50, nullptr},
    {"corvane-4pe", 8, 6375342080, 256, 8, 1, {1, 0, 3}, 216, 1, 256, 50, nullptr},
    {"corvane-8pe", 8, 6375342080, 256, 16, 1, {1, 0, 4}, 220, 2, 256, 51, nullptr},
    {"corvane-s", 8, 17112760320, 64, 2, 3, {1, 0, 3}, 216, 1, 256, 50, nullptr},
    {"corvane-s-2pe", 8, 17112760320, 128, 4, 3, {1, 0, 3}, 216, 1, 256, 50, nullptr},
    {"corvane-s-4pe", 8, 17112760320, 256, 8, 3, {1, 0, 3}, 216, 1, 256, 50, nullptr},
};

class BuiltinTarget : public ::testing::TestWithParam<TargetCase> {};

TEST_P(BuiltinTarget, LoadsValidatesAndPrints) {
  const TargetCase& t = GetParam();
  const Config* config = from_npu_id(t.name);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(from_npu_id(t.name), config) << "built once and shared";
  EXPECT_EQ(config->num_pe, t.num_pe);
  EXPECT_EQ(config->size_dram, t.size_dram);
  EXPECT_EQ(config->num_slices, t.num_slices);
  EXPECT_EQ(config->num_data_memory_networks, t.num_data_memory_networks);
  // The table has no column for control networks: the count must equal that of the data memory
  // networks in each target.
  EXPECT_EQ(config->num_control_networks, t.num_data_memory_networks);
  EXPECT_EQ(config->architecture_id, t.architecture_id);
  EXPECT_EQ(config->version, t.version);
  EXPECT_EQ(config->valid_length, t.valid_length);
  EXPECT_EQ(config->num_clusters, t.num_clusters);
  EXPECT_EQ(config->max_dram_access_width, t.max_dram_access_width);
  // Given a plain string, ThrowsMessage compares the whole what() text, so the table holds the
  // complete message and not just a part of it.
  if (t.refusal)
    EXPECT_THAT([&] { config->validate(); }, ThrowsMessage<base::Panic>(t.refusal));
  else
    EXPECT_NO_THROW(config->validate());
  EXPECT_THAT(base::debug_string(*config),
              StartsWith(fmt::format("Config {{ num_pe: {}, num_registers: ", t.num_pe)));
}

TEST_P(BuiltinTarget, TextLayout) {
  const TargetCase& t = GetParam();
  auto texts = builtin_target_texts();
  auto text = std::find_if(texts.begin(), texts.end(), [&](const auto& b) { return b.name == t.name; });
  ASSERT_NE(text, texts.end());
  EXPECT_EQ(text->file_name, std::string(t.name) + ".yaml");
  EXPECT_THAT(std::string(text->text),
              StartsWith(fmt::format("version:\n- {}\n- {}\n- {}\nvalid_length: {}\nnum_pe: ",
                                     t.version[0], t.version[1], t.version[2], t.valid_length)));
  std::size_t keys = 0;
  // Hops from one line start to the next and looks only at the first character. List items begin
  // with '-' and are left out, so the version key with its three items adds one, not four. The
  // final newline takes `at` to size(), which ends the loop.
  for (std::size_t at = 0; at < text->text.size(); at = text->text.find('\n', at) + 1)
    if (text->text[at] != '-') ++keys;
  // The YAML reader skips keys it does not know, so a stray key in a text would load without
  // complaint; the count exposes it.
  EXPECT_EQ(keys, t.keys);
  EXPECT_TRUE(text->text.ends_with("\n"));
}

INSTANTIATE_TEST_SUITE_P(AllNine, BuiltinTarget, ::testing::ValuesIn(kTargets),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           // GoogleTest accepts only letters, digits and underscores in parameter
                           // names, so corvane-s-2pe runs as corvane_s_2pe.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(BuiltinTargets, NineInTableOrder) {
  std::vector<std::string> names;
  for (const auto& text : builtin_target_texts()) names.emplace_back(text.name);
  EXPECT_THAT(names, ::testing::ElementsAre("dunmark", "dunmark-2pe", "corvane", "corvane-2pe",
                                            "corvane-4pe", "corvane-8pe", "corvane-s",
                                            "corvane-s-2pe", "corvane-s-4pe"));
}

TEST(BuiltinTargets, FamiliesDifferOnlyInDramAndArchitecture) {
  // Works on a copy, because from_npu_id hands out a pointer to a shared Config. Once the two
  // fields are overwritten, equality shows that no other compared field differs.
  Config corvane = *from_npu_id("corvane-4pe");
  corvane.size_dram = 17112760320;
  corvane.architecture_id = 3;
  EXPECT_EQ(corvane, *from_npu_id("corvane-s-4pe"));
}

TEST(ConfigDebugForm, CompactAlternateAndHex) {
  // The upper-case id also checks that the lookup ignores case.
  const Config& c = *from_npu_id("CORVANE-S");
  std::string compact = base::debug_string(c);
  EXPECT_THAT(compact, StartsWith("Config { num_pe: 8, num_registers: 64, size_dram: 17112760320,"));
  EXPECT_THAT(compact, HasSubstr("version: [1, 0, 3], valid_length: 216"));
  EXPECT_THAT(compact, ::testing::EndsWith(", num_slices_per_pe: 64, num_clusters: 1 }"));

  std::string alternate = base::debug_string(c, true);
  EXPECT_THAT(alternate, StartsWith("Config {\n    num_pe: 8,\n    num_registers: 64,\n"));
  EXPECT_THAT(alternate, HasSubstr("\n    version: [\n        1,\n        0,\n        3,\n    ],\n"
                                   "    valid_length: 216,\n"));
  EXPECT_THAT(alternate, ::testing::EndsWith("    num_clusters: 1,\n}"));

  // HexConfig prints the same fields in base 16: 64 becomes 40 and 17112760320 becomes 3fc000000.
  // Only the alternate form puts 0x in front.
  EXPECT_THAT(base::debug_string(HexConfig{c}),
              StartsWith("Config { num_pe: 8, num_registers: 40, size_dram: 3fc000000,"));
  EXPECT_THAT(base::debug_string(HexConfig{c}, true),
              HasSubstr("    size_dram: 0x3fc000000,\n"));
}

}  // namespace
}  // namespace npu::config
