// The IR value's container bytes: round trips of the three DFG levels with their tensor data,
// the nesting of the data, and the reader's failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "base/panic.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/velmora_ir.h"
#include "ir/kernels/vector_ops.h"
#include "ir/graph/stored_form.h"
#include "tests/container/container_fixtures.h"
#include "tests/support/read_error.h"

namespace npu::container {
namespace {

using fixtures::Bytes;
using ir::Graph;
using ir::Operator;
using ir_common::TensorIndex;
using ir_common::TensorLike;

TensorIndex ti(std::uint64_t n) { return TensorIndex{n}; }

TensorLike bytes_tensor(std::vector<std::uint8_t> bytes) {
  TensorLike tensor = TensorLike::from_sizes({bytes.size()}, ir_common::ElementType(ir_common::ElementKind::Bool));
  tensor.buffer = ir_common::Buffer::from_vec(std::move(bytes));
  return tensor;
}

// Tensors 0 -> 1 -> 2 with data, a Noop at 0 and `nested` at 1.
Graph graph_holding(ir::OperatorKind nested) {
  ir::SerializedGraph stored;
  stored.tensors.push(bytes_tensor({1, 2, 3}));
  stored.tensors.push(bytes_tensor({}));
  stored.tensors.push(bytes_tensor({9}));
  stored.inputs = {ti(0)};
  stored.outputs = {ti(2)};
  stored.operators.add_operator(Operator{"noop", ir::kind::Noop{ti(0), ti(1)}});
  stored.operators.add_operator(Operator{"nested", std::move(nested)});
  return Graph::from_serialized(std::move(stored));
}

// %2 = %1 * constant, reading tensor 1.
ir::VectorOps vector_program(ir::Operand constant) {
  return ir::VectorOps{{ir::DefId{1}},
                       {ir::Instruction{ir::DefId{2},
                                        {ir::expr::Binary{ir::VeBinaryOp::MulF, ir::Operand::of_tensor(1),
                                                          std::move(constant)}},
                                        ""}}};
}

// A Repeat whose graph holds data and a SubGraph whose graph holds data too.
Graph nested_dfg() {
  Graph innermost = graph_holding(ir::kind::Noop{ti(1), ti(2)});
  Graph middle = graph_holding(ir::kind::SubGraph{{ti(1)}, {ti(2)}, innermost});
  return graph_holding(ir::kind::Repeat{{ti(1)}, {ti(2)}, middle, 3});
}

ClusteredGraph clustered(std::size_t internal) {
  ClusteredGraph graph;
  graph.tensors.push(bytes_tensor({4, 5}));
  graph.tensors.push(bytes_tensor({6}));
  graph.inputs = {ti(0)};
  graph.outputs = {ti(1)};
  graph.dram_weight_tensors = {ti(0)};
  for (std::size_t i = 0; i < internal; ++i) {
    ir::OperatorGroup group;
    group.add_operator(Operator{"sub", ir::kind::SubGraph{{ti(0)}, {ti(1)}, graph_holding(ir::kind::Noop{ti(1), ti(2)})}});
    graph.internal_subgraphs.push_back(std::move(group));
  }
  graph.external_operators.add_operator(
      Operator{"ext", ir::kind::SubGraph{{ti(0)}, {ti(1)}, graph_holding(ir::kind::Noop{ti(1), ti(2)})}});
  return graph;
}

VelmoraIR round_trip(const VelmoraIR& ir) {
  auto bytes = ir.to_bytes();
  EXPECT_TRUE(bytes.has_value()) << bytes.error().message();
  auto read = VelmoraIR::from_bytes(*bytes);
  EXPECT_TRUE(read.has_value()) << read.error().message();
  return std::move(read).value();
}

std::string error_of(std::span<const std::uint8_t> bytes) {
  auto read = VelmoraIR::from_bytes(bytes);
  return read.has_value() ? "<read>" : read.error().message();
}

std::vector<std::uint8_t> container_of(std::string_view text, std::vector<std::uint8_t> map) {
  return Bytes{}.text(text).raw(std::move(map)).data;
}

TEST(VelmoraIrBytes, DfgLevelsReadBackEqualWithTheirData) {
  const VelmoraIR dfg{nested_dfg()};
  EXPECT_EQ(std::get<Graph>(round_trip(dfg).value), std::get<Graph>(dfg.value));

  const VelmoraIR lowered{LoweredGraph{nested_dfg()}};
  EXPECT_EQ(std::get<LoweredGraph>(round_trip(lowered).value), std::get<LoweredGraph>(lowered.value));

  for (std::size_t internal : {0, 2}) {
    const VelmoraIR ir{clustered(internal)};
    const VelmoraIR read = round_trip(ir);
    const auto& got = std::get<ClusteredGraph>(read.value);
    EXPECT_EQ(base::to_json_string(got), base::to_json_string(std::get<ClusteredGraph>(ir.value)));
    EXPECT_EQ(got.tensors.get(ti(0)).buffer.as_bytes().size(), 2u);
    const Graph& ext = got.external_operators.get(ir::OperatorIndex{0}).option.get_if<ir::kind::SubGraph>()->inner.get();
    EXPECT_EQ(ext.tensors.get(ti(0)).buffer.size(), 3u) << internal;
  }
}

TEST(VelmoraIrBytes, VectorOperationKindsReadBack) {
  ir::kind::LowLevelBinaryOp binary{ti(1), ti(1), {}, ti(2),
                                    vector_program(ir::Operand::of_float(0.25f)),
                                    vector_program(ir::Operand::of_int(-7)),
                                    ir::Instruction{ir::DefId{9}, {ir::expr::Identity{ir::Operand::of_tensor(1)}}, "bin"},
                                    vector_program(ir::Operand::of_float(-3e38f))};
  for (const VelmoraIR& dfg : {VelmoraIR{graph_holding(ir::kind::LowLevelVectorOps{
                                   {ti(1)}, ti(2), vector_program(ir::Operand::of_float(1.5f))})},
                               VelmoraIR{graph_holding(std::move(binary))}}) {
    EXPECT_EQ(std::get<Graph>(round_trip(dfg).value), std::get<Graph>(dfg.value));
  }
}

TEST(VelmoraIrBytes, NestingOfTheTakenData) {
  VelmoraIR none{clustered(0)};
  const auto taken = take_from_ir(none);
  ASSERT_EQ(taken.children.size(), 1u);
  EXPECT_TRUE(taken.children.contains(0));  // the external operators, with no internal sub-graph
  EXPECT_TRUE(taken.children.at(0).buffers.empty());
  EXPECT_EQ(taken.children.at(0).children.at(0).buffers.size(), 3u);

  VelmoraIR two{clustered(2)};
  EXPECT_EQ(take_from_ir(two).children.size(), 3u);

  // A SubGraph whose graph has no tensors still gets its child: 16 zero bytes at the end.
  Graph empty_inner;
  ir::SerializedGraph stored;
  stored.tensors.push(bytes_tensor({}));
  stored.tensors.push(bytes_tensor({}));
  stored.outputs = {ti(1)};
  stored.operators.add_operator(Operator{"sub", ir::kind::SubGraph{{ti(0)}, {ti(1)}, empty_inner}});
  auto bytes = VelmoraIR{Graph::from_serialized(std::move(stored))}.to_bytes();
  ASSERT_TRUE(bytes.has_value()) << bytes.error().message();
  const std::vector<std::uint8_t> tail(bytes->end() - 32, bytes->end());
  EXPECT_EQ(tail, Bytes{}.u64(1).u64(0).u64(0).u64(0).data);
}

TEST(VelmoraIrBytes, SharedDataIsWrittenPerTensorAndNotSharedAfterReading) {
  ir::SerializedGraph stored;
  const TensorLike shared = bytes_tensor(std::vector<std::uint8_t>(1000, 7));
  stored.tensors.push(shared);
  stored.tensors.push(shared);
  stored.outputs = {ti(0), ti(1)};
  const VelmoraIR ir{Graph::from_serialized(std::move(stored))};
  VelmoraIR copy = ir;
  const auto taken = take_from_ir(copy);
  ASSERT_EQ(taken.buffers.size(), 2u);
  for (const auto& [index, buffer] : taken.buffers) EXPECT_EQ(buffer.size(), 1000u) << index;

  auto bytes = ir.to_bytes();
  ASSERT_TRUE(bytes.has_value());
  // The caller's value keeps its data.
  EXPECT_EQ(std::get<Graph>(ir.value).tensors.get(ti(0)).buffer.size(), 1000u);
  auto read = VelmoraIR::from_bytes(*bytes);
  ASSERT_TRUE(read.has_value());
  const Graph& graph = std::get<Graph>(read->value);
  EXPECT_FALSE(graph.tensors.get(ti(0)).buffer.shares_storage_with(graph.tensors.get(ti(1)).buffer));
  EXPECT_EQ(graph.tensors.get(ti(1)).buffer.size(), 1000u);
}

// Keeps every piece it is given, with the address it came from.
struct RecordingSink final : ByteSink {
  std::vector<std::uint8_t> bytes;
  std::vector<const std::uint8_t*> sources;
  base::Status write(std::span<const std::uint8_t> piece) override {
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    sources.push_back(piece.data());
    return {};
  }
};

void collect_data(const ir_common::NestedBufferMap& map, std::vector<const std::uint8_t*>& out) {
  for (const auto& [index, buffer] : map.buffers) {
    if (buffer.size() != 0) out.push_back(reinterpret_cast<const std::uint8_t*>(buffer.as_bytes().data()));
  }
  for (const auto& [key, child] : map.children) collect_data(child, out);
}

TEST(VelmoraIrBytes, PreparedContainerCopiesEachBufferOnceStraightFromItsMemory) {
  const VelmoraIR ir{nested_dfg()};
  const std::vector<std::uint8_t> expected = ir.to_bytes().value();
  const PreparedContainer prepared = ir.prepare_container().value();
  ASSERT_EQ(prepared.size(), expected.size());

  RecordingSink sink;
  ASSERT_TRUE(prepared.write(sink).has_value());
  EXPECT_EQ(sink.bytes, expected);
  // Every tensor's data, at every nesting level, reaches the sink once, from the tensor's own
  // block: nothing was copied on the way.
  VelmoraIR copy = ir;
  std::vector<const std::uint8_t*> data;
  collect_data(take_from_ir(copy), data);
  ASSERT_EQ(data.size(), 6u);  // two tensors with data in each of the three graphs
  for (const std::uint8_t* block : data) {
    EXPECT_EQ(std::count(sink.sources.begin(), sink.sources.end(), block), 1);
  }

  std::vector<std::uint8_t> memory(prepared.size());
  prepared.write_into(memory);
  EXPECT_EQ(memory, expected);
  std::vector<std::uint8_t> short_by_one(prepared.size() - 1);
  EXPECT_THROW(prepared.write_into(short_by_one), base::Panic);
}

constexpr std::string_view kOneTensorDfg =
    R"({"Dfg":{"tensors":{"inner":{"0":{"shape":{"UnlabeledShape":{"inner":{"sizes":[2]}}},"element_type":"Bool","buffer":[5,6],"name":"","source":"Unknown","buffer_type":"Sram"}}},"inputs":[],"outputs":[0],"operators":{"operators":{},"next_operator_index":0},"hidden_outputs":[]}})";

TEST(VelmoraIrBytes, DataFromTheMapAndFromTheText) {
  const auto data_of = [](const std::vector<std::uint8_t>& bytes) {
    auto read = VelmoraIR::from_bytes(bytes);
    EXPECT_TRUE(read.has_value()) << read.error().message();
    const auto data = std::get<Graph>(read->value).tensors.get(ti(0)).buffer.as_bytes();
    std::vector<std::uint8_t> out;
    for (std::byte b : data) out.push_back(static_cast<std::uint8_t>(b));
    return out;
  };
  // No entry: the text's data stays.
  EXPECT_EQ(data_of(container_of(kOneTensorDfg, Bytes{}.u64(0).u64(0).data)),
            (std::vector<std::uint8_t>{5, 6}));
  // A repeated index: the later entry wins; trailing bytes after the map are ignored.
  EXPECT_EQ(data_of(container_of(kOneTensorDfg, Bytes{}.u64(2).u64(0).u64(1).raw({1}).u64(0).u64(2).raw({3, 4}).u64(0).raw({0xff}).data)),
            (std::vector<std::uint8_t>{3, 4}));
}

TEST(VelmoraIrBytes, ReaderFailures) {
  const auto empty_map = Bytes{}.u64(0).u64(0).data;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;
  };
  const std::string dfg_value = std::string(kOneTensorDfg).substr(7, kOneTensorDfg.size() - 8);
  std::string noop_at_4(kOneTensorDfg);
  noop_at_4.replace(noop_at_4.find(R"("operators":{})"), 14,
                    R"("operators":{"4":{"name":"n","option":{"Noop":{"input":0,"output":0}}}})");
  // No buffers, one empty child under `key`.
  const auto child_0_and_4 = [](std::uint64_t key) { return Bytes{}.u64(0).u64(1).u64(key).u64(0).u64(0).data; };
  const Case cases[] = {
      {"Lir before Dfg", container_of(R"({"Lir":{},"Dfg":)" + dfg_value + "}", empty_map), "<read>"},
      {"bare name", container_of(R"("Dfg")", empty_map), "missing enum variant content"},
      {"unknown key", container_of(R"({"Dag":{}})", empty_map), "unknown enum variant"},
      {"array", container_of("[]", empty_map), "invalid value (enum variant expected)"},
      {"seven bytes", std::vector<std::uint8_t>(7, 0), "io error: unexpected end of file"},
      {"child for a Noop", container_of(noop_at_4, child_0_and_4(4)), "O#4 does not have a graph"},
      {"child for an absent operator", container_of(kOneTensorDfg, child_0_and_4(0)),
       "no operator exists for 0"},
      {"missing tensor", container_of(kOneTensorDfg, Bytes{}.u64(1).u64(3).u64(0).u64(0).data),
       "no tensor exists for 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of(c.bytes), c.message) << c.what;
  }
  const std::string trailing = error_of(container_of(std::string(kOneTensorDfg) + " x", empty_map));
  EXPECT_NE(trailing.find("line 1"), std::string::npos) << trailing;
}

// The frame check reads the text's level key and walks the data's map: a level's content and
// the data themselves are left to the reader the bytes go to.
TEST(VelmoraIrBytes, ContainerFrames) {
  const auto empty_map = Bytes{}.u64(0).u64(0).data;
  const std::string no_level =
      "its text names no IR level (Dfg, LoweredDfg, ClusteredDfg, Lir, ResourceLir or Edf)";
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string message;  // empty: the frame is a container's
  };
  const Case cases[] = {
      {"a DFG", container_of(kOneTensorDfg, empty_map), ""},
      {"a level of unread content", container_of(R"({"Lir":7})", empty_map), ""},
      {"a level without its data", container_of(R"({"Lir":7})", {}),
       "io error: unexpected end of file"},
      {"data cut off", container_of(kOneTensorDfg, Bytes{}.u64(1).u64(0).u64(8).raw({1, 2}).data),
       "io error: unexpected end of file"},
      {"a child map cut off", container_of(kOneTensorDfg, Bytes{}.u64(0).u64(1).u64(0).data),
       "io error: unexpected end of file"},
      {"seven bytes", std::vector<std::uint8_t>(7, 0), "io error: unexpected end of file"},
      {"a text longer than the bytes", Bytes{}.u64(9).raw({'{', '}'}).data,
       "io error: unexpected end of file"},
      {"a level as a bare name", container_of(R"("Dfg")", empty_map), no_level},
      {"an unknown key", container_of(R"({"Dag":{}})", empty_map), no_level},
  };
  for (const Case& c : cases) {
    const base::Status frame = check_container_frame(c.bytes);
    EXPECT_EQ(frame.is_error() ? frame.error().message() : "", c.message) << c.what;
  }
  const base::Status not_json = check_container_frame(container_of("{{", empty_map));
  ASSERT_TRUE(not_json.is_error());
  EXPECT_NE(not_json.error().message().find("line 1"), std::string::npos);
}

TEST(VelmoraIrBytes, ValueThatDoesNotReadBackIsRefused) {
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    ir::OperatorKind kind;
    std::string field;
  };
  const Case cases[] = {
      {ir::kind::LowLevelTrim{ti(1), ti(2), ir_common::AxisTag::dummy(), 1, kNan}, "mask_value"},
      {ir::kind::Aten{{ti(1)}, {ti(2)},
                      aten::Aten(aten::op::NativeBatchNormLegitNoTraining{std::nullopt, std::nullopt,
                                                                          std::nan(""), 1e-5})},
       "momentum"},
      {ir::kind::LowLevelVectorOps{{ti(1)}, ti(2), vector_program(ir::Operand::of_float(kNan))}, "inner"},
  };
  for (const Case& c : cases) {
    auto bytes = VelmoraIR{graph_holding(c.kind)}.to_bytes();
    ASSERT_TRUE(bytes.is_error()) << c.field;
    EXPECT_NE(bytes.error().message().find(c.field + ": invalid value (number expected)"), std::string::npos)
        << bytes.error().message();
  }
}

