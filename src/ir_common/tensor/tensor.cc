/*
 * Prints tensors, their sources and operand positions as text, reads and writes tensor sources as
 * JSON, and converts tensors between the 4-bit element types. The conversions consume the tensor:
 * they set the new element type first, then rewrite the buffer or the shape, so the quantisation
 * check always judges the new type. New data goes in through set_buffer, which runs that check
 * before dropping the old contents, while alloc_buffer sizes a fresh buffer from the shape and
 * element type. Source uids pass through one sorting step, so text and JSON list them in the same
 * order.
 */
#include "ir_common/tensor/tensor.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "alu/float_formats.h"
#include "alu/narrow_int.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/float_format.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "base/panic.h"
#include "ir_common/shapes/kind_ops.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape_queries.h"

namespace npu::ir_common {
namespace {

// Moves bit 3 of the nibble into the sign position, then shifts back arithmetically to copy it
// down. 0x0F becomes 0xF0, which is -16, and ends as -1; 0x07 becomes 0x70 and ends as 7. The
// inner cast discards whatever the shift pushed above bit 7.
std::int8_t sign_extend_nibble(std::uint8_t nibble) {
  return static_cast<std::int8_t>(static_cast<std::int8_t>(nibble << 4) >> 4);
}

// The first element stored in the buffer, printed as its element type reads it. Quantised kinds
// print the stored value; a packed 4-bit byte prints its first (low) value.
std::string first_element_text(const ElementType& element_type, const Buffer& buffer) {
  // Reads element 0 without a size test, so the caller must have ruled out an empty buffer. It is
  // a lambda so that only the one-byte kinds perform this read.
  auto byte = [&] { return static_cast<std::uint8_t>(buffer.as_bytes()[0]); };
  switch (element_type.kind()) {
    case ElementKind::Float32:
      return base::display_f32(buffer.as_slice<float>()[0]);
    case ElementKind::Bfloat16:
      return base::display_f32(alu::bf16::from_bits(buffer.as_slice<std::uint16_t>()[0]).to_f32());
    case ElementKind::Float16:
      return base::display_f32(alu::f16::from_bits(buffer.as_slice<std::uint16_t>()[0]).to_f32());
    case ElementKind::Float8e4m3:
      return base::display_f32(alu::f8_e4::from_bits(byte()).to_f32());
    case ElementKind::Float8e5m2:
      return base::display_f32(alu::f8_e5::from_bits(byte()).to_f32());
    case ElementKind::Float64:
      return base::display_f64(buffer.as_slice<double>()[0]);
    case ElementKind::Bool:
      return byte() == 0 ? "false" : "true";
    case ElementKind::RawInt4:
    case ElementKind::Int4:
      return std::to_string(sign_extend_nibble(byte() & 0x0F));
    // These kinds hold one value per byte, already sign-extended, so the nibble step above does
    // not apply.
    case ElementKind::Int4Decoded:
    case ElementKind::RawInt5:
    case ElementKind::RawInt8:
    case ElementKind::Int8:
      return std::to_string(static_cast<std::int8_t>(byte()));
    case ElementKind::RawInt9:
    case ElementKind::RawInt16:
      return std::to_string(buffer.as_slice<std::int16_t>()[0]);
    case ElementKind::RawUint8:
    case ElementKind::Uint8:
      return std::to_string(byte());
    case ElementKind::RawInt32:
    case ElementKind::Int32:
      return std::to_string(buffer.as_slice<std::int32_t>()[0]);
    case ElementKind::RawInt64:
      return std::to_string(buffer.as_slice<std::int64_t>()[0]);
    case ElementKind::DoubleInt4:
      return fmt::format("{}", alu::di4::from_bits(byte()));
  }
  base::panic("internal error: entered unreachable code");
}

// The one parameter of a per-tensor quantisation spanning RawInt4's value range.
QuantizationInfo raw_int4_quantization() {
  // RawInt4 brings no quantisation of its own to the conversions below, so its range stands in for
  // one. A single parameter with no axes is the form that check_per_tensor_quantization accepts.
  auto [min, max] = ElementType(ElementKind::RawInt4).value_range().value();
  return QuantizationInfo{{QuantizationParameter{min, max}}, {}};
}

// For the conversions below, which return a tensor and so have no status through which to pass a
// failure on.
void unwrap(base::Status status) { status.value(); }

}  // namespace

void display(std::string& out, const TensorSource& source) {
  if (std::holds_alternative<tensor_source::None>(source.value)) {
    out += "none";
    return;
  }
  if (std::holds_alternative<tensor_source::Unknown>(source.value)) {
    out += "unknown";
    return;
  }
  out += '{';
  std::size_t i = 0;
  for (const TensorUid* uid : tensor_source::sorted_uids(std::get<tensor_source::Some>(source.value))) {
    // Four uids go on a line: with six, the separator before the fifth (i = 4) breaks the line and
    // the others are a comma and a space. An empty set prints as {}.
    if (i != 0) out += (i % 4 == 0) ? ",\n" : ", ";
    display(out, *uid);
    ++i;
  }
  out += '}';
}

namespace tensor_source {

// The pointers refer to elements inside the argument, so they hold only while it is alive and
// unchanged. Sorting makes the output independent of the container's own iteration order.
std::vector<const TensorUid*> sorted_uids(const Some& some) {
  std::vector<const TensorUid*> uids;
  uids.reserve(some.tensor_uids.size());
  for (const TensorUid& uid : some.tensor_uids) uids.push_back(&uid);
  std::sort(uids.begin(), uids.end(), [](const TensorUid* a, const TensorUid* b) { return *a < *b; });
  return uids;
}

// Writes only the payload object; read_json expects that object under a "Some" key.
void write_json(base::JsonWriter& w, const Some& some) {
  const std::vector<const TensorUid*> uids = sorted_uids(some);
  w.write_raw(R"({"tensor_uids":)");
  base::JsonListWriter list = w.begin_list();
  for (const TensorUid* uid : uids) list.item(*uid);
  list.end();
  w.write_char('}');
}

}  // namespace tensor_source

// Accepts a variant either as a bare string or as an object keyed by the variant name. "Some"
// needs its uids, so as a bare string it is reported as missing content rather than as an unknown
// variant.
base::Result<TensorSource, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<TensorSource>) {
  using base::FromValueError;
  if (value.is_string()) {
    std::string_view name = value.as_string();
    if (name == "Unknown") return TensorSource{tensor_source::Unknown{}};
    if (name == "None") return TensorSource{tensor_source::None{}};
    if (name == "Some") return FromValueError::missing_enum_variant_content();
    return FromValueError::unknown_enum_variant();
  }
  if (!value.is_object()) return FromValueError::invalid_value("enum variant");
  // Looked up first, so an object holding both "Some" and "None" reads as Some, or fails on the
  // contents of "Some".
  if (const base::JsonValue* some = value.find("Some")) {
    if (!some->is_object()) return FromValueError::invalid_value("object");
    // Wraps an error with the field name, so that the report says where inside the payload it
    // arose.
    auto field_error = [](FromValueError error) {
      base::ErrorList<base::NamedFieldError> errors;
      errors.push(base::NamedFieldError{"tensor_uids", std::move(error)});
      return FromValueError::named_field_errors(std::move(errors));
    };
    const base::JsonValue* uids = some->find("tensor_uids");
    if (uids == nullptr) return field_error(FromValueError::missing_field());
    if (!uids->is_array()) return field_error(FromValueError::invalid_value("array"));
    tensor_source::Some result;
    for (const base::JsonValue& element : *uids) {
      auto uid = base::from_value<TensorUid>(element);
      // The first unreadable uid ends the whole read; no partial set is returned.
      if (uid.is_error()) return field_error(std::move(uid).error());
      result.tensor_uids.insert(std::move(uid).value());
    }
    return TensorSource{std::move(result)};
  }
  // Only the presence of the key counts here: {"None": 5} also reads as None.
  if (value.find("None")) return TensorSource{tensor_source::None{}};
  if (value.find("Unknown")) return TensorSource{tensor_source::Unknown{}};
  return FromValueError::unknown_enum_variant();
}

