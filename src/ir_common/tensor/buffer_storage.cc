#include "ir_common/tensor/buffer_storage.h"

#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "base/panic.h"

namespace npu::ir_common {
namespace {

// The empty storage's pointer: aligned like a block, never read or written.
alignas(kBufferAlignment) std::byte empty_placeholder[1];

void free_aligned(std::byte* pointer, std::size_t) noexcept {
  ::operator delete(pointer, std::align_val_t{kBufferAlignment});
}

// Uninitialised aligned block; the callers fill every byte.
std::byte* allocate_aligned(std::size_t length) {
  constexpr std::size_t kMaxLength =
      static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max()) - (kBufferAlignment - 1);
  if (length > kMaxLength) {
    base::panic("called `Result::unwrap()` on an `Err` value: LayoutError");
  }
  try {
    return static_cast<std::byte*>(::operator new(length, std::align_val_t{kBufferAlignment}));
  } catch (const std::bad_alloc&) {
    base::panic("memory allocation of " + std::to_string(length) + " bytes failed");
  }
}

}  // namespace

StorageRef BufferStorage::adopt(BufferRelease release, std::byte* pointer, std::size_t length,
                                StorageKind kind) {
  return StorageRef(new BufferStorage(std::move(release), pointer, length, kind));
}

StorageRef BufferStorage::empty() {
  // Every empty buffer refers to this one storage, so a tensor without data costs no block of
  // its own. It holds a reference to itself and is never deleted: handles released during
  // static destruction still find it.
  static BufferStorage* const shared =
      new BufferStorage(buffer_release::None{}, empty_placeholder, 0, StorageKind::Empty);
  StorageRef reference(shared);
  reference.retain();
  return reference;
}

StorageRef BufferStorage::allocate(std::size_t length) {
  std::byte* pointer = allocate_aligned(length);
  if (length != 0) std::memset(pointer, 0, length);
  return adopt(buffer_release::Function{&free_aligned}, pointer, length, StorageKind::Aligned);
}

StorageRef BufferStorage::foreign(std::byte* pointer, std::size_t length,
                                  std::unique_ptr<ReleaseHook> release) {
  return adopt(buffer_release::Closure{std::move(release)}, pointer, length, StorageKind::Foreign);
}

StorageRef BufferStorage::clone() const {
  std::byte* pointer = allocate_aligned(length_);
  if (length_ != 0) std::memcpy(pointer, pointer_, length_);
  return adopt(buffer_release::Function{&free_aligned}, pointer, length_, StorageKind::Aligned);
}

BufferStorage::~BufferStorage() {
  BufferRelease release = std::exchange(release_, buffer_release::None{});
  if (auto* function = std::get_if<buffer_release::Function>(&release)) {
    function->function(pointer_, length_);
  } else if (auto* closure = std::get_if<buffer_release::Closure>(&release)) {
    if (closure->hook) closure->hook->release(pointer_, length_);
  }
}

}  // namespace npu::ir_common