// A chain of Noops over `n` tensors with data, ending in `last`.
Graph long_chain(std::size_t n, ir::OperatorKind last) {
  ir::SerializedGraph stored;
  for (std::size_t i = 0; i < n; ++i) stored.tensors.push(bytes_tensor({static_cast<std::uint8_t>(i), 7}));
  stored.inputs = {ti(0)};
  stored.outputs = {ti(n - 1)};
  for (std::size_t i = 0; i + 2 < n; ++i) {
    stored.operators.add_operator(Operator{"noop" + std::to_string(i), ir::kind::Noop{ti(i), ti(i + 1)}});
  }
  stored.operators.add_operator(Operator{"last", std::move(last)});
  return Graph::from_serialized(std::move(stored));
}

// Large values, whose check hands its memory back to the system before returning, are checked
// and read back the same way.
TEST(VelmoraIrBytes, LargeValuesAreCheckedAndReadBack) {
  const std::size_t n = 3000;
  const VelmoraIR ir{long_chain(n, ir::kind::Noop{ti(n - 2), ti(n - 1)})};
  auto prepared = ir.prepare_container();
  ASSERT_TRUE(prepared.has_value()) << prepared.error().message();
  ASSERT_GT(prepared->size(), std::size_t{256} << 10);
  EXPECT_EQ(std::get<Graph>(VelmoraIR::from_bytes(prepared->to_bytes()).value().value),
            std::get<Graph>(ir.value));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  auto refused = VelmoraIR{long_chain(n, ir::kind::LowLevelTrim{ti(n - 2), ti(n - 1),
                                                                 ir_common::AxisTag::dummy(), 1, nan})}
                     .to_bytes();
  ASSERT_TRUE(refused.is_error());
  EXPECT_NE(refused.error().message().find("mask_value: invalid value (number expected)"),
            std::string::npos)
      << refused.error().message();
}

