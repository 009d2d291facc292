#pragma once
// A value built once per process on first use. Unlike std::call_once, a failed build is kept:
// every later call reports the same failure instead of trying again.

#include <mutex>
#include <optional>

#include "base/result.h"

namespace npu::base {

template <class T, class E = ErrorReport>
class FailingOnceCell {
 public:
  // Builds the value with `init` (returning Result<T, E>) on the first call; later calls return
  // the stored value or the stored failure.
  template <class F>
  const Result<T, E>& get_or_init(F&& init) {
    std::call_once(flag_, [&] { result_.emplace(init()); });
    return *result_;
  }
  // The stored outcome, or nullptr before the first build.
  const Result<T, E>* get() const { return result_ ? &*result_ : nullptr; }

 private:
  std::once_flag flag_;
  std::optional<Result<T, E>> result_;
};

}  // namespace npu::base
