// Operand memory kinds: the per-kind rows, the kinds holding a nested graph, the four filters and
// the malformed operators that are reported instead of stopping.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "tests/ir/memory_fixtures.h"
#include "tu/dma/dma_command.h"

namespace npu::ir::memory_testing {
namespace {

// A row for an operator whose two queries both succeed. An empty expected string stands for an
// empty map, not for a skipped check.
struct KindsCase {
  const char* what;
  OperatorKind kind;
  std::string inputs;   // map_text of input_buffer_types
  std::string outputs;  // map_text of output_buffer_types
};

// Both queries are checked for errors before value() is used. A failed ASSERT leaves only this
// helper, so the remaining rows are skipped but the calling test goes on; a failed EXPECT moves on
// to the next row.
void expect_kinds(const std::vector<KindsCase>& cases) {
  for (const KindsCase& c : cases) {
    auto inputs = c.kind.input_buffer_types();
    auto outputs = c.kind.output_buffer_types();
    ASSERT_FALSE(inputs.is_error()) << c.what << ": " << inputs.error().to_string();
    ASSERT_FALSE(outputs.is_error()) << c.what << ": " << outputs.error().to_string();
    EXPECT_EQ(map_text(inputs.value()), c.inputs) << c.what;
    EXPECT_EQ(map_text(outputs.value()), c.outputs) << c.what;
  }
}

TEST(MemoryKinds, FlatKinds) {
  using ir_common::MemoryKind;
  const MemoryKind S = MemoryKind::Sram, D = MemoryKind::Dram;
  // Scheduled operands are paired with their kinds by position, up to the shorter list: three
  // inputs with two kinds leave operand 3 without an entry, and the third output kind is dropped.
  // When an operand occurs twice the later kind wins, so Dram then Sram for operand 1 gives
  // "1:Sram". Absent optional operands add no entry, as the second gather shows.
  expect_kinds({
      {"low level", kind::LowLevelTranspose2{mt(1), mt(2), {}, {}, {}}, "1:Sram", "2:Sram"},
      {"high level", kind::Einsum{{mt(1), mt(2)}, mt(3), {}, {}, std::nullopt, {}},
       "1:Dram 2:Dram", "3:Dram"},
      {"lower reads DRAM", kind::LowLevelLower{mt(1), mt(2)}, "1:Dram", "2:Sram"},
      {"unlower writes DRAM", kind::LowLevelUnlower{mt(1), mt(2), {}}, "1:Sram", "2:Dram"},
      {"view", kind::View{mt(1), mt(2), 8}, "1:Dram", "2:Dram"},
      {"coalesce", kind::Coalesce{{mt(1), mt(2)}, mt(3), {0, 4}, true}, "1:Dram 2:Dram", "3:Dram"},
      {"restride", kind::LowLevelRestride{mt(1), mt(2)}, "1:Dram", "2:Dram"},
      {"sync to scratchpad", kind::SyncSpmTensor{mt(1), mt(2)}, "1:Spm", "2:Spm"},
      {"sram to spm", kind::DmaCommandSramToSpm{mt(1), mt(2)}, "1:Sram", "2:Spm"},
      {"dram to spm", kind::DmaCommandDramToSpm{mt(1), mt(2)}, "1:Dram", "2:Spm"},
      {"cluster sync", kind::ClusterSync{mt(1), mt(2), MemoryKind::Vrf}, "1:Vrf", "2:Vrf"},
      {"sync command", kind::SyncCommand{mt(1), mt(2), {}, MemoryKind::Dram}, "1:Dram", "2:Dram"},
      // The later insertion of the shared output wins and keeps the input's position.
      {"gather sharing its input",
       kind::DmaCommandGather{mt(1), mt(2), mt(3), mt(1), mt(4), {}, {}, 0, false, 1.0f, 1.0f},
       "1:Sram 2:Dram 3:Spm", "4:Sram"},
      {"gather", kind::DmaCommandGather{mt(1), mt(2), {}, {}, mt(4), {}, {}, 0, false, 1.0f, 1.0f},
       "1:Dram 2:Dram", "4:Sram"},
      {"scatter", kind::DmaCommandScatter{mt(1), mt(2), mt(3), mt(4), {}, {}, 0, false},
       "1:Dram 2:Sram 3:Dram", "4:Dram"},
      // A DMA command's operands take the memories of its command; a shared output is read.
      {"dma command", kind::DmaCommand{mt(1), mt(3), mt(2), tu::DmaCommand{{}, D, MemoryKind::Vrf}},
       "1:Dram 3:Vrf", "2:Vrf"},
      {"dma command sharing its input",
       kind::DmaCommand{mt(1), mt(1), mt(2), tu::DmaCommand{{}, S, MemoryKind::Spm}}, "1:Spm",
       "2:Spm"},
      {"dma command without shared output",
       kind::DmaCommand{mt(1), std::nullopt, mt(2), tu::DmaCommand{{}, MemoryKind::Spm, S}}, "1:Spm",
       "2:Sram"},
      {"scheduled, fewer kinds than operands",
       kind::ScheduledSubGraph{{mt(1), mt(2), mt(3)}, {mt(4), mt(5)}, {D, S}, {S, D, S}, 0, 0, 0},
       "1:Dram 2:Sram", "4:Sram 5:Dram"},
      {"scheduled, one operand twice",
       kind::ScheduledSubGraph{{mt(1), mt(1)}, {}, {D, S}, {}, 0, 0, 0}, "1:Sram", ""},
  });
}

// Nested tensors 0 and 1 are the inputs; 2 is read in DRAM by a LowLevelLower and in SRAM by a
// LowLevelSlice; outputs 3 (recorded Sram) and 4 (recorded Dram).
Graph two_in_two_out(std::vector<OperatorKind> ops) {
  // Only tensor 4 is recorded as Dram. The outputs of a subgraph or repeat follow this record and
  // not the nested operators, so the second output is Dram even in a graph where nothing writes
  // tensor 4.
  return nested_graph({byte_tensor(1), byte_tensor(1), byte_tensor(1), byte_tensor(1),
                       byte_tensor(1, MemoryKind::Dram)},
                      {mt(0), mt(1)}, {mt(3), mt(4)}, std::move(ops));
}
// Reads nested input 0 in DRAM, while the slice below reads input 1 in SRAM. The different kinds
// make swapped inputs visible in the expected maps.
const OperatorKind kLowerFrom0 = kind::LowLevelLower{mt(0), mt(3)};
const OperatorKind kSliceFrom1 = kind::LowLevelSlice{mt(1), mt(4), 0, {}};

TEST(MemoryKinds, NestedGraphs) {
  const Graph nested = two_in_two_out({kLowerFrom0, kSliceFrom1});
  // The later operator's entry replaces the earlier one: input 0 ends in SRAM.
  const Graph rewritten = two_in_two_out({kLowerFrom0, kSliceFrom1, kind::LowLevelSlice{mt(0), mt(4), 0, {}}});
  // Input 1 is read by no nested operator.
  const Graph half_read = two_in_two_out({kLowerFrom0});
  Graph contraction = two_in_two_out({kSliceFrom1, kLowerFrom0});
  // nested_graph registers no producers, so the entry is set by hand. The lower that writes tensor
  // 3 was added second and has index 1; changing the operator order above would point this at the
  // slice.
  contraction.producer_map[mt(3)] = OperatorIndex{1};
  Graph high_contraction = contraction;
  // The copy keeps the producer entry, and index 1 now holds a reshape. Tensor 3 is still recorded
  // as Sram, yet the expected output changes to Dram, which shows that a contraction asks the
  // producer instead of the record.
  high_contraction.operators.insert(OperatorIndex{1}, Operator{"", kind::Reshape{mt(0), mt(3)}});
  // Ids 0, 1, 3 and 4 are here the operands in the enclosing graph and also the ids inside the
  // nested one. They are separate id spaces that happen to use the same numbers.
  const OperatorKind inner_sub = kind::SubGraph{{mt(0), mt(1)}, {mt(3), mt(4)}, nested};
  const Graph deeper = two_in_two_out({inner_sub});

  // A repeat cycles through the nested kinds, so two nested inputs repeated twice need four outer
  // ones: Dram, Sram, Dram, Sram. An input that no nested operator reads counts as Sram in a
  // repeat, whereas a subgraph reports it as an error. A contraction gives its outer inputs the
  // kind of nested input 0, however many there are. With no nested output there is nothing to
  // cycle through, so the split repeat gives an empty map even though output 12 is listed.
  expect_kinds({
      {"subgraph", kind::SubGraph{{mt(10), mt(11)}, {mt(12), mt(13)}, nested}, "10:Dram 11:Sram",
       "12:Sram 13:Dram"},
      {"subgraph, later nested reader wins", kind::SubGraph{{mt(10), mt(11)}, {mt(12), mt(13)}, rewritten},
       "10:Sram 11:Sram", "12:Sram 13:Dram"},
      {"subgraph holding a subgraph", kind::SubGraph{{mt(10), mt(11)}, {mt(12), mt(13)}, deeper},
       "10:Dram 11:Sram", "12:Sram 13:Dram"},
      {"repeat twice", kind::Repeat{{mt(10), mt(11), mt(12), mt(13)}, {mt(14), mt(15), mt(16), mt(17)}, nested, 2},
       "10:Dram 11:Sram 12:Dram 13:Sram", "14:Sram 15:Dram 16:Sram 17:Dram"},
      {"repeat, unread input in SRAM", kind::Repeat{{mt(10), mt(11)}, {mt(12), mt(13)}, half_read, 1},
       "10:Dram 11:Sram", "12:Sram 13:Dram"},
      {"repeat, no nested operator", kind::Repeat{{mt(10), mt(11)}, {mt(12), mt(13)}, two_in_two_out({}), 1},
       "10:Sram 11:Sram", "12:Sram 13:Dram"},
      {"repeat none times", kind::Repeat{{}, {}, nested, 0}, "", ""},
      {"repeat over split, outputs cycle",
       kind::RepeatOverSplit{{mt(10), mt(11)}, {mt(12), mt(13), mt(14)}, {}, half_read},
       "10:Dram 11:Sram", "12:Sram 13:Dram 14:Sram"},
      {"repeat over split, no nested output",
       kind::RepeatOverSplit{{}, {mt(12)}, {}, nested_graph({}, {}, {})}, "", ""},
      {"contraction, low-level producer", kind::RepeatedContraction{{mt(10), mt(11), mt(12)}, mt(13), contraction},
       "10:Dram 11:Dram 12:Dram", "13:Sram"},
      {"contraction, high-level producer",
       kind::RepeatedContraction{{mt(10)}, mt(13), high_contraction}, "10:Dram", "13:Dram"},
  });
}

TEST(MemoryKinds, Filters) {
  using Filter = base::Result<std::vector<TensorIndex>> (OperatorKind::*)() const;
  struct Case {
    const char* what;
    OperatorKind kind;
    Filter filter;
    std::string expected;
  };
  const OperatorKind gather_shared =
      kind::DmaCommandGather{mt(1), mt(2), mt(3), mt(1), mt(4), {}, {}, 0, false, 1.0f, 1.0f};
  const OperatorKind gather = kind::DmaCommandGather{mt(5), mt(2), {}, {}, mt(4), {}, {}, 0, false, 1.0f, 1.0f};
  // The filters select from the same maps as above, after shared operands have been merged: the
  // shared gather gives 1:Sram 2:Dram 3:Spm, so its DRAM inputs are just 2. Results keep operand
  // order and are not sorted, hence "5 2" and "9 7".
  const std::vector<Case> cases = {
      {"spm input of a sync", kind::SyncSpmTensor{mt(1), mt(2)}, &OperatorKind::spm_inputs, "1"},
      {"no spm input in SRAM", kind::LowLevelTranspose2{mt(1), mt(2), {}, {}, {}}, &OperatorKind::spm_inputs, ""},
      {"shared gather input is SRAM", gather_shared, &OperatorKind::dram_inputs, "2"},
      {"gather, input then indices", gather, &OperatorKind::dram_inputs, "5 2"},
      {"gather sparsity", gather_shared, &OperatorKind::spm_inputs, "3"},
      {"scatter output", kind::DmaCommandScatter{mt(1), mt(2), mt(3), mt(4), {}, {}, 0, false},
       &OperatorKind::dram_outputs, "4"},
      {"scatter has no spm output", kind::DmaCommandScatter{mt(1), mt(2), mt(3), mt(4), {}, {}, 0, false},
       &OperatorKind::spm_outputs, ""},
      {"sync output", kind::DmaCommandDramToSpm{mt(1), mt(2)}, &OperatorKind::spm_outputs, "2"},
      {"scheduled, operand order", kind::ScheduledSubGraph{{mt(9), mt(3), mt(7)}, {}, {MemoryKind::Dram, MemoryKind::Sram, MemoryKind::Dram}, {}, 0, 0, 0},
       &OperatorKind::dram_inputs, "9 7"},
  };
  for (const Case& c : cases) {
    // The filter is a pointer to a member function, so the call needs the parentheses around the
    // whole selection.
    auto got = (c.kind.*c.filter)();
    ASSERT_FALSE(got.is_error()) << c.what;
    EXPECT_EQ(list_text(got.value()), c.expected) << c.what;
  }
}

TEST(MemoryKinds, MalformedOperatorsAreReported) {
  struct Case {
    const char* what;
    OperatorKind kind;
    bool outputs;          // asks output_buffer_types, else input_buffer_types
    std::string message;   // the report's outermost message
    std::string cause;     // a message further down the chain, when there is one
  };
  const Graph nested = two_in_two_out({kLowerFrom0, kSliceFrom1});
  const Graph one_unread = two_in_two_out({kLowerFrom0});
  Graph missing_output = nested;
  // The nested tensors run from 0 to 4, so output 7 passes the count check but has no tensor to
  // take a kind from.
  missing_output.outputs = {mt(3), mt(7)};
  const Graph no_inputs = nested_graph({byte_tensor(1)}, {}, {mt(0)});
  // The single operator reads and writes tensor 0, so the input has a reader and the empty output
  // list is what the output query reports.
  const Graph no_outputs = nested_graph({byte_tensor(1)}, {mt(0)}, {}, {kind::LowLevelLower{mt(0), mt(0)}});
  const Graph no_producer = two_in_two_out({kLowerFrom0});
  Graph lost_producer = no_producer;
  // This gives tensor 3 a producer entry, but one naming an operator the group does not hold. It
  // fails later than no_producer, where the entry itself is absent, and has its own message.
  lost_producer.producer_map[mt(3)] = OperatorIndex{9};
  const OperatorKind bad_spec = kind::CorvaneCommandSpec{std::nullopt, OperatorKind(kind::Noop{mt(1), mt(2)})};
  // With two nested inputs the product is 2 * 2^63 = 2^64, one more than 64 bits can hold. The
  // overflow must be reported, since a wrapped product of 0 would give a misleading count.
  const std::uint64_t huge = std::uint64_t{1} << 63;

  // Each row asks one query, so the operand list of the other side may be left empty. Expected
  // counts include the repetition: two nested inputs repeated twice give 4. In the last row the
  // outer subgraph has no operands at all, yet its nested operators are still queried, and the
  // inner subgraph's message comes out as the outermost one.
  const std::vector<Case> cases = {
      {"subgraph inputs", kind::SubGraph{{mt(10)}, {mt(12), mt(13)}, nested}, false,
       "SubGraph: `inputs` has 1 entries where the nested graph gives 2", ""},
      {"subgraph outputs", kind::SubGraph{{mt(10), mt(11)}, {mt(12)}, nested}, true,
       "SubGraph: `outputs` has 1 entries where the nested graph gives 2", ""},
      {"subgraph input read by no nested operator", kind::SubGraph{{mt(10), mt(11)}, {}, one_unread}, false,
       "SubGraph: nested input 1 is read by none of the nested operators", ""},
      {"subgraph nested output without tensor", kind::SubGraph{{}, {mt(12), mt(13)}, missing_output}, true,
       "SubGraph: nested output 7 has no tensor", "no tensor exists for 7"},
      {"repeat inputs", kind::Repeat{{mt(10), mt(11), mt(12)}, {}, nested, 2}, false,
       "Repeat: `inputs` has 3 entries where the nested graph gives 4", ""},
      {"repeat outputs", kind::Repeat{{}, {mt(12), mt(13)}, nested, 2}, true,
       "Repeat: `outputs` has 2 entries where the nested graph gives 4", ""},
      {"repeat count beyond 64 bits", kind::Repeat{{mt(10)}, {}, nested, huge}, false,
       "Repeat: the nested inputs repeated 9223372036854775808 times overflow 64 bits", ""},
      {"repeat nested output without tensor", kind::Repeat{{}, {mt(12), mt(13)}, missing_output, 1}, true,
       "Repeat: nested output 7 has no tensor", "no tensor exists for 7"},
      {"repeat over split inputs", kind::RepeatOverSplit{{mt(10), mt(11), mt(12)}, {}, {}, nested}, false,
       "RepeatOverSplit: `inputs` has 3 entries where the nested graph gives 2", ""},
      {"repeat over split nested output without tensor",
       kind::RepeatOverSplit{{}, {mt(12)}, {}, missing_output}, true,
       "RepeatOverSplit: nested output 7 has no tensor", "no tensor exists for 7"},
      {"contraction without nested input", kind::RepeatedContraction{{mt(10)}, mt(11), no_inputs}, false,
       "RepeatedContraction: the nested graph has no input", ""},
      {"contraction first input unread", kind::RepeatedContraction{{mt(10)}, mt(11), two_in_two_out({kSliceFrom1})},
       false, "RepeatedContraction: nested input 0 is read by none of the nested operators", ""},
      {"contraction without nested output", kind::RepeatedContraction{{mt(10)}, mt(11), no_outputs}, true,
       "RepeatedContraction: the nested graph has no output", ""},
      {"contraction output without producer", kind::RepeatedContraction{{mt(10)}, mt(11), no_producer}, true,
       "RepeatedContraction: the nested graph's first output 3 has no producer", ""},
      {"contraction producer not in the group", kind::RepeatedContraction{{mt(10)}, mt(11), lost_producer},
       true, "RepeatedContraction: producer 9 of the nested graph's first output is not among its operators",
       ""},
      {"spec around a noop, inputs", bad_spec, false, "inner must be CorvaneCommand", ""},
      {"spec around a noop, outputs", bad_spec, true, "inner must be CorvaneCommand", ""},
      {"nested failure", kind::SubGraph{{}, {}, nested_graph({}, {}, {}, {kind::SubGraph{{mt(10)}, {}, nested}})},
       false, "SubGraph: `inputs` has 1 entries where the nested graph gives 2", ""},
  };
  for (const Case& c : cases) {
    auto got = c.outputs ? c.kind.output_buffer_types() : c.kind.input_buffer_types();
    ASSERT_TRUE(got.is_error()) << c.what;
    EXPECT_EQ(got.error().message(), c.message) << c.what;
    // Rows without a deeper error leave cause empty and skip this search. The others look in the
    // full text of the chain, because message() gives only the outermost part.
    if (!c.cause.empty()) {
      EXPECT_NE(got.error().to_string().find(c.cause), std::string::npos) << c.what;
    }
  }
}

}  // namespace
}  // namespace npu::ir::memory_testing
