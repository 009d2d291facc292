#pragma once
// Result<T, E>: the value of a fallible operation, either a T or an error (an ErrorReport unless
// stated). NPU_TRY unwraps a result or returns its error from the enclosing function.

#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/error.h"
#include "base/panic.h"

namespace npu::base {

namespace detail {
template <class E>
std::string error_text(const E& error) {
  if constexpr (requires { error.to_string(); }) {
    return error.to_string();
  } else {
    return "error";
  }
}
[[noreturn]] inline void unwrap_failed(const std::string& text) {
  panic("called `Result::unwrap()` on an `Err` value: " + text);
}
}  // namespace detail

template <class T, class E = ErrorReport>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, std::remove_cvref_t<E>>);

 public:
  using value_type = T;
  using error_type = E;

  Result(const T& value) : v_(std::in_place_index<0>, value) {}
  Result(T&& value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(const E& error) : v_(std::in_place_index<1>, error) {}
  Result(E&& error) : v_(std::in_place_index<1>, std::move(error)) {}
  template <class U>
    requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, E> &&
             !std::is_same_v<std::remove_cvref_t<U>, Result>)
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}

  bool has_value() const { return v_.index() == 0; }
  bool is_error() const { return v_.index() == 1; }
  explicit operator bool() const { return has_value(); }

  // Access to the value; stops when the result is an error.
  T& value() & {
    if (is_error()) detail::unwrap_failed(detail::error_text(std::get<1>(v_)));
    return std::get<0>(v_);
  }
  const T& value() const& {
    if (is_error()) detail::unwrap_failed(detail::error_text(std::get<1>(v_)));
    return std::get<0>(v_);
  }
  T&& value() && {
    if (is_error()) detail::unwrap_failed(detail::error_text(std::get<1>(v_)));
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  // Access to the error; stops when the result is a value.
  E& error() & {
    if (has_value()) panic("called `Result::unwrap_err()` on an `Ok` value");
    return std::get<1>(v_);
  }
  const E& error() const& {
    if (has_value()) panic("called `Result::unwrap_err()` on an `Ok` value");
    return std::get<1>(v_);
  }
  E&& error() && {
    if (has_value()) panic("called `Result::unwrap_err()` on an `Ok` value");
    return std::get<1>(std::move(v_));
  }

  T value_or(T fallback) const& { return has_value() ? std::get<0>(v_) : std::move(fallback); }

  // Adds a context message on top of an error; a value passes through.
  Result context(std::string message) && {
    if (is_error()) return Result(std::move(std::get<1>(v_)).context(std::move(message)));
    return std::move(*this);
  }
  // As context(), with the message built only on failure.
  template <class F>
  Result with_context(F&& make_message) && {
    if (is_error()) return Result(std::move(std::get<1>(v_)).context(std::invoke(make_message)));
    return std::move(*this);
  }

  template <class F>
  auto map(F&& f) && -> Result<std::invoke_result_t<F, T&&>, E> {
    if (is_error()) return std::get<1>(std::move(v_));
    return std::invoke(std::forward<F>(f), std::get<0>(std::move(v_)));
  }

 private:
  std::variant<T, E> v_;
};

// Result of an operation that yields nothing on success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(const E& error) : error_(error), failed_(true) {}
  Result(E&& error) : error_(std::move(error)), failed_(true) {}

  bool has_value() const { return !failed_; }
  bool is_error() const { return failed_; }
  explicit operator bool() const { return has_value(); }

  void value() const {
    if (failed_) detail::unwrap_failed(detail::error_text(*error_));
  }
  const E& error() const& {
    if (!failed_) panic("called `Result::unwrap_err()` on an `Ok` value");
    return *error_;
  }
  E&& error() && {
    if (!failed_) panic("called `Result::unwrap_err()` on an `Ok` value");
    return std::move(*error_);
  }

  Result context(std::string message) && {
    if (failed_) return Result(std::move(*error_).context(std::move(message)));
    return Result();
  }
  template <class F>
  Result with_context(F&& make_message) && {
    if (failed_) return Result(std::move(*error_).context(std::invoke(make_message)));
    return Result();
  }

 private:
  std::optional<E> error_;
  bool failed_ = false;
};

using Status = Result<void>;

// Builds an error report at the caller's location.
inline ErrorReport make_error(std::string message,
                              std::source_location location = std::source_location::current()) {
  return ErrorReport(std::move(message), location);
}

}  // namespace npu::base

// Evaluates a Result expression; on error returns the error from the enclosing function, on
// success yields the value (nothing for Result<void>).
#define NPU_TRY(expr)                                                         \
  ({                                                                          \
    auto&& npu_try_result_ = (expr);                                          \
    if (npu_try_result_.is_error()) return std::move(npu_try_result_).error(); \
    ::npu::base::detail::take_value(std::move(npu_try_result_));              \
  })

namespace npu::base::detail {
template <class T, class E>
T take_value(Result<T, E>&& r) {
  return std::move(r).value();
}
template <class E>
void take_value(Result<void, E>&&) {}
}  // namespace npu::base::detail
