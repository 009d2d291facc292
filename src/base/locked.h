#pragma once
// Locked<T>: a value guarded by a lock, for the few states shared between calls (the graph
// logger's output). A holder that leaves by an exception while holding the lock poisons it: the
// value may be half-updated, and later holders can see that through poisoned().
//
// Its debug form never waits: a lock held at that moment prints <locked> in place of the value:
//   Mutex { data: 7, poisoned: false, .. }    Mutex { data: <locked>, poisoned: false, .. }

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "base/debug.h"

namespace npu::base {

template <class T>
class Locked {
  // Holds the lock while it lives; Owner is Locked or, for printing, const Locked.
  template <class Owner>
  class BasicGuard {
   public:
    BasicGuard(BasicGuard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), exceptions_(other.exceptions_) {}
    BasicGuard(const BasicGuard&) = delete;
    BasicGuard& operator=(const BasicGuard&) = delete;
    BasicGuard& operator=(BasicGuard&&) = delete;
    ~BasicGuard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > exceptions_) owner_->poisoned_ = true;
      owner_->release();
    }

    auto& operator*() const { return owner_->value_; }
    auto* operator->() const { return &owner_->value_; }

   private:
    friend class Locked;
    explicit BasicGuard(Owner& owner) : owner_(&owner), exceptions_(std::uncaught_exceptions()) {}
    Owner* owner_;
    int exceptions_;
  };

 public:
  using Guard = BasicGuard<Locked>;

  Locked() = default;
  explicit Locked(T value) : value_(std::move(value)) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // Waits for the lock. Taking it again in the thread that holds it never returns.
  Guard lock() {
    std::unique_lock state(state_mutex_);
    released_.wait(state, [this] { return !held_; });
    held_ = true;
    return Guard(*this);
  }

  // The lock if it is free now, else nothing (also when this thread holds it).
  std::optional<Guard> try_lock() {
    if (!try_acquire()) return std::nullopt;
    return Guard(*this);
  }

  bool poisoned() const { return poisoned_.load(); }
  void clear_poison() { poisoned_ = false; }

  friend void debug_fmt(DebugFormatter& f, const Locked& locked) { locked.debug_into(f); }

 private:
  void debug_into(DebugFormatter& f) const {
    DebugStruct s = f.debug_struct("Mutex");
    if (try_acquire()) {
      BasicGuard<const Locked> guard(*this);
      s.field("data", *guard);
    } else {
      s.field("data", DebugLiteral{"<locked>"});
    }
    s.field("poisoned", poisoned());
    s.finish_non_exhaustive();
  }

  bool try_acquire() const {
    std::lock_guard state(state_mutex_);
    if (held_) return false;
    held_ = true;
    return true;
  }

  void release() const {
    {
      std::lock_guard state(state_mutex_);
      held_ = false;
    }
    released_.notify_one();
  }

  // The lock is a flag under a short-lived mutex rather than a std::mutex, so that a try-lock
  // from the holding thread is defined (it fails) instead of undefined behaviour. The lock
  // state is mutable: printing a const value takes the lock too.
  mutable std::mutex state_mutex_;
  mutable std::condition_variable released_;
  mutable bool held_ = false;
  mutable std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace npu::base
