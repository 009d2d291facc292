#pragma once
// VelmoraIR: an IR value of any level, and its container bytes, the system's exchange format
// (compiled graphs' bytes, dump files, the external compiler's model bytes).
//
// The levels in their order: Dfg, LoweredDfg, ClusteredDfg, Lir, ResourceLir, Edf. One table
// (velmora_ir.cc) holds each level's steps: write its payload, read it, take its tensor data out
// and put it back.
//
// prepare_container copies the value (sharing tensor data), takes the data out of the copy by the
// level's nesting rule, writes {"Level":payload} and reads text and data back once, as from_bytes
// would read them from the frame: a container it hands out always reads back, and a value that
// does not (a non-finite float written as null) is refused with the reader's error; the check's
// memory goes back to the system before it returns. Nothing of the data is copied before the
// container is written, once per buffer, into memory sized for it (to_bytes, or the caller's
// own) or into a file. from_bytes splits the frame, parses the text, reads the value and puts
// the data back; from_given_bytes, for bytes the caller gives up, hands their memory back to the
// system behind its copy of the data. None adds context of its own; callers say what they were
// doing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "base/json_value.h"
#include "base/result.h"
#include "container/byte_sink.h"
#include "container/dfg_payloads.h"
#include "container/edf/edf_graph.h"
#include "container/lir/lir_program.h"
#include "ir/graph/graph.h"
#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::base {
class JsonWriter;
}

namespace npu::container {

// A value's container, checked to read back and not yet written: the JSON text and the tensor
// data taken out of the value (its buffers shared, not copied), with the container's exact size.
class PreparedContainer {
 public:
  PreparedContainer(PreparedContainer&&) noexcept;
  PreparedContainer& operator=(PreparedContainer&&) noexcept;
  ~PreparedContainer();

  std::size_t size() const { return size_; }
  // Writes the size() bytes of the container; fails only when the sink does.
  base::Status write(ByteSink& out) const;
  // Fills memory of exactly size() bytes; another size stops the call.
  void write_into(std::span<std::uint8_t> out) const;
  // The container in a vector allocated once at its size.
  std::vector<std::uint8_t> to_bytes() const;

 private:
  friend struct VelmoraIR;
  PreparedContainer(std::unique_ptr<base::JsonWriter> text, ir_common::NestedBufferMap buffers,
                    std::size_t size);

  // The writer that wrote the text, kept rather than copied out.
  std::unique_ptr<base::JsonWriter> text_;
  ir_common::NestedBufferMap buffers_;
  std::size_t size_;
};

struct VelmoraIR {
  using Value = std::variant<ir::Graph, LoweredGraph, ClusteredGraph, Lir, ResourceLir, EdfGraph>;
  Value value;

  bool operator==(const VelmoraIR&) const = default;
  base::Result<PreparedContainer> prepare_container() const&;
  // The same from a value the caller gives up (a copy made for writing), which is not copied
  // again.
  base::Result<PreparedContainer> prepare_container() &&;
  base::Result<std::vector<std::uint8_t>> to_bytes() const;
  static base::Result<VelmoraIR> from_bytes(std::span<const std::uint8_t> bytes);
  // The same from bytes the caller gives up, whose memory goes back behind the copy of the data
  // out of them: reading costs about the bytes once, not twice.
  static base::Result<VelmoraIR> from_given_bytes(std::vector<std::uint8_t> bytes);
  // The first level name present as a key decides; a bare level name lacks its content, another
  // string or no level key is an unknown variant, any other value InvalidValue "enum variant".
  static base::Result<VelmoraIR, base::FromValueError> from_value(const base::JsonValue& value);
};

// Whether bytes are framed as an IR container: the text's length, the text, which parses as JSON
// and names one of the levels as its key, then the tensor data's map, whole. Neither the level's
// content nor the data itself is read or copied: for bytes handed on to a reader of its own (the
// external compiler). The error says what is missing: the reader's "io error: unexpected end of
// file" (bytes cut off anywhere), the parser's message, or no level.
base::Status check_container_frame(std::span<const std::uint8_t> bytes);

// Taking tensor data out by the nesting rule, changing the value in place: a graph's tensors
// under their indices with one child per graph-holding operator; a clustered graph's tensors
// with child i for internal sub-graph i and child n for the external operators (each with empty
// buffers and the group's children).
ir_common::NestedBufferMap take_from_ir(VelmoraIR& ir);
ir_common::NestedBufferMap take_from_clustered_graph(ClusteredGraph& graph);
// Restores the tensors, then children 0..n in order; a missing child is "no entry found for
// key", keys above n are ignored. The LIR levels' steps are take_from_program and
// put_into_program (lir/program_buffers.h).
base::Status put_into_clustered_graph(ClusteredGraph& graph, ir_common::NestedBufferMap map);

}  // namespace npu::container
