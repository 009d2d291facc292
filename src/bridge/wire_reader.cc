/*
 * Decodes Protocol Buffers primitives from a byte span, moving one shared position forward as it
 * reads. Callers read a key first, then either the value its wire type calls for or skip the
 * field. Spans handed out view the input without copying, so the input must outlive them. A failed
 * read may already have moved the position, so decoding cannot resume after an error.
 */
#include "bridge/wire_reader.h"

#include <fmt/format.h>

#include "base/utf8.h"

namespace npu::bridge::wire {

namespace {
DecodeError wire_failure(std::string reason) { return DecodeError{std::move(reason)}; }
}  // namespace

Decoded<std::span<const std::uint8_t>> WireReader::take(std::size_t count) {
  // Subtracting from the size avoids the overflow that `position_ + count` could have with a huge
  // count; the position never passes the end, so the difference cannot wrap.
  if (count > bytes_.size() - position_) {
    return wire_failure(fmt::format("{} bytes needed at offset {}, {} left", count, position_,
                                    bytes_.size() - position_));
  }
  auto taken = bytes_.subspan(position_, count);
  position_ += count;
  return taken;
}

Decoded<std::uint64_t> WireReader::read_varint() {
  std::uint64_t value = 0;
  for (int index = 0; index < 10; ++index) {
    if (at_end()) return wire_failure("truncated varint");
    const std::uint8_t byte = bytes_[position_++];
    // Nine bytes carry 63 bits, leaving one for the tenth. A byte above 1 would lose bits or
    // announce an eleventh byte.
    if (index == 9 && byte > 1) return wire_failure("varint beyond 64 bits");
    // Low groups come first: 0x96 0x01 gives 22 + (1 << 7) = 150.
    value |= std::uint64_t{byte & 0x7Fu} << (7 * index);
    if (byte < 0x80) return value;
  }
  return wire_failure("varint beyond 64 bits");
}

Decoded<Key> WireReader::read_key() {
  // A key is a 32-bit varint: at most five bytes, however small the value they spell.
  std::uint64_t raw = 0;
  for (int index = 0;; ++index) {
    if (index == 5) return wire_failure("key longer than five bytes");
    if (at_end()) return wire_failure("truncated varint");
    const std::uint8_t byte = bytes_[position_++];
    raw |= std::uint64_t{byte & 0x7Fu} << (7 * index);
    if (byte < 0x80) break;
  }
  // Five bytes carry 35 bits, so the length limit alone does not keep the key within 32.
  if (raw > 0xFFFFFFFFu) return wire_failure("key beyond 32 bits");
  // The low three bits are the wire type and the rest the field number: 0x1A is 26, hence type 2
  // and field 3.
  const auto type = static_cast<std::uint8_t>(raw & 7);
  const auto field = static_cast<std::uint32_t>(raw >> 3);
  if (type > static_cast<std::uint8_t>(WireType::Fixed32)) {
    return wire_failure(fmt::format("invalid wire type {}", type));
  }
  if (field == 0) return wire_failure("field number 0");
  return Key{field, static_cast<WireType>(type)};
}

Decoded<std::span<const std::uint8_t>> WireReader::read_length_delimited() {
  auto length = read_varint();
  if (!length) return length.error();
  // Compared as 64 bits before the cast below, which could truncate a large length where size_t is
  // narrower.
  if (*length > bytes_.size() - position_) {
    return wire_failure(fmt::format("length {} beyond the {} bytes left", *length,
                                    bytes_.size() - position_));
  }
  return take(static_cast<std::size_t>(*length));
}

// Success is always true; the bool only gives the result a value type. The payload is passed over
// without interpretation, though its bounds are still checked.
Decoded<bool> WireReader::skip_field(Key key, int depth) {
  switch (key.type) {
    case WireType::Varint: {
      auto value = read_varint();
      if (!value) return value.error();
      return true;
    }
    case WireType::Fixed64: {
      auto bytes = take(8);
      if (!bytes) return bytes.error();
      return true;
    }
    case WireType::Fixed32: {
      auto bytes = take(4);
      if (!bytes) return bytes.error();
      return true;
    }
    case WireType::LengthDelimited: {
      auto bytes = read_length_delimited();
      if (!bytes) return bytes.error();
      return true;
    }
    case WireType::StartGroup:
      return skip_group(key.field, depth);
    case WireType::EndGroup:
      break;
  }
  return wire_failure(fmt::format("end of group {} outside its group", key.field));
}

Decoded<bool> WireReader::skip_group(std::uint32_t field, int depth) {
  // Groups recurse through skip_field and back, one depth step per level, so this limit bounds the
  // stack that nested input can use.
  if (depth >= kNestingLimit) return wire_failure("nesting deeper than 100");
  while (true) {
    if (at_end()) return wire_failure(fmt::format("group {} not ended", field));
    auto key = read_key();
    if (!key) return key.error();
    // An inner group's end is consumed by its own call, so an end seen here must carry this
    // group's field number.
    if (key->type == WireType::EndGroup) {
      if (key->field != field) {
        return wire_failure(fmt::format("group {} ended as group {}", field, key->field));
      }
      return true;
    }
    auto skipped = skip_field(*key, depth + 1);
    if (!skipped) return skipped;
  }
}

Decoded<bool> expect_wire_type(Key key, WireType expected) {
  if (key.type == expected) return true;
  return wire_failure(fmt::format("field {} has wire type {}, expected {}", key.field,
                                  static_cast<int>(key.type), static_cast<int>(expected)));
}

// Copies the bytes, so the string does not depend on the input's lifetime.
Decoded<std::string> utf8_text(std::span<const std::uint8_t> bytes) {
  std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!base::is_valid_utf8(text)) return wire_failure("string is not UTF-8");
  return text;
}

}  // namespace npu::bridge::wire