TEST(VelmoraIrBytes, PerTensorQuantisationIsCheckedWhenDataIsPutBack) {
  std::string text(kOneTensorDfg);
  text.replace(text.find(R"("Bool")"), 6,
               R"({"Int8":{"quantization_info":{"quantization_parameters":[{"min":-1.0,"max":1.0},{"min":0.0,"max":1.0}],"axes":[]}}})");
  const std::string message = error_of(container_of(text, Bytes{}.u64(1).u64(0).u64(2).raw({1, 2}).u64(0).data));
  EXPECT_TRUE(message.starts_with("per-tensor quantization(")) << message;
  EXPECT_TRUE(message.ends_with(") should have a single parameter")) << message;
}

TEST(DfgPayloadReaders, Cases) {
  using ::npu::testing::read_error;
  EXPECT_EQ(read_error<ClusteredGraph>(
                R"({"inputs":"x","outputs":[],"hidden_outputs":[],"dram_weight_tensors":[],"internal_subgraphs":[],"external_operators":{"operators":{},"next_operator_index":0}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "tensors", error: MissingField }, NamedFieldError { field: "inputs", error: InvalidValue("array") }] }))");
  EXPECT_EQ(read_error<LoweredGraph>("[]"), R"(InvalidValue("object"))");
  EXPECT_EQ(read_error<LoweredGraph>("{}"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "graph", error: MissingField }] }))");
  EXPECT_EQ(read_error<TensorAddressMap<SramAddress>>(R"({"address_map":{"1":{"inner":4294967296}}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "address_map", error: NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "inner", error: OutOfBounds }] }) }] }))");
  EXPECT_EQ(read_error<TensorAddressMap<SramAddress>>(R"({"address_map":{"1":7}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "address_map", error: InvalidValue("object") }] }))");
  EXPECT_EQ(read_error<TensorAddressMap<std::uint64_t>>(R"({"address_map":{"x":7}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "address_map", error: InvalidValue("key") }] }))");
  EXPECT_EQ(read_error<ExecutionAddressMap>(
                R"({"sram":{"address_map":{}},"trf":{"address_map":{"1":"Half"}},"vrf":{"address_map":{}},"spm":{"address_map":{"2":{"inner":3}}}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "trf", error: NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "address_map", error: UnknownEnumVariant }] }) }] }))");
  EXPECT_EQ(read_error<TensorAddressMap<isa::HalfKind>>(R"({"address_map":{"1":{"FirstHalf":null}}})"), "<read>");
  EXPECT_EQ(read_error<TensorBlockLocation>(R"({"tensor_index":"1","block_index":2,"offset":-1})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "tensor_index", error: InvalidValue("unsigned integer") }, NamedFieldError { field: "offset", error: OutOfBounds }, NamedFieldError { field: "size_in_bytes", error: MissingField }] }))");
  EXPECT_EQ(read_error<ir::SyncCommandKind>(R"({"Recv":"CoreCluster"})"), "<read>");
  EXPECT_EQ(read_error<ir::SyncCommandKind>(R"({"Send":"Everywhere"})"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<ir::SyncCommandKind>(R"("Send")"), "MissingEnumVariantContent");
  auto recv = base::from_json_text<ir::SyncCommandKind>(R"({"Recv":"CoreCluster"})");
  ASSERT_TRUE(recv.has_value());
  EXPECT_EQ(*recv, ir::SyncCommandKind::recv(ir::SyncKind::CoreCluster));
}

}  // namespace
}  // namespace npu::container
