/*
 * Errno values get the system category, chosen kinds the generic one.
 */
#include "bridge/io_error.h"

namespace npu::bridge {

IoError IoError::from_errno(int error_number) {
  return IoError{std::error_code(error_number, std::system_category()), std::nullopt};
}

IoError IoError::with_message(std::errc kind, std::string message) {
  return IoError{std::make_error_code(kind), std::move(message)};
}

// Compares through the error condition, so ENOENT matches from either category.
bool IoError::is_not_found() const { return code == std::errc::no_such_file_or_directory; }

std::string IoError::to_string() const { return message ? *message : code.message(); }

}  // namespace npu::bridge
