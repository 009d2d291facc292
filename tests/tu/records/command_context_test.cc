#include "tu/records/command_context.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/records/records_fixtures.h"

namespace npu::tu {
namespace {

using ir_common::MemoryKind;
using ir_common::TensorIndex;
using records_fixtures::one_field_error;
using records_fixtures::record_text;
using records_fixtures::RecordKeys;
using records_fixtures::with_value;
using records_fixtures::without_key;

// Every field holds a different tensor, numbered in declaration order from 1 (lists hold 1, 2
// and 4; the shared output's tensor is 14).
const RecordKeys kFullContext = {
    {"sram_inputs", "[1,2]"},
    {"trf", "3"},
    {"ve_rhs_scalar_reg_srams", "[4]"},
    {"ve_rhs_vrfs", "[5]"},
    {"ve_rhs_vacc", "6"},
    {"lookup_table", "[7]"},
    {"fetch_custom_base", "8"},
    {"commit_custom_base", "9"},
    {"custom_snoop_bitmap", "[10]"},
    {"custom_padding", "11"},
    {"branch_log", "12"},
    {"vrf_cache_scratchpad", "13"},
    {"shared_output", R"({"inner":14,"offset":{"inner":-2},"buffer_type":"Dram"})"},
    {"zero_points", "15"},
};

CommandContext read_context(const std::string& text) {
  const auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto read = CommandContext::from_value(*value);
  EXPECT_TRUE(read.has_value()) << text;
  return read.has_value() ? std::move(read).value() : CommandContext{};
}

std::vector<std::uint64_t> numbers(const std::vector<TensorIndex>& tensors) {
  std::vector<std::uint64_t> out;
  for (const TensorIndex& tensor : tensors) out.push_back(tensor.value);
  return out;
}

std::vector<std::pair<std::uint64_t, MemoryKind>> entries(const BufferTypeMap& map) {
  std::vector<std::pair<std::uint64_t, MemoryKind>> out;
  for (const auto& [tensor, memory] : map) out.emplace_back(tensor.value, memory);
  return out;
}

TEST(CommandContext, RoundTripsItsStoredForm) {
  const std::string text = record_text(kFullContext);
  const CommandContext context = read_context(text);
  EXPECT_EQ(base::to_json_string(context), text);
  ASSERT_TRUE(context.shared_output.has_value());
  EXPECT_EQ(context.shared_output->offset.inner, -2);
}

TEST(CommandContext, EveryKeyIsRequiredAndOnlyOptionalFieldsTakeNull) {
  for (const auto& [key, value] : kFullContext) {
    const bool is_list = value.front() == '[';
    EXPECT_EQ(
        ::npu::testing::read_error<CommandContext>(record_text(without_key(kFullContext, key))),
        one_field_error(key, "MissingField"))
        << key;
    const std::string nulled = record_text(with_value(kFullContext, key, "null"));
    if (is_list) {
      EXPECT_EQ(::npu::testing::read_error<CommandContext>(nulled),
                one_field_error(key, "InvalidValue(\"array\")"))
          << key;
    } else {
      // Absent, and written back as null.
      EXPECT_EQ(base::to_json_string(read_context(nulled)), nulled) << key;
    }
  }
}

TEST(CommandContext, ReaderRefusals) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"[]", "InvalidValue(\"object\")"},
      // The first failing item is the list's error.
      {record_text(with_value(kFullContext, "sram_inputs", R"([1,"2",-3])")),
       one_field_error("sram_inputs", "InvalidValue(\"unsigned integer\")")},
      {record_text(with_value(kFullContext, "trf", "-3")), one_field_error("trf", "OutOfBounds")},
      {record_text(with_value(kFullContext, "shared_output", R"({"inner":14})")),
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"shared_output\", error: "
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"offset\", error: "
       "MissingField }, NamedFieldError { field: \"buffer_type\", error: MissingField }] }) }] })"},
      // All failing fields are reported, in declaration order.
      {record_text(with_value(without_key(kFullContext, "zero_points"), "ve_rhs_vrfs", "{}")),
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"ve_rhs_vrfs\", error: "
       "InvalidValue(\"array\") }, NamedFieldError { field: \"zero_points\", error: MissingField "
       "}] })"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(::npu::testing::read_error<CommandContext>(c.text), c.expected) << c.text;
  }
}

TEST(CommandContext, DebugFormListsEveryField) {
  config::ScopedConfigOverride scope(records_fixtures::records_config());
  CommandContext context;
  context.sram_inputs = {TensorIndex{1}};
  context.trf = TensorIndex{2};
  context.shared_output = SharedOutput{TensorIndex{3}, SharedOffset{1}, MemoryKind::Sram};
  EXPECT_EQ(base::debug_string(context),
            "CommandContext { sram_inputs: [TensorIndex(1)], trf: Some(TensorIndex(2)), "
            "ve_rhs_scalar_reg_srams: [], ve_rhs_vrfs: [], ve_rhs_vacc: None, lookup_table: [], "
            "fetch_custom_base: None, commit_custom_base: None, custom_snoop_bitmap: [], "
            "custom_padding: None, branch_log: None, vrf_cache_scratchpad: None, shared_output: "
            "Some(SharedOutput { inner: TensorIndex(3), offset: AlignedNum(alignment: 64, inner: "
            "1), buffer_type: Sram }), zero_points: None }");
}

