#pragma once
// Buffer: the handle through which a tensor holds its data, a shared reference to a storage
// block (buffer_storage.h) and the number of its bytes in use, counted from its start. Copying a
// handle shares the block; a writer first makes the block its own (copy on write), so data never
// changes under another handle. Typed access reads elements straight out of the block, without
// copying, as element slices or as n-dimensional range views (nd_view.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "ir_common/tensor/buffer_storage.h"
#include "ir_common/tensor/nd_view.h"
#include "ir_common/types/display.h"

namespace npu::base {
class DebugFormatter;
class JsonWriter;
}

namespace npu::ir_common {

// The layout of a typed range, in elements: sizes outermost first and one stride per size; an
// empty stride list means row-major.
struct ShapeWithStride {
  std::vector<std::uint64_t> shape;
  std::vector<std::uint64_t> stride;
  bool operator==(const ShapeWithStride&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ShapeWithStride>("ShapeWithStride", field("shape", &ShapeWithStride::shape),
                                   field("stride", &ShapeWithStride::stride));
  }
};

// The environment variable that bounds a buffer dump, in lines of 20 bytes.
inline constexpr const char* kBufferTraceLineLimitVar = "BUFFER_TRACE_LINE_LIMIT";
inline constexpr std::uint64_t kDefaultBufferTraceLineLimit = 1000000;

class Buffer {
 public:
  // The empty buffer: the shared storage without memory, no bytes in use.
  Buffer();

  // A new aligned block of `size` zero bytes, all in use.
  static Buffer allocate(std::size_t size);
  // Takes over a vector without copying; its length is the size in use, its capacity the
  // buffer's capacity.
  static Buffer from_vec(std::vector<std::uint8_t> bytes);
  static Buffer from_vec(std::vector<std::int8_t> bytes);
  // As from_vec, for a vector of wider elements (stored in host byte order, little-endian).
  template <class T>
  static Buffer from_values(std::vector<T> values);
  // Wraps memory lent by another owner, all `length` bytes in use; `release` gives it back when
  // the last handle goes. The memory is read in place and never written.
  static Buffer from_raw_parts(std::byte* pointer, std::size_t length,
                               std::unique_ptr<ReleaseHook> release);
  // A new aligned block holding a copy of the bytes.
  static Buffer from_slice(std::span<const std::uint8_t> bytes);

  // Puts the empty storage in and gives up the reference to the old one.
  void take();

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return storage_->length(); }
  // Stops with "assertion failed: size <= self.capacity()" beyond the capacity.
  void set_size(std::size_t size);
  // The bytes in use. Stops if the size in use exceeds the storage (a broken invariant).
  std::span<const std::byte> as_bytes() const;
  std::size_t checked_len() const;

  const BufferStorage& storage() const { return *storage_; }
  bool shares_storage_with(const Buffer& other) const { return storage_.get() == other.storage_.get(); }

  // Exclusive access to the whole storage block (copy on write): a shared block, and any foreign
  // block, is first copied into an aligned block of this handle's own; the size is kept.
  std::span<std::byte> make_mut();
  // The bytes in use, for writing (after make_mut).
  std::span<std::byte> as_mut_bytes();

  // The first size / sizeof(T) elements. For elements wider than a byte the size in use and the
  // storage length must both be multiples of the width (equality assertions, in that order).
  template <class T>
  ElementSlice<T> as_slice() const;
  // As as_slice, for writing; the storage is made exclusive between the two checks.
  template <class T>
  ElementSliceMut<T> as_mut_slice();

  // A view of T elements laid out by `layout`, starting `offset` elements into the buffer; the
  // error "shape range({end}) exceeds the buffer({size}):\n{layout:?}" when the last element it
  // reaches lies beyond the bytes in use. A non-empty stride list whose length differs from the
  // shape's stops the call.
  template <class T>
  base::Result<NdView<T>> range_view(ShapeWithStride layout, std::size_t offset) const;
  // As range_view, for writing: the storage is made exclusive after the range check succeeds.
  template <class T>
  base::Result<NdViewMut<T>> range_view_mut(ShapeWithStride layout, std::size_t offset);

 private:
  Buffer(StorageRef storage, std::size_t size) : storage_(std::move(storage)), size_(size) {}

  struct CheckedRange {
    std::size_t byte_offset;
    std::vector<std::int64_t> strides;
  };
  base::Result<CheckedRange> check_range(const ShapeWithStride& layout, std::size_t offset,
                                         std::size_t width) const;
  void check_invariant() const;
  void check_width(std::size_t value, std::size_t width) const;

  StorageRef storage_;
  std::size_t size_;
};

// The buffer dump, also the debug form of a Buffer: "empty" when no bytes are in use; else the
// bytes as lines of up to 20 decimal numbers "[0, 1, 255]\n", at most BUFFER_TRACE_LINE_LIMIT
// lines (read afresh each time; absent or not an unsigned decimal number: 1000000), then
// "......\n" when bytes were left out.
void display(std::string& out, const Buffer& buffer);
void debug_fmt(base::DebugFormatter& f, const Buffer& buffer);
// The JSON form: the bytes in use as an array of numbers 0..255.
void write_json(base::JsonWriter& w, const Buffer& buffer);
// A buffer from its JSON form, taken over without a copy.
base::Result<Buffer, base::FromValueError> read_json(const base::JsonValue& value, base::Tag<Buffer>);

template <class T>
Buffer Buffer::from_values(std::vector<T> values) {
  std::size_t size = values.size() * sizeof(T);
  return Buffer(BufferStorage::from_vector(std::move(values)), size);
}

template <class T>
ElementSlice<T> Buffer::as_slice() const {
  check_invariant();
  check_width(size_, sizeof(T));
  check_width(storage_->length(), sizeof(T));
  return ElementSlice<T>(storage_->pointer(), size_ / sizeof(T));
}

template <class T>
ElementSliceMut<T> Buffer::as_mut_slice() {
  check_invariant();
  check_width(size_, sizeof(T));
  std::span<std::byte> block = make_mut();
  check_width(block.size(), sizeof(T));
  return ElementSliceMut<T>(block.data(), size_ / sizeof(T));
}

template <class T>
base::Result<NdView<T>> Buffer::range_view(ShapeWithStride layout, std::size_t offset) const {
  CheckedRange range = NPU_TRY(check_range(layout, offset, sizeof(T)));
  return NdView<T>(storage_->pointer() + range.byte_offset, std::move(layout.shape),
                   std::move(range.strides));
}

template <class T>
base::Result<NdViewMut<T>> Buffer::range_view_mut(ShapeWithStride layout, std::size_t offset) {
  CheckedRange range = NPU_TRY(check_range(layout, offset, sizeof(T)));
  std::byte* block = make_mut().data();
  return NdViewMut<T>(block + range.byte_offset, std::move(layout.shape), std::move(range.strides));
}

}  // namespace npu::ir_common

NPU_DISPLAY_FORMATTER(npu::ir_common::Buffer);
