#pragma once
// One reference-counted block of tensor bytes, never resized, and the shared reference through
// which buffers hold it. The block is memory of one of four kinds, each with the action that
// gives it back when the last reference goes:
//   empty      no memory (a placeholder pointer that is never read); nothing to release
//   aligned    a block this system allocated, 4096-byte aligned and zero-filled; freed
//   vector     the memory of a vector handed over without copying; the vector is destroyed
//   foreign    memory another owner lends (a PyTorch parameter's storage); its ReleaseHook runs
// Foreign memory is never written: copy on write always copies it into an aligned block first,
// since writing would change the lender's own data.

#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace npu::ir_common {

// The action that gives foreign memory back to its owner. It runs exactly once: when the last
// reference to the storage goes, or, if the storage is never made, when the hook is destroyed
// unused (the owner's destructor must then let go of the memory itself).
//
// It runs on whichever thread drops the last reference, which need not hold the Python
// interpreter lock, and inside a destructor: it must not throw, and a hook that holds a Python
// object must take the interpreter lock itself or hand the release to a thread that holds it.
class ReleaseHook {
 public:
  virtual ~ReleaseHook() = default;
  virtual void release(std::byte* pointer, std::size_t length) noexcept = 0;
};

namespace buffer_release {
// Nothing to give back.
struct None {};
// A plain function of (pointer, length).
struct Function {
  void (*function)(std::byte* pointer, std::size_t length) noexcept;
};
// An owned callable, run at most once and destroyed afterwards.
struct Closure {
  std::unique_ptr<ReleaseHook> hook;
};
}  // namespace buffer_release

using BufferRelease =
    std::variant<buffer_release::None, buffer_release::Function, buffer_release::Closure>;

enum class StorageKind { Empty, Aligned, Vector, Foreign };

// Alignment of every block this system allocates.
inline constexpr std::size_t kBufferAlignment = 4096;

class StorageRef;

class BufferStorage {
 public:
  BufferStorage(const BufferStorage&) = delete;
  BufferStorage& operator=(const BufferStorage&) = delete;

  // The storage without memory, one shared by every empty buffer.
  static StorageRef empty();
  // A new aligned block of `length` zero bytes. A length that no aligned block can have
  // (above 2^63 - 4096) and a failed allocation stop the call.
  static StorageRef allocate(std::size_t length);
  // Takes over a vector: `pointer` is its data, `length` its capacity in bytes. Spare capacity
  // is zero-filled so no heap contents ever reach a copy or a dump.
  template <class T>
  static StorageRef from_vector(std::vector<T> values);
  // Wraps memory lent by another owner; the hook gives it back.
  static StorageRef foreign(std::byte* pointer, std::size_t length,
                            std::unique_ptr<ReleaseHook> release);

  // A deep copy: a new aligned block holding all `length` bytes, whatever the kind of this one.
  StorageRef clone() const;

  std::byte* pointer() const { return pointer_; }
  std::size_t length() const { return length_; }
  StorageKind kind() const { return kind_; }
  const BufferRelease& release() const { return release_; }
  bool is_foreign() const { return kind_ == StorageKind::Foreign; }

  ~BufferStorage();

 private:
  BufferStorage(BufferRelease release, std::byte* pointer, std::size_t length, StorageKind kind)
      : release_(std::move(release)), pointer_(pointer), length_(length), kind_(kind) {}
  static StorageRef adopt(BufferRelease release, std::byte* pointer, std::size_t length,
                          StorageKind kind);

  template <class T>
  struct VectorOwner final : ReleaseHook {
    explicit VectorOwner(std::vector<T> v) : values(std::move(v)) {}
    void release(std::byte*, std::size_t) noexcept override { std::vector<T>().swap(values); }
    std::vector<T> values;
  };

  friend class StorageRef;
  std::atomic<std::size_t> references_{1};
  BufferRelease release_;
  std::byte* pointer_;
  std::size_t length_;
  StorageKind kind_;
};

// A shared reference to a BufferStorage with an atomic count. Never null.
class StorageRef {
 public:
  StorageRef(const StorageRef& other) noexcept : storage_(other.storage_) { retain(); }
  StorageRef(StorageRef&& other) noexcept : storage_(std::exchange(other.storage_, nullptr)) {}
  StorageRef& operator=(StorageRef other) noexcept {
    std::swap(storage_, other.storage_);
    return *this;
  }
  ~StorageRef() { drop(); }

  const BufferStorage& operator*() const { return *storage_; }
  const BufferStorage* operator->() const { return storage_; }
  const BufferStorage* get() const { return storage_; }

  // True when this is the only reference. The acquire load pairs with the release of other
  // references, so their last reads of the bytes happen before this owner writes them.
  bool is_unique() const { return storage_->references_.load(std::memory_order_acquire) == 1; }
  std::size_t use_count() const { return storage_->references_.load(std::memory_order_relaxed); }

 private:
  friend class BufferStorage;
  explicit StorageRef(BufferStorage* storage) : storage_(storage) {}
  void retain() const {
    if (storage_) storage_->references_.fetch_add(1, std::memory_order_relaxed);
  }
  void drop() noexcept {
    if (storage_ && storage_->references_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete storage_;
    }
    storage_ = nullptr;
  }
  BufferStorage* storage_;
};

template <class T>
StorageRef BufferStorage::from_vector(std::vector<T> values) {
  static_assert(std::is_trivially_copyable_v<T>);
  values.resize(values.capacity());
  auto owner = std::make_unique<VectorOwner<T>>(std::move(values));
  auto* pointer = reinterpret_cast<std::byte*>(owner->values.data());
  std::size_t length = owner->values.size() * sizeof(T);
  return adopt(buffer_release::Closure{std::move(owner)}, pointer, length, StorageKind::Vector);
}

}  // namespace npu::ir_common