TEST(CommandContext, InputsFollowTheOperatorOrderNotTheFields) {
  const CommandContext full = read_context(record_text(kFullContext));
  EXPECT_EQ(numbers(full.inputs()),
            (std::vector<std::uint64_t>{1, 2, 4, 3, 5, 7, 8, 9, 10, 11, 6, 12, 13, 14, 15}));

  CommandContext two_and_trf;
  two_and_trf.sram_inputs = {TensorIndex{20}, TensorIndex{21}};
  two_and_trf.trf = TensorIndex{22};
  EXPECT_EQ(numbers(two_and_trf.inputs()), (std::vector<std::uint64_t>{20, 21, 22}));
  EXPECT_TRUE(CommandContext{}.inputs().empty());
}

TEST(CommandContext, MutableInputsReplaceTheFieldReadAtTheSamePosition) {
  CommandContext context = read_context(record_text(kFullContext));
  const auto refs = context.inputs_mut();
  ASSERT_EQ(refs.size(), context.inputs().size());
  for (std::size_t i = 0; i < refs.size(); ++i) refs[i].get() = TensorIndex{100 + i};
  std::vector<std::uint64_t> renumbered;
  for (std::uint64_t i = 0; i < refs.size(); ++i) renumbered.push_back(100 + i);
  EXPECT_EQ(numbers(context.inputs()), renumbered);
  // Position 3 is trf, position 10 ve_rhs_vacc, position 13 the shared output's tensor.
  EXPECT_EQ(context.trf, TensorIndex{103});
  EXPECT_EQ(context.ve_rhs_vacc, TensorIndex{110});
  EXPECT_EQ(context.shared_output->inner, TensorIndex{113});
}

TEST(CommandContext, BufferTypesByRoleTheLaterRoleWinning) {
  const CommandContext full = read_context(record_text(kFullContext));
  using M = MemoryKind;
  EXPECT_EQ(entries(full.buffer_types()),
            (std::vector<std::pair<std::uint64_t, MemoryKind>>{{1, M::Sram},
                                                               {2, M::Sram},
                                                               {3, M::Trf},
                                                               {4, M::Sram},
                                                               {5, M::Vrf},
                                                               {6, M::VAcc},
                                                               {7, M::Sram},
                                                               {8, M::Sram},
                                                               {9, M::Sram},
                                                               {10, M::Sram},
                                                               {11, M::Sram},
                                                               {12, M::Vrf},
                                                               {13, M::Vrf},
                                                               {14, M::Dram},
                                                               {15, M::Sram}}));

  struct Case {
    const char* what;
    CommandContext context;
    std::vector<std::pair<std::uint64_t, MemoryKind>> expected;
  };
  const TensorIndex a{1};
  const TensorIndex b{2};
  auto context_with = [](auto&& set) {
    CommandContext context;
    set(context);
    return context;
  };
  const Case cases[] = {
      {"sram input, then VRF operand",
       context_with([&](CommandContext& c) {
         c.sram_inputs = {a};
         c.ve_rhs_vrfs = {b, a};
       }),
       {{1, M::Vrf}, {2, M::Vrf}}},
      {"lookup table, then branch log",
       context_with([&](CommandContext& c) {
         c.lookup_table = {a};
         c.branch_log = a;
       }),
       {{1, M::Vrf}}},
      {"branch log, then zero points",
       context_with([&](CommandContext& c) {
         c.branch_log = a;
         c.zero_points = a;
       }),
       {{1, M::Sram}}},
      {"a shared output in DRAM",
       context_with([&](CommandContext& c) {
         c.shared_output = SharedOutput{b, SharedOffset{0}, M::Dram};
       }),
       {{2, M::Dram}}},
      {"no operand at all", CommandContext{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(entries(c.context.buffer_types()), c.expected) << c.what;
}

TEST(CommandContext, CompileTimeScratchpads) {
  const CommandContext full = read_context(record_text(kFullContext));
  EXPECT_EQ(numbers(full.compile_time_scratchpads(false)),
            (std::vector<std::uint64_t>{10, 8, 9, 11, 15}));
  EXPECT_EQ(numbers(full.compile_time_scratchpads(true)),
            (std::vector<std::uint64_t>{10, 8, 9, 11, 15, 7}));
  CommandContext inputs_only;
  inputs_only.sram_inputs = {TensorIndex{1}};
  inputs_only.vrf_cache_scratchpad = TensorIndex{2};
  EXPECT_TRUE(inputs_only.compile_time_scratchpads(true).empty());
}

}  // namespace
}  // namespace npu::tu
