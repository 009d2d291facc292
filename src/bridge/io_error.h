#pragma once
// IoError: an input/output failure met while reading a model file or talking to the compiler
// process. It holds the system's error code and, optionally, a message of its own that replaces
// the system's text when shown.

#include <optional>
#include <string>
#include <system_error>

namespace npu::bridge {

struct IoError {
  std::error_code code;
  std::optional<std::string> message;

  // The error of the calling thread's errno value `error_number`.
  static IoError from_errno(int error_number);
  static IoError with_message(std::errc kind, std::string message);

  // A missing file or program: the system's ENOENT, whatever the message.
  bool is_not_found() const;
  // The message when one was given, else the system's text for the code.
  std::string to_string() const;

  bool operator==(const IoError&) const = default;
};

}  // namespace npu::bridge