// Empty axes mean one parameter covers the whole tensor, so zero parameters or two are refused.
// Types without quantisation info, and those quantised along axes, pass whatever their parameter
// count.
base::Status TensorLike::check_per_tensor_quantization() const {
  const QuantizationInfo* info = element_type.quantization_info();
  if (info != nullptr && info->axes.empty() && info->quantization_parameters.size() != 1) {
    NPU_BAIL("per-tensor quantization({}) should have a single parameter", element_type.to_string());
  }
  return {};
}

base::Status TensorLike::set_buffer(Buffer new_buffer) {
  // Checked first: a refused buffer must not cost the tensor its data.
  NPU_TRY(check_per_tensor_quantization());
  buffer.take();
  buffer = std::move(new_buffer);
  return {};
}

base::Status TensorLike::set_buffer_from_vec(std::vector<std::int8_t> values) {
  return set_buffer(Buffer::from_vec(std::move(values)));
}

// Unpacks each byte into two one-byte values, low nibble first: 0x2F yields -1, then 2. The buffer
// doubles in size while the shape stays as it is. Kinds other than RawInt4 and Int4 come back
// unchanged.
TensorLike TensorLike::into_int4_decoded() && {
  if (element_type.kind() == ElementKind::RawInt4) {
    element_type = ElementType::quantized(ElementKind::Int4Decoded, raw_int4_quantization());
  } else if (element_type.kind() == ElementKind::Int4) {
    // The right-hand side is evaluated before the assignment, so the old type's info is still
    // there to be read. An Int4 type must carry info, as the pointer is not tested.
    element_type = ElementType::quantized(ElementKind::Int4Decoded, *element_type.quantization_info());
  } else {
    return std::move(*this);
  }
  if (buffer.size() != 0) {
    std::vector<std::int8_t> values;
    values.reserve(2 * buffer.size());
    for (std::byte b : buffer.as_bytes()) {
      auto bits = static_cast<std::uint8_t>(b);
      values.push_back(sign_extend_nibble(bits & 0x0F));
      values.push_back(sign_extend_nibble(bits >> 4));
    }
    unwrap(set_buffer_from_vec(std::move(values)));
  } else {
    // With no data to replace, set_buffer is not called, so its check on the new element type is
    // made here directly.
    unwrap(check_per_tensor_quantization());
  }
  return std::move(*this);
}

