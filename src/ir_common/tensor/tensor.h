#pragma once
// TensorLike: the tensor of the dataflow graph, with its shape, element type, data buffer, name,
// origin in the source model and memory kind. Copying a tensor shares its data (the buffer
// handle), never the bytes; replacing one tensor's buffer never changes another's data.
//
// Its printed form is what every verification message shows of a tensor:
//   f32                      element type
//   [1x3x224x224] NxCxHxW    shape
//   buffer 602112B           "no buffer", "buffer <bytes>B", or "buffer value <v>" for one element
//   dram                     memory kind
//   name: encoder            name, one "/" segment a line
//     /weight
//   source: {(conv, 0)}      origin

#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/types/display.h"
#include "ir_common/types/element_type.h"
#include "ir_common/types/tensor_index.h"
#include "ir_common/types/tensor_uid.h"

namespace npu::base {
class JsonWriter;
}

namespace npu::ir_common {

namespace tensor_source {
// The tensor stands for these tensors of the source model. Its JSON form lists the identities in
// TensorUid order, so equal sets always write the same text.
struct Some {
  std::unordered_set<TensorUid> tensor_uids;
  bool operator==(const Some&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Some>("Some", field("tensor_uids", &Some::tensor_uids));
  }
};
void write_json(base::JsonWriter& w, const Some& some);
// The identities in TensorUid order: the one order in which every printed or written form lists
// a set, however it was filled.
std::vector<const TensorUid*> sorted_uids(const Some& some);
// The tensor stands for no source tensor.
struct None {
  bool operator==(const None&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<None>("None"); }
};
// The origin is not known.
struct Unknown {
  bool operator==(const Unknown&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Unknown>("Unknown"); }
};
}  // namespace tensor_source

struct TensorSource {
  std::variant<tensor_source::Some, tensor_source::None, tensor_source::Unknown> value;
  bool operator==(const TensorSource&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<TensorSource>(field("value", &TensorSource::value));
  }
};
// "none", "unknown", or "{" members "}" in TensorUid order, in runs of four: ", " within a run,
// ",\n" between runs.
void display(std::string& out, const TensorSource& source);
// Accepts "None", "Unknown", {"Some": {"tensor_uids": [...]}}, {"None": _}, {"Unknown": _};
// object keys are tried in that order.
base::Result<TensorSource, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<TensorSource>);

struct TensorLike {
  TensorShape shape;
  ElementType element_type;
  Buffer buffer;
  std::string name;
  TensorSource source;
  MemoryKind buffer_type = MemoryKind::Dram;

  // New tensors, as every importer and pass makes them: unnamed, source Unknown, memory kind
  // Sram (not the record's own default), and either without data or over the given buffer.
  static TensorLike from_shape(TensorShape shape, ElementType element_type);
  static TensorLike from_sizes(std::vector<std::uint64_t> sizes, ElementType element_type);
  // Fails with the per-tensor quantisation message, the tensor's printed form as context.
  static base::Result<TensorLike> from_shape_with_buffer(TensorShape shape, ElementType element_type,
                                                         Buffer buffer);
  static base::Result<TensorLike> from_sizes_with_buffer(std::vector<std::uint64_t> sizes,
                                                         ElementType element_type, Buffer buffer);
  // The data-less tensor of a multi-level shape (the command model's execution outputs): the
  // MultiShape kind, an empty buffer, unnamed, source Unknown, memory kind Sram.
  static TensorLike from_multi_shape(MultiShape shape, ElementType element_type);

  // Equal element types (quantisation parameters compared as floats, so a NaN never matches)
  // and the same (sizes, strides, offset) layout. Shapes without such a layout never match.
  bool same_layout(const TensorLike& other) const;

  // A quantised element type without axes must hold exactly one parameter, else
  // "per-tensor quantization({}) should have a single parameter".
  base::Status check_per_tensor_quantization() const;
  // Runs the check, then replaces the buffer (the old storage loses this tensor's reference); a
  // failed check leaves the tensor unchanged.
  base::Status set_buffer(Buffer buffer);
  base::Status set_buffer_from_vec(std::vector<std::int8_t> values);
  // RawInt4 / Int4 to Int4Decoded (one value a byte, twice the bytes); other types unchanged.
  // A failing check stops the call.
  TensorLike into_int4_decoded() &&;
  // Int4Decoded to Int4 (two values a byte); other types unchanged.
  TensorLike into_int4() &&;
  // RawInt4 / Int4 to DoubleInt4 over the same bytes: the buffer shape's tail is halved. Other
  // shape kinds stop with "not implemented".
  TensorLike into_double_int4() &&;
  // A new zero-filled buffer sized for the shape's volume and the element type.
  void alloc_buffer();

  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorLike>("TensorLike", field("shape", &TensorLike::shape),
                              field("element_type", &TensorLike::element_type),
                              field("buffer", &TensorLike::buffer), field("name", &TensorLike::name),
                              field("source", &TensorLike::source),
                              field("buffer_type", &TensorLike::buffer_type));
  }
};
// The printed form: six lines, each ending with a line feed (see the top of this file).
void display(std::string& out, const TensorLike& tensor);

// Where a tensor sits among a graph's inputs, outputs and hidden outputs.
namespace tensor_io {
struct None {};
struct In {
  std::vector<std::uint64_t> positions;
};
struct Out {
  std::vector<std::uint64_t> positions;
};
struct HiddenOut {
  std::vector<std::uint64_t> positions;
};
struct InOut {
  std::vector<std::uint64_t> inputs;
  std::vector<std::uint64_t> outputs;
};
}  // namespace tensor_io
struct TensorIoPositions {
  std::variant<tensor_io::None, tensor_io::In, tensor_io::Out, tensor_io::HiddenOut, tensor_io::InOut>
      value;
};
// "", "in#0", "out#[0, 2]", "hidden_out#1", "in#1 out#[0, 2]".
void display(std::string& out, const TensorIoPositions& positions);

// Where the tensor occurs among an operator's operands: every position in ascending order, a
// tensor used twice listed twice. The answer is In, Out, InOut or None (never HiddenOut).
TensorIoPositions find_tensor_positions(std::span<const TensorIndex> inputs,
                                        std::span<const TensorIndex> outputs, TensorIndex tensor);

// 1234567 -> "1,234,567".
std::string format_thousands(std::uint64_t n);
// Text for a double-quoted graphviz label: line feeds become "\l" (left-aligned lines); braces,
// double quotes and backslashes get a backslash, so names cannot end the label early.
std::string escape_graphviz_label(std::string_view text);

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::TensorSource);
NPU_DISPLAY_FORMATTER(npu::ir_common::TensorLike);
NPU_DISPLAY_FORMATTER(npu::ir_common::TensorIoPositions);
