#pragma once
// Where the system "stops" a call (a broken invariant, an index or divisor out of range), it
// throws Panic with the message; the Python boundary turns it into PanicException.

#include <exception>
#include <string>
#include <string_view>

namespace npu::base {

class Panic : public std::exception {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

[[noreturn]] void panic(std::string message);

// The fixed texts of the checked helpers; every stop for these reasons uses these words.
namespace panic_text {
inline constexpr std::string_view kDivideByZero = "attempt to divide by zero";
inline constexpr std::string_view kRemainderByZero =
    "attempt to calculate the remainder with a divisor of zero";
inline constexpr std::string_view kNarrowing = "out of range integral type conversion attempted";
inline constexpr std::string_view kAddOverflow = "attempt to add with overflow";
inline constexpr std::string_view kSubOverflow = "attempt to subtract with overflow";
inline constexpr std::string_view kMulOverflow = "attempt to multiply with overflow";
inline constexpr std::string_view kNegOverflow = "attempt to negate with overflow";
inline constexpr std::string_view kDivOverflow = "attempt to divide with overflow";
inline constexpr std::string_view kRemOverflow =
    "attempt to calculate the remainder with overflow";
inline constexpr std::string_view kShlOverflow = "attempt to shift left with overflow";
inline constexpr std::string_view kShrOverflow = "attempt to shift right with overflow";
inline constexpr std::string_view kUnwrapNone = "called `Option::unwrap()` on a `None` value";
}  // namespace panic_text

// "index out of bounds: the len is {len} but the index is {index}"
[[noreturn]] void panic_index(std::size_t index, std::size_t len);

}  // namespace npu::base

// Stops with "assertion failed: <text>" when the condition is false.
#define NPU_ASSERT(cond)                                        \
  do {                                                          \
    if (!(cond)) ::npu::base::panic("assertion failed: " #cond); \
  } while (0)
#define NPU_ASSERT_TEXT(cond, text)                                  \
  do {                                                               \
    if (!(cond)) ::npu::base::panic(std::string("assertion failed: ") + (text)); \
  } while (0)