// Packs one-byte values back two to a byte. The result is Int4 even if the tensor began as
// RawInt4, and it keeps the quantisation it was given when decoded.
TensorLike TensorLike::into_int4() && {
  if (element_type.kind() != ElementKind::Int4Decoded) return std::move(*this);
  element_type = ElementType::quantized(ElementKind::Int4, *element_type.quantization_info());
  if (buffer.size() != 0) {
    std::span<const std::byte> values = buffer.as_bytes();
    // Rounds up, so three values take two bytes. The vector starts zeroed, which the |= below
    // relies on and which leaves the last high nibble 0 for an odd count.
    std::vector<std::uint8_t> packed((values.size() + 1) / 2);
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Without the mask, the sign bits of a negative value would spill into its neighbour: -1 is
      // 0xFF and must contribute only 0xF.
      auto nibble = static_cast<std::uint8_t>(static_cast<std::uint8_t>(values[i]) & 0x0F);
      // Even positions fill the low nibble and odd ones the high, matching the order used when
      // decoding: -1, 2 packs to 0x2F.
      packed[i / 2] |= static_cast<std::uint8_t>(i % 2 == 0 ? nibble : nibble << 4);
    }
    unwrap(set_buffer(Buffer::from_vec(std::move(packed))));
  } else {
    unwrap(check_per_tensor_quantization());
  }
  return std::move(*this);
}

// Reinterprets rather than repacks: the buffer bytes stay untouched, and a byte holding two 4-bit
// values is now read as one element. Only the element type and the tail of the shape change.
TensorLike TensorLike::into_double_int4() && {
  if (element_type.kind() == ElementKind::RawInt4) {
    element_type = ElementType::quantized(ElementKind::DoubleInt4, raw_int4_quantization());
  } else if (element_type.kind() == ElementKind::Int4) {
    element_type = ElementType::quantized(ElementKind::DoubleInt4, *element_type.quantization_info());
  } else {
    return std::move(*this);
  }
  BufferShape* buffer_shape = shape.get_if<BufferShape>();
  // Only a buffer shape has the tail to be scaled; any other kind stops the call. Tensors of other
  // element types have already returned, whatever their shape.
  if (buffer_shape == nullptr) base::panic("not implemented");
  // The pointer leads into this tensor's own shape, so the scaling takes effect in place.
  unwrap(scale_tail(*buffer_shape, 2, true));
  unwrap(check_per_tensor_quantization());
  return std::move(*this);
}

