// The operator group's JSON form and reader, and the hand-over of nested graphs' tensor data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator_group.h"
#include "tests/ir/json_errors.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/read_error.h"

namespace npu::ir::testing {
namespace {

using ::npu::testing::read_error;

// For texts that are expected to read without error; the failure cases go through read_error.
// EXPECT is used because gtest's ASSERT macros cannot return from a function that has a result.
OperatorGroup read_group(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto group = OperatorGroup::from_value(*value);
  EXPECT_TRUE(group.has_value()) << text << "\n" << base::debug_string(group.error());
  return std::move(group).value();
}

// Collects the indices in the group's own iteration order and does not sort them, so that tests
// can see where an operator is placed.
std::vector<std::uint64_t> group_keys(const OperatorGroup& group) {
  std::vector<std::uint64_t> keys;
  for (const auto& [index, op] : group) keys.push_back(index.value);
  return keys;
}

// A complete operator object to be spliced in by fmt. As an argument its braces stay single, while
// those of the surrounding format strings have to be doubled.
constexpr std::string_view kNoop12 = R"({"name":"a","option":{"Noop":{"input":1,"output":2}}})";

// Keys are written as strings, as JSON requires, and the counter follows as a number even for an
// empty group.
TEST(OperatorGroupJson, WritesOperatorsInInsertionOrderThenTheCounter) {
  EXPECT_EQ(base::to_json_string(OperatorGroup{}), R"({"operators":{},"next_operator_index":0})");
  OperatorGroup group;
  group.add_operator(Operator{"a", kind::Noop{t(1), t(2)}});
  group.add_operator(Operator{"b", kind::Noop{t(2), t(3)}});
  // Index 0 is already in use, so the operator there is replaced: "c" takes the first place from
  // "a", and the counter stays at 2.
  group.insert(OperatorIndex{0}, Operator{"c", kind::Noop{t(1), t(2)}});
  const std::string text = base::to_json_string(group);
  EXPECT_EQ(text,
            R"({"operators":{"0":{"name":"c","option":{"Noop":{"input":1,"output":2}}},)"
            R"("1":{"name":"b","option":{"Noop":{"input":2,"output":3}}}},"next_operator_index":2})");
  // Reading the text back must give an equal group, which covers the order and the counter along
  // with the operators.
  EXPECT_EQ(read_group(text), group);
}

// Both fields are read even if the first fails, so one error can report two problems. The row with
// key "x" also lacks the counter, and both are listed.
TEST(OperatorGroupJson, ReaderFailuresAreCollectedPerField) {
  struct Case {
    std::string text;
    std::string error;
  };
  // The counter can fail in different ways: -1 is an integer outside the range, 1.0 is a number of
  // the wrong form, and "1" is not a number at all. In the last row, operator "2" is bad too but
  // is not reported, since reading stopped at operator "1".
  const Case cases[] = {
      {"[]", invalid("object")},
      {R"({"operators":{"x":1}})",
       field_errors({{"operators", invalid("key")}, {"next_operator_index", "MissingField"}})},
      {R"({"operators":[],"next_operator_index":-1})",
       field_errors({{"operators", invalid("map")}, {"next_operator_index", "OutOfBounds"}})},
      {R"({"operators":{},"next_operator_index":1.0})",
       field_errors({{"next_operator_index", "UnsupportedConversion"}})},
      {R"({"operators":{},"next_operator_index":"1"})",
       field_errors({{"next_operator_index", invalid("unsigned integer")}})},
      // The first bad operator ends the map, unwrapped.
      {fmt::format(R"({{"operators":{{"0":{},"1":{{"name":1,"option":"Noop"}},"2":7}},"next_operator_index":3}})", kNoop12),
       field_errors({{"operators", field_errors({{"name", invalid("string")}, {"option", "MissingEnumVariantContent"}})}})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<OperatorGroup>(c.text), c.error) << c.text;
  }
}

// After reading, the counter is the larger of the stored value and the largest key plus one.
TEST(OperatorGroupJson, KeysAndCounterAsStored) {
  struct Case {
    std::string text;
    std::vector<std::uint64_t> keys;
    std::uint64_t next;
  };
  // Keys 5 and 7 with a stored 9 keep 9, while a stored 3 becomes 7 + 1 = 8. Keys are parsed as
  // numbers, so "+3" and "007" give 3 and 7. For the largest 64-bit key, adding one would wrap to
  // 0, so the counter stays at that maximum.
  const Case cases[] = {
      // The counter is kept when it lies above every key...
      {fmt::format(R"({{"operators":{{"5":{0},"7":{0}}},"next_operator_index":9}})", kNoop12), {5, 7}, 9},
      // ...and raised past the largest key when it does not.
      {fmt::format(R"({{"operators":{{"5":{0},"7":{0}}},"next_operator_index":3}})", kNoop12), {5, 7}, 8},
      {fmt::format(R"({{"operators":{{"+3":{0},"007":{0}}},"next_operator_index":0}})", kNoop12), {3, 7}, 8},
      {fmt::format(R"({{"operators":{{"18446744073709551615":{0}}},"next_operator_index":0}})", kNoop12),
       {18446744073709551615u}, 18446744073709551615u},
  };
  for (const Case& c : cases) {
    const OperatorGroup group = read_group(c.text);
    EXPECT_EQ(group_keys(group), c.keys) << c.text;
    EXPECT_EQ(group.next_operator_index, c.next) << c.text;
  }
}

TEST(OperatorGroupJson, AKeyMetTwiceKeepsTheLaterOperatorAtTheEarlierPlace) {
  // "1" and "01" are different strings to the JSON parser but the same index to the group, so the
  // clash arises when the group is built.
  const OperatorGroup group = read_group(
      R"({"operators":{"1":{"name":"first","option":{"Noop":{"input":1,"output":2}}},)"
      R"("0":{"name":"zero","option":{"Noop":{"input":0,"output":1}}},)"
      R"("01":{"name":"later","option":{"Noop":{"input":1,"output":2}}}},"next_operator_index":2})");
  // The order is that of the text, 1 before 0, and not ascending. The later operator takes over
  // the place and does not move to the end.
  EXPECT_EQ(group_keys(group), (std::vector<std::uint64_t>{1, 0}));
  EXPECT_EQ(group.get(OperatorIndex{1}).name, "later");
}

TEST(OperatorGroupJson, InsertionAfterReadingNeverReplacesAStoredOperator) {
  OperatorGroup group = read_group(
      fmt::format(R"({{"operators":{{"4":{}}},"next_operator_index":2}})", kNoop12));
  // Key 4 raised the stored counter from 2 to 5. Had it stayed at 2, the third added operator
  // would have landed on index 4.
  EXPECT_EQ(group.add_operator(Operator{"new", kind::Noop{t(5), t(6)}}), OperatorIndex{5});
  EXPECT_EQ(group.get(OperatorIndex{4}).name, "a");
}

// ---- Tensor data of nested graphs ----

ir_common::TensorLike tensor_with(std::vector<std::uint8_t> bytes) {
  // The length is read here, before the bytes are moved into the buffer below; after the move the
  // vector could no longer supply it.
  ir_common::TensorLike tensor = ir_common::TensorLike::from_sizes(
      {bytes.size()}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
  return tensor;
}

// A Repeat at index 1 whose graph holds tensors with data and a SubGraph at index 0 whose graph
// holds data too.
OperatorGroup nested_group() {
  // small_graph() brings no tensors, so the two pushed here get indices 0 and 1. The inner graphs
  // are filled from the inside out, each before it goes into the operator that holds it.
  Graph innermost = small_graph();
  innermost.tensors.push(tensor_with({1, 2, 3}));
  innermost.tensors.push(tensor_with({4}));
  Graph middle = small_graph();
  middle.tensors.push(tensor_with({5, 6}));
  // A tensor without data still counts: the tests expect a buffer for it when the data is taken.
  middle.tensors.push(tensor_with({}));
  middle.operators.add_operator(Operator{"sub", kind::SubGraph{{t(0)}, {t(1)}, innermost}});
  OperatorGroup group;
  group.add_operator(Operator{"noop", kind::Noop{t(1), t(2)}});
  group.add_operator(Operator{"repeat", kind::Repeat{{t(1)}, {t(2)}, middle, 2}});
  return group;
}

// Fits only groups laid out like nested_group(), with the Repeat at index 1; for another kind
// there, get_if would find no Repeat to read.
const Graph& repeat_graph(const OperatorGroup& group) {
  return group.get(OperatorIndex{1}).option.get_if<kind::Repeat>()->inner.get();
}
// Goes through the Repeat's graph, so it depends on the same layout and on the SubGraph being at
// index 0 inside.
const Graph& sub_graph(const OperatorGroup& group) {
  return repeat_graph(group).operators.get(OperatorIndex{0}).option.get_if<kind::SubGraph>()->inner.get();
}

// Lists the addresses in a fixed order, the Repeat's tensors first and the SubGraph's after them,
// so that lists taken at two moments can be compared entry by entry.
std::vector<const std::byte*> data_addresses(const OperatorGroup& group) {
  std::vector<const std::byte*> out;
  for (const Graph* graph : {&repeat_graph(group), &sub_graph(group)}) {
    for (const auto& [index, tensor] : graph->tensors.inner.map) {
      out.push_back(tensor.buffer.as_bytes().data());
    }
  }
  return out;
}

// Equality alone would also hold if the bytes had been copied. Comparing addresses as well shows
// that the same memory went out and came back.
TEST(OperatorGroupBuffers, TakeAndPutBackRestoreTheSameBuffers) {
  OperatorGroup group = nested_group();
  const OperatorGroup before = group;
  const std::vector<const std::byte*> addresses = data_addresses(group);

  ir_common::NestedBufferMap taken = group.take_buffers();
  // The group itself owns no tensors, so its own level is empty and all data sits under the
  // children.
  EXPECT_TRUE(taken.buffers.empty());
  ASSERT_EQ(taken.children.size(), 1u);
  // Children are keyed by operator index. The Noop at 0 has no graph and gets no entry, which is
  // why the map has one child.
  const ir_common::NestedBufferMap& repeat = taken.children.at(1);
  EXPECT_EQ(repeat.buffers.size(), 2u);
  ASSERT_EQ(repeat.children.size(), 1u);
  EXPECT_EQ(repeat.children.at(0).buffers.size(), 2u);
  // The tensor stays in its graph while its data is out; just the buffer is left with size 0.
  EXPECT_EQ(sub_graph(group).tensors.get(t(0)).buffer.size(), 0u);
  // Confirms that taking really changed the group, without which the equality after putting back
  // would prove nothing.
  EXPECT_NE(group, before);

  // Putting back consumes the map, so it is moved in and not read afterwards.
  auto status = group.put_buffers(std::move(taken));
  ASSERT_TRUE(status.has_value()) << status.error().message();
  EXPECT_EQ(group, before);
  EXPECT_EQ(data_addresses(group), addresses);
}

TEST(OperatorGroupBuffers, GroupWithoutGraphsHandsOverNothing) {
  OperatorGroup group;
  group.add_operator(Operator{"noop", kind::Noop{t(1), t(2)}});
  const OperatorGroup before = group;
  ir_common::NestedBufferMap taken = group.take_buffers();
  // A group without nested graphs gives a map with neither buffers nor children, and such a map is
  // accepted on the way back.
  EXPECT_TRUE(taken.empty());
  ASSERT_TRUE(group.put_buffers(std::move(taken)).has_value());
  EXPECT_EQ(group, before);
}

TEST(OperatorGroupBuffers, PutBackFailures) {
  // The child is itself empty, which shows that the index is checked even when there is no data to
  // deliver.
  auto children_at = [](std::uint64_t index) {
    ir_common::NestedBufferMap map;
    map.children[index] = ir_common::NestedBufferMap{};
    return map;
  };
  // Data at the top level has no tensor to go to in a group, so it is refused.
  ir_common::NestedBufferMap with_buffers;
  with_buffers.buffers[0] = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{1});
  ir_common::NestedBufferMap missing_nested_tensor;
  // Index 1 is the Repeat, so the call gets as far as its graph, which has tensors 0 and 1 but no
  // 9. operator[] creates the child on the way.
  missing_nested_tensor.children[1].buffers[9] = ir_common::Buffer();
  struct Case {
    const char* what;
    ir_common::NestedBufferMap map;
    std::string message;
  };
  std::vector<Case> cases;
  cases.push_back({"top-level buffers", with_buffers, "Condition failed: `buffers.is_empty()`"});
  cases.push_back({"an index the group lacks", children_at(4), "no operator exists for 4"});
  cases.push_back({"a nested tensor the graph lacks", missing_nested_tensor, "no tensor exists for 9"});
  // The loop takes each case by non-const reference so that its map can be moved out, and each
  // case gets a fresh group, so none depends on what an earlier call left behind.
  for (Case& c : cases) {
    OperatorGroup group = nested_group();
    auto status = group.put_buffers(std::move(c.map));
    ASSERT_TRUE(status.is_error()) << c.what;
    EXPECT_EQ(status.error().message(), c.message) << c.what;
  }
}

// The complement of the missing-index case: here the operator exists, but its kind holds no graph,
// and the message says so.
TEST(OperatorGroupBuffers, NoopAtFourHasNoGraph) {
  OperatorGroup group;
  // Five insertions give indices 0 to 4, so 4 is the last operator in the group.
  for (int i = 0; i < 5; ++i) group.add_operator(Operator{"noop", kind::Noop{t(1), t(2)}});
  ir_common::NestedBufferMap map;
  map.children[4] = ir_common::NestedBufferMap{};
  auto status = group.put_buffers(std::move(map));
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().message(), "O#4 does not have a graph");
}

}  // namespace
}  // namespace npu::ir::testing
