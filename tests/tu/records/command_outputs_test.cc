#include "tu/records/command_outputs.h"

#include <gtest/gtest.h>

#include <optional>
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

const RecordKeys kOutputs = {
    {"main_output", "3"}, {"vacc_outputs", "[5,6]"}, {"branch_log_output", "9"}};

CommandOutputs outputs_of(std::optional<std::uint64_t> main, std::vector<std::uint64_t> vacc,
                          std::optional<std::uint64_t> branch_log) {
  CommandOutputs outputs;
  if (main) outputs.main_output = TensorIndex{*main};
  for (std::uint64_t v : vacc) outputs.vacc_outputs.push_back(TensorIndex{v});
  if (branch_log) outputs.branch_log_output = TensorIndex{*branch_log};
  return outputs;
}

std::vector<std::uint64_t> iterated(const CommandOutputs& outputs) {
  std::vector<std::uint64_t> out;
  for (const TensorIndex& tensor : outputs.iter()) out.push_back(tensor.value);
  return out;
}

TEST(CommandOutputs, StoredAndDebugForms) {
  const std::string text = record_text(kOutputs);
  const auto value = base::parse_json_text(text);
  const auto read = CommandOutputs::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, outputs_of(3, {5, 6}, 9));
  EXPECT_EQ(base::to_json_string(*read), text);
  EXPECT_EQ(base::debug_string(outputs_of(std::nullopt, {}, 9)),
            "CommandOutputs { main_output: None, vacc_outputs: [], branch_log_output: "
            "Some(TensorIndex(9)) }");

  for (const auto& [key, stored] : kOutputs) {
    EXPECT_EQ(::npu::testing::read_error<CommandOutputs>(record_text(without_key(kOutputs, key))),
              one_field_error(key, "MissingField"))
        << key;
    const std::string nulled = record_text(with_value(kOutputs, key, "null"));
    if (stored.front() == '[') {
      EXPECT_EQ(::npu::testing::read_error<CommandOutputs>(nulled),
                one_field_error(key, "InvalidValue(\"array\")"));
    } else {
      const auto nulled_value = base::parse_json_text(nulled);
      const auto absent = CommandOutputs::from_value(*nulled_value);
      ASSERT_TRUE(absent.has_value()) << key;
      EXPECT_EQ(base::to_json_string(*absent), nulled);
    }
  }
  EXPECT_EQ(::npu::testing::read_error<CommandOutputs>(
                record_text(with_value(kOutputs, "vacc_outputs", "[5,1.5]"))),
            one_field_error("vacc_outputs", "UnsupportedConversion"));
}

TEST(CommandOutputs, IterateMainThenAccumulatorsThenBranchLog) {
  struct Case {
    CommandOutputs outputs;
    std::vector<std::uint64_t> expected;
  };
  const Case cases[] = {
      {outputs_of(3, {5, 6}, 9), {3, 5, 6, 9}},
      {outputs_of(std::nullopt, {5, 6}, 9), {5, 6, 9}},
      {outputs_of(3, {}, std::nullopt), {3}},
      {outputs_of(std::nullopt, {}, std::nullopt), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(iterated(c.outputs), c.expected) << base::debug_string(c.outputs);
  }
}

TEST(CommandOutputs, IterMutRenumbersInPlace) {
  CommandOutputs outputs = outputs_of(3, {5, 6}, 9);
  for (TensorIndex& tensor : outputs.iter_mut()) tensor.value += 10;
  EXPECT_EQ(outputs, outputs_of(13, {15, 16}, 19));
  // Without a main output, the first position is the first accumulator.
  CommandOutputs no_main = outputs_of(std::nullopt, {5}, std::nullopt);
  no_main.iter_mut().at(0).get() = TensorIndex{7};
  EXPECT_EQ(no_main, outputs_of(std::nullopt, {7}, std::nullopt));
}

TEST(CommandOutputs, BufferTypes) {
  using M = MemoryKind;
  using Entries = std::vector<std::pair<std::uint64_t, MemoryKind>>;
  auto entries = [](const BufferTypeMap& map) {
    Entries out;
    for (const auto& [tensor, memory] : map) out.emplace_back(tensor.value, memory);
    return out;
  };
  EXPECT_EQ(entries(outputs_of(3, {5, 6}, 9).buffer_types(M::Vrf)),
            (Entries{{3, M::Vrf}, {5, M::VAcc}, {6, M::VAcc}, {9, M::Vrf}}));
  EXPECT_EQ(entries(outputs_of(std::nullopt, {5}, std::nullopt).buffer_types(M::Sram)),
            (Entries{{5, M::VAcc}}));
  // A tensor named twice keeps its first place and takes the later kind.
  EXPECT_EQ(entries(outputs_of(3, {4, 3}, 4).buffer_types(M::Trf)),
            (Entries{{3, M::VAcc}, {4, M::Vrf}}));
}

}  // namespace
}  // namespace npu::tu
