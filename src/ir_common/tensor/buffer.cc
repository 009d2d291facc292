#include "ir_common/tensor/buffer.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/assert.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "base/panic.h"

namespace npu::ir_common {
namespace {

constexpr std::size_t kDumpBytesPerLine = 20;

// BUFFER_TRACE_LINE_LIMIT as an unsigned decimal number ("+" allowed in front); anything else
// falls back to the default, so a typo in the environment never stops a call that prints.
std::uint64_t trace_line_limit() {
  const char* text = std::getenv(kBufferTraceLineLimitVar);
  if (text == nullptr) return kDefaultBufferTraceLineLimit;
  std::string_view digits(text);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return kDefaultBufferTraceLineLimit;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultBufferTraceLineLimit;
    auto next = base::try_mul(value, std::uint64_t{10});
    if (next) next = base::try_add(*next, static_cast<std::uint64_t>(c - '0'));
    if (!next) return kDefaultBufferTraceLineLimit;
    value = *next;
  }
  return value;
}

// Elements from the first to the last one the layout reaches, inclusive; nothing on overflow.
std::optional<std::uint64_t> layout_extent(const ShapeWithStride& layout) {
  if (layout.stride.empty()) {
    std::uint64_t product = 1;
    for (std::uint64_t size : layout.shape) {
      auto next = base::try_mul(product, size);
      if (!next) return std::nullopt;
      product = *next;
    }
    return product;
  }
  NPU_ASSERT_EQ(layout.shape.size(), layout.stride.size());
  for (std::uint64_t size : layout.shape) {
    if (size == 0) return 0;
  }
  std::uint64_t extent = 1;
  for (std::size_t i = 0; i < layout.shape.size(); ++i) {
    auto step = base::try_mul(layout.shape[i] - 1, layout.stride[i]);
    if (!step) return std::nullopt;
    auto next = base::try_add(extent, *step);
    if (!next) return std::nullopt;
    extent = *next;
  }
  return extent;
}

}  // namespace

Buffer::Buffer() : storage_(BufferStorage::empty()), size_(0) {}

Buffer Buffer::allocate(std::size_t size) { return Buffer(BufferStorage::allocate(size), size); }

Buffer Buffer::from_vec(std::vector<std::uint8_t> bytes) { return from_values(std::move(bytes)); }

Buffer Buffer::from_vec(std::vector<std::int8_t> bytes) { return from_values(std::move(bytes)); }

Buffer Buffer::from_raw_parts(std::byte* pointer, std::size_t length,
                              std::unique_ptr<ReleaseHook> release) {
  return Buffer(BufferStorage::foreign(pointer, length, std::move(release)), length);
}

Buffer Buffer::from_slice(std::span<const std::uint8_t> bytes) {
  Buffer buffer = allocate(bytes.size());
  if (!bytes.empty()) std::memcpy(buffer.make_mut().data(), bytes.data(), bytes.size());
  return buffer;
}

void Buffer::take() {
  storage_ = BufferStorage::empty();
  size_ = 0;
}

void Buffer::set_size(std::size_t size) {
  NPU_ASSERT_TEXT(size <= capacity(), "size <= self.capacity()");
  size_ = size;
}

void Buffer::check_invariant() const { NPU_ASSERT_TEXT(size_ <= storage_->length(), "self.size <= self.capacity()"); }

void Buffer::check_width(std::size_t value, std::size_t width) const {
  if (width > 1) NPU_ASSERT_EQ(value % width, std::size_t{0});
}

std::span<const std::byte> Buffer::as_bytes() const {
  check_invariant();
  return {storage_->pointer(), size_};
}

std::size_t Buffer::checked_len() const {
  check_invariant();
  return size_;
}

std::span<std::byte> Buffer::make_mut() {
  if (!storage_.is_unique() || storage_->is_foreign()) storage_ = storage_->clone();
  // Only this handle refers to the block now, and it is not foreign: writing is ours alone.
  return {storage_->pointer(), storage_->length()};
}

std::span<std::byte> Buffer::as_mut_bytes() {
  check_invariant();
  return make_mut().first(size_);
}

base::Result<Buffer::CheckedRange> Buffer::check_range(const ShapeWithStride& layout,
                                                       std::size_t offset,
                                                       std::size_t width) const {
  std::optional<std::uint64_t> end = layout_extent(layout);
  if (end) end = base::try_add(*end, std::uint64_t{offset});
  if (end) end = base::try_mul(*end, std::uint64_t{width});
  check_invariant();
  if (!end) {
    NPU_BAIL("shape range(overflow) exceeds the buffer({}):\n{}", size_, base::dbg(layout));
  }
  if (*end > size_) {
    NPU_BAIL("shape range({}) exceeds the buffer({}):\n{}", *end, size_, base::dbg(layout));
  }
  CheckedRange range{offset * width, {}};
  if (layout.stride.empty()) {
    range.strides = row_major_strides(layout.shape);
  } else {
    range.strides.reserve(layout.stride.size());
    // A stride beyond the signed range can only pass the check on an axis of size 1, where it is
    // never multiplied by anything but 0.
    for (std::uint64_t s : layout.stride) range.strides.push_back(static_cast<std::int64_t>(s));
  }
  return range;
}

void display(std::string& out, const Buffer& buffer) {
  std::span<const std::byte> bytes = buffer.as_bytes();
  if (bytes.empty()) {
    out += "empty";
    return;
  }
  std::uint64_t limit = trace_line_limit();
  std::uint64_t lines = 0;
  std::size_t at = 0;
  while (at < bytes.size() && lines < limit) {
    std::size_t n = std::min(kDumpBytesPerLine, bytes.size() - at);
    out += '[';
    for (std::size_t i = 0; i < n; ++i) {
      if (i != 0) out += ", ";
      fmt::format_to(std::back_inserter(out), "{}", static_cast<unsigned>(bytes[at + i]));
    }
    out += "]\n";
    at += n;
    ++lines;
  }
  if (at < bytes.size()) out += "......\n";
}

void debug_fmt(base::DebugFormatter& f, const Buffer& buffer) {
  std::string text;
  display(text, buffer);
  f.write(text);
}

void write_json(base::JsonWriter& w, const Buffer& buffer) {
  base::JsonListWriter list = w.begin_list();
  for (std::byte b : buffer.as_bytes()) {
    list.next();
    w.write_u64(static_cast<std::uint8_t>(b));
  }
  list.end();
}

base::Result<Buffer, base::FromValueError> read_json(const base::JsonValue& value, base::Tag<Buffer>) {
  if (!value.is_array()) return base::FromValueError::invalid_value("array");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(value.size());
  for (const base::JsonValue& element : value) {
    auto byte = base::json_read_detail::read_unsigned(element, 255);
    if (byte.is_error()) return std::move(byte).error();
    bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  return Buffer::from_vec(std::move(bytes));
}

}  // namespace npu::ir_common
