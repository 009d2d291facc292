/*
 * Exercises config_from_yaml on texts built from one known set of values, and config_to_yaml by
 * reading its output back. required_keys gives the values as a mapping and sequence_of gives them
 * as a list, and the tests cut, replace or append lines to reach one failure at a time. Failures
 * pass through error_of, which turns a result into its message so that it can be compared as text.
 * The built-in targets serve as the reference for complete configurations.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/builtin_targets.h"
#include "config/config_yaml.h"

namespace npu::config {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The 42 required keys with corvane-s values, one per line.
std::string required_keys() {
  // Several tests depend on this layout: num_pe has to stay on the first line, where they cut or
  // replace it without searching, and the text has to end in a newline so that further lines can
  // be appended. The total of 42 lines also fixes the line number expected in
  // ErrorsGiveTheLocation.
  return "num_pe: 8\nnum_registers: 64\nsize_dram: 17112760320\nsize_dram_bulk: 8\n"
         "size_actual_sram_slice: 524288\nsize_sram_slice_address_space: 4194304\n"
         "size_instruction_memory: 1073741824\nnum_operands: 8\nscalar_alignment: 4\n"
         "io_alignment: 64\nnum_tasks: 64\noperand_queue_depth: 12\nhop_cycles: 2\n"
         "ctrl_delay: 2\nshift_register_width: 96\ngat_data_width: 8\ngat_hop_cycles: 3\n"
         "num_slices: 64\nmac_width: 64\nmac_height: 8\nnum_table_ports: 16\n"
         "sram_access_width: 8\nregister_file_size: 65536\naccumulator_size: 4\n"
         "ve_register_file_size: 2048\nve_max_access_width: 8\nwarmup_base: 20\n"
         "fetch_network_width: 32\nsfr_io_width: 8\nte_io_width: 8\ncompletion_tag_width: 5\n"
         "io_queue_depth: 32\nprofiling_frequency_in_mhz: 1000\nnum_control_networks: 2\n"
         "num_data_memory_networks: 2\ntu_wait_completion_cycles: 0\narchitecture_id: 3\n"
         "dram_io_lsu_issue_cycles: 22\ndram_io_wait_state_transition_cycles: 3\n"
         "max_dram_bandwidth_per_pe: 256\nversion: [1, 0, 3]\nvalid_length: 216\n";
}

// The same values as a sequence, of the first `count` fields.
std::string sequence_of(std::size_t count) {
  // Holds 52 values for a struct of 51 fields. The first 42 are the required ones, the next nine
  // the fields with defaults, and the last is a surplus element for the test of an overlong
  // sequence. A count above 52 would read past the array.
  static const char* values[] = {
      "8",  "64", "17112760320", "8",   "524288", "4194304", "1073741824", "8",  "4",    "64",
      "64", "12", "2",           "2",   "96",     "8",       "3",          "64", "64",   "8",
      "16", "8",  "65536",       "4",   "2048",   "8",       "20",         "32", "8",    "8",
      "5",  "32", "1000",        "2",   "2",      "0",       "3",          "22", "3",    "256",
      "[1, 0, 3]", "216", "32", "32", "32",     "1024",    "16",         "128", "256", "64",
      "1",  "1"};
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) out += (i ? ", " : "") + std::string(values[i]);
  return out + "]";
}

std::string error_of(std::string_view text) {
  auto result = config_from_yaml(text);
  // A text that is accepted by mistake yields this string, which then fails the comparison with
  // the expected message.
  if (result) return "no error";
  return result.error().message();
}

TEST(MappingForm, RequiredKeysAloneTakeDefaults) {
  Config c = *config_from_yaml(required_keys());
  EXPECT_EQ(c.int_acc_width, 0u);
  EXPECT_EQ(c.fp_acc_width, 0u);
  EXPECT_EQ(c.sub_fetch_network_width, 0u);
  EXPECT_EQ(c.ve_register_file_cache_size, 0u);
  EXPECT_EQ(c.physical_pages, 0u);
  EXPECT_EQ(c.virtual_pages, 0u);
  // The three defaults from here on are not zero. Corvane-s itself uses 256 for this field, so 32
  // can only come from the default.
  EXPECT_EQ(c.max_dram_access_width, 32u);
  EXPECT_EQ(c.num_slices_per_pe, 64u);
  EXPECT_EQ(c.num_clusters, 1u);
  EXPECT_EQ(c.size_dram, 17112760320u);
  EXPECT_EQ(c.version, (std::array<std::uint32_t, 3>{1, 0, 3}));
}

TEST(MappingForm, UnknownAndDifferentlyCasedKeysAreSkipped) {
  Config plain = *config_from_yaml(required_keys());
  // Unknown keys are skipped together with their values, even a nested mapping holding a negative
  // number.
  EXPECT_EQ(*config_from_yaml(required_keys() + "target: corvane\nnested: {a: [1, -2]}\n"), plain);
  // Key names are case-sensitive: NUM_PE counts as unknown and is skipped, which leaves num_pe
  // missing.
  EXPECT_EQ(error_of("NUM_PE: 8\n" + required_keys().substr(required_keys().find('\n') + 1)),
            "missing field `num_pe`");
}

TEST(MappingForm, FirstMissingFieldInDeclarationOrder) {
  // The text begins with a later field, yet the error names num_pe: the order of the fields in the
  // struct decides, not their order in the text.
  EXPECT_EQ(error_of("valid_length: 1\nmac_width: 4\n"), "missing field `num_pe`");
  std::string without_registers = required_keys();
  // The 18 characters are the 17 of "num_registers: 64" and the newline after it.
  without_registers.erase(without_registers.find("num_registers"), 18);
  std::string without_both = without_registers.substr(without_registers.find('\n') + 1);
  EXPECT_EQ(error_of(without_both), "missing field `num_pe`");
  EXPECT_EQ(error_of(without_registers), "missing field `num_registers`");
}

TEST(MappingForm, DuplicateField) {
  // A repeated key is refused even though both lines carry the same value.
  EXPECT_THAT(error_of(required_keys() + "num_pe: 8\n"), StartsWith("duplicate field `num_pe`"));
}

TEST(MappingForm, ValuesMustFitTheirFields) {
  struct Case {
    std::string line;
    std::string message;
  };
  // The limits are tried one step past the end: 4294967296 is 2^32 and 18446744073709551616 is
  // 2^64. 17179869184 is 2^34, whose low 32 bits are all zero, so a reader that cut it down to u32
  // would quietly store 0. A number with a decimal point is refused even when it is whole, as 8.0
  // is, and messages quote the number as it was written, hexadecimal included.
  const Case cases[] = {
      {"num_pe: -1", "num_pe: invalid value: integer `-1`, expected u32"},
      {"num_pe: 4294967296", "num_pe: invalid value: integer `4294967296`, expected u32"},
      {"num_pe: 17179869184", "num_pe: invalid value: integer `17179869184`, expected u32"},
      {"size_dram: 18446744073709551616",
       "size_dram: invalid value: integer `18446744073709551616`, expected u64"},
      {"size_dram: 0x10000000000000000",
       "size_dram: invalid value: integer `0x10000000000000000`, expected u64"},
      {"num_pe: 1.5", "num_pe: invalid type: floating point `1.5`, expected u32"},
      {"num_pe: 8.0", "num_pe: invalid type: floating point `8.0`, expected u32"},
      {"num_pe: '8'", "num_pe: invalid type: string \"8\", expected u32"},
      {"num_pe: eight", "num_pe: invalid type: string \"eight\", expected u32"},
      {"num_pe: true", "num_pe: invalid type: boolean `true`, expected u32"},
      {"num_pe:", "num_pe: invalid type: unit value, expected u32"},
      {"num_pe: [8]", "num_pe: invalid type: sequence, expected u32"},
      {"version: 1.0.3", "version: invalid type: string \"1.0.3\", expected an array of length 3"},
      {"version: [1, 0]", "version: invalid length 2, expected an array of length 3"},
      {"version: [1, 0, 3, 4]", "version: invalid length 4, expected an array of length 3"},
      {"version: [1, -1, 3]", "version[1]: invalid value: integer `-1`, expected u32"},
  };
  for (const Case& c : cases) {
    // The bad line replaces the field's own line.
    std::string key = c.line.substr(0, c.line.find(':') + 1);
    std::string text = required_keys();
    // The leading newline ties the match to the start of a line. num_pe has no newline before it,
    // so the search fails and the position falls back to 0. Replacing is needed because an
    // appended line would make the key a duplicate.
    std::size_t at = text.find("\n" + key);
    std::size_t line_start = at == std::string::npos ? 0 : at + 1;
    text.replace(line_start, text.find('\n', line_start) - line_start, c.line);
    // Only the start is compared, since a location may follow the message.
    EXPECT_THAT(error_of(text), StartsWith(c.message)) << c.line;
  }
}

TEST(MappingForm, IntegerNotations) {
  std::string text = required_keys();
  // Each replacement rewrites whatever the previous step left on the first line. 0x10 is 16, +0o10
  // is octal for 8, and the last value is the largest a u32 can hold.
  text.replace(0, text.find('\n'), "num_pe: 0x10");
  EXPECT_EQ(config_from_yaml(text)->num_pe, 16u);
  text.replace(0, text.find('\n'), "num_pe: +0o10");
  EXPECT_EQ(config_from_yaml(text)->num_pe, 8u);
  text.replace(0, text.find('\n'), "num_pe: 4294967295");
  EXPECT_EQ(config_from_yaml(text)->num_pe, 4294967295u);
  // The colon keeps the search from matching size_dram_bulk.
  std::size_t dram = text.find("size_dram:");
  text.replace(dram, text.find('\n', dram) - dram, "size_dram: 18446744073709551615");
  EXPECT_EQ(config_from_yaml(text)->size_dram, 18446744073709551615u);
}

TEST(MappingForm, ErrorsGiveTheLocation) {
  EXPECT_EQ(error_of(required_keys() + "num_pe: 9\n"), "duplicate field `num_pe` at line 43 column 9");
}

TEST(SequenceForm, FortyTwoElementsEqualTheRequiredMapping) {
  // With 42 elements the nine remaining fields take the same defaults as in the mapping form; with
  // 51 they are all given, which makes the result equal to the built-in target.
  EXPECT_EQ(*config_from_yaml(sequence_of(42)), *config_from_yaml(required_keys()));
  Config full = *config_from_yaml(sequence_of(51));
  EXPECT_EQ(full, *from_npu_id("corvane-s"));
}

TEST(SequenceForm, LengthErrors) {
  EXPECT_THAT(error_of(sequence_of(41)),
              StartsWith("invalid length 41, expected struct Config with 51 elements"));
  EXPECT_THAT(error_of(sequence_of(52)),
              StartsWith("invalid length 52, expected fewer elements in sequence"));
  EXPECT_THAT(error_of("[]"), StartsWith("invalid length 0, expected struct Config with 51 elements"));
  // Two elements are far too few, but the bad one is met first, so its zero-based position is
  // reported instead of the length.
  EXPECT_THAT(error_of("[8, -64]"), StartsWith("[1]: invalid value: integer `-64`, expected u32"));
}

TEST(Documents, ExactlyOneMappingOrSequence) {
  EXPECT_EQ(error_of(""), "EOF while parsing a value");
  EXPECT_EQ(error_of("# only a comment\n"), "EOF while parsing a value");
  EXPECT_EQ(error_of(required_keys() + "---\n" + required_keys()),
            "deserializing from YAML containing more than one document is not supported");
  EXPECT_THAT(error_of("5"), StartsWith("invalid type: integer `5`, expected struct Config"));
  EXPECT_THAT(error_of("corvane"), StartsWith("invalid type: string \"corvane\", expected struct Config"));
  EXPECT_THAT(error_of("num_pe: [1, 2"), HasSubstr("error at line"));
  // The parser yields empty documents without end for ",": only the second is ever read.
  EXPECT_EQ(error_of(","),
            "deserializing from YAML containing more than one document is not supported");
}

TEST(Documents, DeepNestingIsRefusedNotOverflowed) {
  // The depth of 100000 is there to exhaust the stack of a reader that recurses without a limit.
  // Any error will do, so the message is left open.
  std::string deep(100000, '[');
  EXPECT_NE(error_of(deep), "no error");
}

TEST(Writing, AllFieldsInDeclarationOrderAndReadBack) {
  // This target has two clusters where the default is one, so leaving that field out of the
  // written text would show up as a difference after reading back.
  const Config& base = *from_npu_id("corvane-8pe");
  std::string text = config_to_yaml(base);
  EXPECT_THAT(text, StartsWith("num_pe: 8\nnum_registers: 64\nsize_dram: 6375342080\n"));
  EXPECT_LT(text.find("max_dram_bandwidth_per_pe"), text.find("version"));
  EXPECT_LT(text.find("version"), text.find("valid_length"));
  EXPECT_THAT(text, HasSubstr("num_clusters: 2\n"));
  EXPECT_EQ(*config_from_yaml(text), base);
}

}  // namespace
}  // namespace npu::config
