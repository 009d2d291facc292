#pragma once
// Errors of the compiler's resource checks and graph checks. They are placed into error reports
// through their printed form (to_string).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "base/describe.h"

namespace npu::config {

namespace compiler_error {

// message, a line feed, detail
struct WithDetail {
  std::string message;
  std::string detail;
  bool operator==(const WithDetail&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<WithDetail>("WithDetail", field("message", &WithDetail::message),
                              field("detail", &WithDetail::detail));
  }
};

// The plain message kinds; they differ only in kind and print the message unchanged.
#define NPU_COMPILER_ERROR_MESSAGE_KIND(Name)                                       \
  struct Name {                                                                     \
    std::string message;                                                            \
    bool operator==(const Name&) const = default;                                   \
    static constexpr auto describe() {                                              \
      using namespace npu::base::fields;                                            \
      return tuple_record<Name>(#Name, field("0", &Name::message));                 \
    }                                                                               \
  };
NPU_COMPILER_ERROR_MESSAGE_KIND(InvalidInput)
NPU_COMPILER_ERROR_MESSAGE_KIND(Unsupported)
NPU_COMPILER_ERROR_MESSAGE_KIND(Internal)
// The kind the whole-graph check wraps a failing tensor or operator in.
NPU_COMPILER_ERROR_MESSAGE_KIND(ValidityCheck)
NPU_COMPILER_ERROR_MESSAGE_KIND(Scheduling)
NPU_COMPILER_ERROR_MESSAGE_KIND(Other)
#undef NPU_COMPILER_ERROR_MESSAGE_KIND

// "unknown NPU ID: '<name>'. Use either dunmark or dunmark-2pe"
struct UnknownNpuId {
  std::string name;
  bool operator==(const UnknownNpuId&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return tuple_record<UnknownNpuId>("UnknownNpuId", field("0", &UnknownNpuId::name));
  }
};

// Shortages: "insufficient <resource> (required: R bytes, available: A bytes)".
#define NPU_COMPILER_ERROR_SHORTAGE_KIND(Name)                                           \
  struct Name {                                                                          \
    std::uint64_t required = 0;                                                          \
    std::uint64_t available = 0;                                                         \
    bool operator==(const Name&) const = default;                                        \
    static constexpr auto describe() {                                                   \
      using namespace npu::base::fields;                                                 \
      return record<Name>(#Name, field("required", &Name::required),                     \
                          field("available", &Name::available));                         \
    }                                                                                    \
  };
NPU_COMPILER_ERROR_SHORTAGE_KIND(InsufficientDram)
NPU_COMPILER_ERROR_SHORTAGE_KIND(InsufficientSram)
NPU_COMPILER_ERROR_SHORTAGE_KIND(InsufficientInstructionMemory)
NPU_COMPILER_ERROR_SHORTAGE_KIND(InsufficientVrf)
NPU_COMPILER_ERROR_SHORTAGE_KIND(InsufficientTrf)
#undef NPU_COMPILER_ERROR_SHORTAGE_KIND

// The message, then "\nhint: " and the hint when there is one.
struct WithHint {
  std::string message;
  std::optional<std::string> hint;
  bool operator==(const WithHint&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return record<WithHint>("WithHint", field("message", &WithHint::message),
                            field("hint", &WithHint::hint));
  }
};

}  // namespace compiler_error

struct CompilerError {
  // In declaration order; the positions are part of the error's identity.
  std::variant<compiler_error::WithDetail, compiler_error::InvalidInput,
               compiler_error::Unsupported, compiler_error::Internal,
               compiler_error::ValidityCheck, compiler_error::UnknownNpuId,
               compiler_error::InsufficientDram, compiler_error::InsufficientSram,
               compiler_error::InsufficientInstructionMemory, compiler_error::Scheduling,
               compiler_error::Other, compiler_error::WithHint, compiler_error::InsufficientVrf,
               compiler_error::InsufficientTrf>
      inner;

  bool operator==(const CompilerError&) const = default;
  static constexpr auto describe() {
    using namespace npu::base::fields;
    return transparent(field("inner", &CompilerError::inner));
  }

  // The printed form that error reports show.
  std::string to_string() const;
};

}  // namespace npu::config
