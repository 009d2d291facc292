#pragma once
// WireReader: a cursor over the bytes of one message body from outside. Every read checks the
// bytes left first; lengths are never trusted. Skipping an unknown field walks groups field by
// field, spending the nesting budget shared with nested messages.

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"
#include "bridge/codec.h"
#include "bridge/wire_format.h"

namespace npu::bridge::wire {

struct Key {
  std::uint32_t field = 0;
  WireType type = WireType::Varint;
};

// Groups and messages nested deeper than this fail to decode.
inline constexpr int kNestingLimit = 100;

template <class T>
using Decoded = base::Result<T, DecodeError>;

class WireReader {
 public:
  explicit WireReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool at_end() const { return position_ == bytes_.size(); }

  // At most ten bytes; the tenth may only carry the value's top bit.
  Decoded<std::uint64_t> read_varint();
  // Fails for a key longer than five bytes or beyond 32 bits, field number 0 and the wire
  // types 6 and 7.
  Decoded<Key> read_key();
  // A length prefix and that many bytes, which must be there.
  Decoded<std::span<const std::uint8_t>> read_length_delimited();
  // The rest of an unknown field whose key was just read. `depth` is the nesting of the
  // message holding it.
  Decoded<bool> skip_field(Key key, int depth);

 private:
  Decoded<std::span<const std::uint8_t>> take(std::size_t count);
  Decoded<bool> skip_group(std::uint32_t field, int depth);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// The key's wire type must be `expected` for the known field it names.
Decoded<bool> expect_wire_type(Key key, WireType expected);
// The bytes as text; fails when they are not UTF-8.
Decoded<std::string> utf8_text(std::span<const std::uint8_t> bytes);

}  // namespace npu::bridge::wire