void TensorLike::alloc_buffer() {
  // Counted with checked arithmetic: a wrapped count would allocate too few bytes.
  const std::uint64_t bytes = checked_buffer_size_in_bytes(shape, element_type).value();
  // Replaces any buffer the tensor already had; its contents are not carried over.
  buffer = Buffer::allocate(base::narrow<std::size_t>(bytes));
}

void display(std::string& out, const TensorLike& tensor) {
  out += tensor.element_type.to_string();
  out += '\n';
  display(out, tensor.shape);
  out += '\n';
  // The empty buffer is ruled out first because first_element_text reads element 0. An uncountable
  // volume falls back to 0; a fallback of 1 would send it to the branch that prints a value.
  if (tensor.buffer.size() == 0) {
    out += "no buffer";
  } else if (checked_volume(tensor.shape).value_or(0) != 1) {
    // A shape read from a record may have no countable volume (an undetermined dynamic shape):
    // its buffer is shown by size.
    fmt::format_to(std::back_inserter(out), "buffer {}B", tensor.buffer.size());
  } else {
    out += "buffer value ";
    out += first_element_text(tensor.element_type, tensor.buffer);
  }
  out += '\n';
  display(out, tensor.buffer_type);
  out += '\n';
  std::string_view rest = tensor.name;
  bool first = true;
  // Puts each part of the name on its own line: "a/b" gives "name: a", then "  /b". The exit test
  // comes after the write, so an empty name still gets its line.
  while (true) {
    std::size_t slash = rest.find('/');
    out += first ? "name: " : "  /";
    out += rest.substr(0, slash);
    out += '\n';
    first = false;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  out += "source: ";
  display(out, tensor.source);
  out += '\n';
}

// A single position prints bare, as in#3, and any other count in brackets, as in#[0, 2]. An in-out
// tensor prints both lists with a space between, and a value matching none of the branches prints
// nothing.
void display(std::string& out, const TensorIoPositions& positions) {
  auto list = [&](std::string_view label, const std::vector<std::uint64_t>& at) {
    out += label;
    out += '#';
    if (at.size() == 1) {
      fmt::format_to(std::back_inserter(out), "{}", at[0]);
    } else {
      fmt::format_to(std::back_inserter(out), "[{}]", fmt::join(at, ", "));
    }
  };
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, tensor_io::In>) {
          list("in", v.positions);
        } else if constexpr (std::is_same_v<V, tensor_io::Out>) {
          list("out", v.positions);
        } else if constexpr (std::is_same_v<V, tensor_io::HiddenOut>) {
          list("hidden_out", v.positions);
        } else if constexpr (std::is_same_v<V, tensor_io::InOut>) {
          list("in", v.inputs);
          out += ' ';
          list("out", v.outputs);
        }
      },
      positions.value);
}

// Collects every position, so a tensor used twice is listed twice: looking for 5 in inputs 5, 7, 5
// gives In with 0 and 2 when no output matches. HiddenOut is never returned, since only the two
// operand lists are searched.
TensorIoPositions find_tensor_positions(std::span<const TensorIndex> inputs,
                                        std::span<const TensorIndex> outputs, TensorIndex tensor) {
  auto positions_in = [&](std::span<const TensorIndex> operands) {
    std::vector<std::uint64_t> at;
    for (std::size_t i = 0; i < operands.size(); ++i) {
      if (operands[i] == tensor) at.push_back(i);
    }
    return at;
  };
  std::vector<std::uint64_t> in = positions_in(inputs);
  std::vector<std::uint64_t> out = positions_in(outputs);
  if (in.empty() && out.empty()) return {tensor_io::None{}};
  if (out.empty()) return {tensor_io::In{std::move(in)}};
  if (in.empty()) return {tensor_io::Out{std::move(out)}};
  return {tensor_io::InOut{std::move(in), std::move(out)}};
}

std::string format_thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come, this one included, are a multiple of three:
    // 1234567 gets them at i = 1 and i = 4, giving 1,234,567. The test on i keeps 123 from
    // starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Works in one pass over the input, so the backslashes it adds are not themselves escaped again.
std::string escape_graphviz_label(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\n':
        // In Graphviz, \l ends a line and aligns it left, where \n would centre it.
        out += "\\l";
        break;
      // Braces mark nested fields in record labels, so literal ones need a backslash.
      case '{':
        out += "\\{";
        break;
      case '}':
        out += "\\}";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace npu::ir_common
