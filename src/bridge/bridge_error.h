#pragma once
// BridgeError: the one error of the compiler bridge client. Every failure of an exchange with the
// external compiler, of its version check and of reading back what a compile returned is one of
// its variants; callers show it by its display text (to_string), perhaps behind a prefix.
//
// Decode and InvalidResponse read the same; only Decode carries the decoder's reason, which is
// never shown. InvalidVersion and UnsupportedTarget are stops on outside data that the callers
// return as errors: a compiler version text that does not parse, a target the external compile
// does not support (refused before any child starts).
//
// Beside the display text, an error may say what happened in `cause`: how the child ended, why
// a returned container could not be read. Callers show it as the cause of their report.

#include <string>
#include <variant>

#include "bridge/codec.h"
#include "base/error.h"
#include "bridge/compile_error_kind.h"
#include "bridge/io_error.h"
#include "bridge/ir_kind.h"

namespace npu::bridge {

struct BridgeError {
  struct NotFound {
    bool operator==(const NotFound&) const = default;
  };
  struct Compile {
    CompileErrorKind kind;
    bool operator==(const Compile&) const = default;
  };
  struct NonUtf8Config {
    bool operator==(const NonUtf8Config&) const = default;
  };
  struct Io {
    IoError error;
    bool operator==(const Io&) const = default;
  };
  // The YAML writer's own error text.
  struct Yaml {
    std::string message;
    bool operator==(const Yaml&) const = default;
  };
  struct Decode {
    DecodeError cause;
    bool operator==(const Decode&) const = default;
  };
  struct Incompatible {
    std::string required;
    std::string found;
    bool operator==(const Incompatible&) const = default;
  };
  struct InvalidResponse {
    bool operator==(const InvalidResponse&) const = default;
  };
  // The version parser's reason.
  struct InvalidVersion {
    std::string reason;
    bool operator==(const InvalidVersion&) const = default;
  };
  struct UnsupportedTarget {
    IrKind target;
    bool operator==(const UnsupportedTarget&) const = default;
  };
  struct Interrupted {
    base::ErrorReport report;
    bool operator==(const Interrupted& other) const {
      return report.chain() == other.report.chain();
    }
  };

  using Value = std::variant<NotFound, Compile, NonUtf8Config, Io, Yaml, Decode, Incompatible,
                             InvalidResponse, InvalidVersion, UnsupportedTarget, Interrupted>;
  BridgeError(Value error, std::string what_happened = {})
      : value(std::move(error)), cause(std::move(what_happened)) {}

  Value value;
  std::string cause;  // empty when the display text says it all

  // A not-found io error (ENOENT, with or without a message) becomes NotFound and is dropped;
  // any other is carried as Io.
  static BridgeError from_io(IoError error);
  // The error value of a failed compile; values outside the known kinds are Other: the
  // compiler did report a failure.
  static BridgeError from_compile_error(protocol::CompileErrorValue error);

  std::string to_string() const;
  bool operator==(const BridgeError&) const = default;
};

}  // namespace npu::bridge
