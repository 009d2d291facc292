// The IR value's levels and its container bytes. Each level is one row of kLevels: its name
// and its four steps.

#include "container/velmora_ir.h"

#include <malloc.h>

#include <array>
#include <string>
#include <utility>

#include "base/assert.h"
#include "base/from_value.h"
#include "base/json_parse_released.h"
#include "base/json_writer.h"
#include "container/byte_reader.h"
#include "container/framing.h"
#include "container/lir/program_buffers.h"
#include "container/messages.h"

namespace npu::container {

namespace {

using base::FromValueError;
using ir_common::NestedBufferMap;

ir_common::NestedBufferMap take_from_graph(ir::Graph& graph) {
  return NestedBufferMap{graph.tensors.take_buffers(), graph.operators.take_buffers().children};
}

// The steps of one level over the payload of variant index I.
struct Level {
  const char* name;
  void (*write)(base::JsonWriter&, const VelmoraIR::Value&);
  base::Result<VelmoraIR::Value, FromValueError> (*read)(const base::JsonValue&);
  NestedBufferMap (*take)(VelmoraIR::Value&);
  base::Status (*put)(VelmoraIR::Value&, NestedBufferMap);
};

template <class Payload>
void write_payload(base::JsonWriter& w, const VelmoraIR::Value& value) {
  base::json_write(w, std::get<Payload>(value));
}

template <class Payload>
base::Result<VelmoraIR::Value, FromValueError> read_payload(const base::JsonValue& value) {
  auto payload = base::from_value<Payload>(value);
  if (payload.is_error()) return std::move(payload).error();
  return VelmoraIR::Value(std::move(payload).value());
}

NestedBufferMap take_dfg(VelmoraIR::Value& value) { return take_from_graph(std::get<ir::Graph>(value)); }
NestedBufferMap take_lowered(VelmoraIR::Value& value) {
  return take_from_graph(std::get<LoweredGraph>(value).graph);
}
NestedBufferMap take_clustered(VelmoraIR::Value& value) {
  return take_from_clustered_graph(std::get<ClusteredGraph>(value));
}
NestedBufferMap take_edf(VelmoraIR::Value& value) { return std::get<EdfGraph>(value).take_buffers(); }
template <class Program>
NestedBufferMap take_program(VelmoraIR::Value& value) {
  return take_from_program(std::get<Program>(value));
}
base::Status put_dfg(VelmoraIR::Value& value, NestedBufferMap map) {
  return ir::put_into_graph(std::get<ir::Graph>(value), std::move(map));
}
base::Status put_lowered(VelmoraIR::Value& value, NestedBufferMap map) {
  return ir::put_into_graph(std::get<LoweredGraph>(value).graph, std::move(map));
}
base::Status put_clustered(VelmoraIR::Value& value, NestedBufferMap map) {
  return put_into_clustered_graph(std::get<ClusteredGraph>(value), std::move(map));
}
base::Status put_edf(VelmoraIR::Value& value, NestedBufferMap map) {
  return std::get<EdfGraph>(value).put_buffers(std::move(map));
}
template <class Program>
base::Status put_program(VelmoraIR::Value& value, NestedBufferMap map) {
  return put_into_program(std::get<Program>(value), std::move(map));
}

// Rows in variant order; a row's position is its level's variant index.
const std::array<Level, 6> kLevels = {{
    {"Dfg", &write_payload<ir::Graph>, &read_payload<ir::Graph>, &take_dfg, &put_dfg},
    {"LoweredDfg", &write_payload<LoweredGraph>, &read_payload<LoweredGraph>, &take_lowered,
     &put_lowered},
    {"ClusteredDfg", &write_payload<ClusteredGraph>, &read_payload<ClusteredGraph>,
     &take_clustered, &put_clustered},
    {"Lir", &write_payload<Lir>, &read_payload<Lir>, &take_program<Lir>, &put_program<Lir>},
    {"ResourceLir", &write_payload<ResourceLir>, &read_payload<ResourceLir>,
     &take_program<ResourceLir>, &put_program<ResourceLir>},
    {"Edf", &write_payload<EdfGraph>, &read_payload<EdfGraph>, &take_edf, &put_edf},
}};


}  // namespace

base::Status check_container_frame(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  const std::uint64_t length = NPU_TRY(reader.read_u64());
  const std::span<const std::uint8_t> text = NPU_TRY(reader.read_bytes(length));
  const base::JsonDocument document = NPU_TRY(base::parse_json_text(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
  const bool names_a_level = std::any_of(kLevels.begin(), kLevels.end(), [&](const Level& level) {
    return document.root().find(level.name) != nullptr;
  });
  if (!names_a_level) return base::make_error(std::string(messages::kNoLevel));
  return skip_nested_buffer_map(reader);
}

ir_common::NestedBufferMap take_from_ir(VelmoraIR& ir) {
  return kLevels[ir.value.index()].take(ir.value);
}

ir_common::NestedBufferMap take_from_clustered_graph(ClusteredGraph& graph) {
  NestedBufferMap taken{graph.tensors.take_buffers(), {}};
  std::uint64_t key = 0;
  for (ir::OperatorGroup& group : graph.internal_subgraphs) {
    taken.children.emplace(key++, NestedBufferMap{{}, group.take_buffers().children});
  }
  taken.children.emplace(key, NestedBufferMap{{}, graph.external_operators.take_buffers().children});
  return taken;
}

base::Status put_into_clustered_graph(ClusteredGraph& graph, ir_common::NestedBufferMap map) {
  NPU_TRY(graph.tensors.restore_buffers(std::move(map.buffers)));
  const std::size_t n = graph.internal_subgraphs.size();
  for (std::size_t i = 0; i <= n; ++i) {
    auto child = map.children.extract(i);
    if (child.empty()) return base::make_error(std::string(messages::kNoChildEntry));
    ir::OperatorGroup& group = i < n ? graph.internal_subgraphs[i] : graph.external_operators;
    NPU_TRY(group.put_buffers(std::move(child.mapped())));
  }
  return {};
}

base::Result<VelmoraIR, base::FromValueError> VelmoraIR::from_value(const base::JsonValue& value) {
  if (value.is_string()) {
    for (const Level& level : kLevels) {
      if (value.as_string() == level.name) return FromValueError::missing_enum_variant_content();
    }
    return FromValueError::unknown_enum_variant();
  }
  if (!value.is_object()) return FromValueError::invalid_value("enum variant");
  for (const Level& level : kLevels) {
    const base::JsonValue* payload = value.find(level.name);
    if (payload == nullptr) continue;
    auto read = level.read(*payload);
    if (read.is_error()) return std::move(read).error();
    return VelmoraIR{std::move(read).value()};
  }
  return FromValueError::unknown_enum_variant();
}

namespace {

using JsonParse = base::Result<base::JsonDocument> (*)(std::string_view, std::size_t);

// Texts from this size on leave enough freed memory after the check (parser, document and the
// value read back: ten or more times the text) to be worth a walk over the heap.
constexpr std::size_t kReleaseAfterCheckFrom = std::size_t{64} << 10;

// Freed, the check's memory would stay in the heap's resident pages, and the container's bytes
// (as large as all its tensor data, from pages of their own) would be allocated on top of it.
// Handing the heap's free pages back to the system first leaves the peak at the bytes and the
// text.
void release_check_memory(std::size_t text_size) {
#if defined(__GLIBC__)
  if (text_size >= kReleaseAfterCheckFrom) malloc_trim(0);
#endif
}

// The reading half of from_bytes, after the frame is split: parse, read, put the data back.
base::Result<VelmoraIR> read_parts(std::string_view json_text, NestedBufferMap buffers,
                                   JsonParse parse) {
  auto value = parse(json_text, base::kMaxJsonDepth);
  if (value.is_error()) return std::move(value).error();
  auto ir = VelmoraIR::from_value(*value);
  if (ir.is_error()) return base::make_error(ir.error().to_string());
  VelmoraIR read = std::move(ir).value();
  NPU_TRY(kLevels[read.value.index()].put(read.value, std::move(buffers)));
  return read;
}

}  // namespace

PreparedContainer::PreparedContainer(std::unique_ptr<base::JsonWriter> text,
                                     ir_common::NestedBufferMap buffers, std::size_t size)
    : text_(std::move(text)), buffers_(std::move(buffers)), size_(size) {}
PreparedContainer::PreparedContainer(PreparedContainer&&) noexcept = default;
PreparedContainer& PreparedContainer::operator=(PreparedContainer&&) noexcept = default;
PreparedContainer::~PreparedContainer() = default;

base::Status PreparedContainer::write(ByteSink& out) const {
  return write_container(out, text_->text(), buffers_);
}

void PreparedContainer::write_into(std::span<std::uint8_t> out) const {
  NPU_ASSERT_EQ_MSG("container size", out.size(), size_);
  SpanSink sink(out);
  write(sink).value();  // memory takes every piece; the depth was checked when sizing
  NPU_ASSERT_EQ_MSG("container bytes left unwritten", sink.remaining(), std::size_t{0});
}

std::vector<std::uint8_t> PreparedContainer::to_bytes() const {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size_);
  VectorSink sink(bytes);
  write(sink).value();  // memory takes every piece; the depth was checked when sizing
  NPU_ASSERT_EQ_MSG("container size", bytes.size(), size_);
  return bytes;
}

base::Result<PreparedContainer> VelmoraIR::prepare_container() const& {
  // The copy shares tensor data with this value, which keeps its own.
  return VelmoraIR(*this).prepare_container();
}

base::Result<PreparedContainer> VelmoraIR::prepare_container() && {
  NestedBufferMap buffers = take_from_ir(*this);
  const Level& level = kLevels[value.index()];
  auto text = std::make_unique<base::JsonWriter>(128);
  text->begin_variant(level.name);
  level.write(*text, value);
  text->end_variant();
  // The text holds all that is needed of the records now; they go before the check reads its
  // own, so the two never take memory at once.
  value = Value();
  const std::size_t size = NPU_TRY(container_size(text->text(), buffers));
  // The self-check reads what the frame will hold: this text, and the data put back through
  // handles that share the buffers, so checking copies none of their bytes. Its memory is its
  // own, none kept for the thread's next parse, and all of it is freed before the caller
  // allocates the container's bytes.
  NPU_TRY(read_parts(text->text(), buffers, &base::parse_json_text_released));
  release_check_memory(text->text().size());
  return PreparedContainer(std::move(text), std::move(buffers), size);
}

base::Result<std::vector<std::uint8_t>> VelmoraIR::to_bytes() const {
  return NPU_TRY(prepare_container()).to_bytes();
}

base::Result<VelmoraIR> VelmoraIR::from_bytes(std::span<const std::uint8_t> bytes) {
  ContainerParts parts = NPU_TRY(read_container_parts(bytes));
  return read_parts(parts.json_text, std::move(parts.buffers), &base::parse_json_text);
}

base::Result<VelmoraIR> VelmoraIR::from_given_bytes(std::vector<std::uint8_t> bytes) {
  ContainerParts parts = NPU_TRY(read_container_parts_releasing(bytes));
  return read_parts(parts.json_text, std::move(parts.buffers), &base::parse_json_text);
}

}  // namespace npu::container
