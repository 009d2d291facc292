#pragma once
// The one error value of every fallible operation: a chain of messages (outermost first when
// printed), the source location where the innermost error was created, and optionally a
// foreign (Python) exception that the Python boundary re-raises unchanged.

#include <memory>
#include <source_location>
#include <string>
#include <vector>

namespace npu::base {

// An exception raised outside this library (a Python error) carried inside a report.
class ForeignError {
 public:
  virtual ~ForeignError() = default;
  // Text used as the report's message.
  virtual std::string describe() const = 0;
};

class ErrorReport {
 public:
  explicit ErrorReport(std::string message,
                       std::source_location location = std::source_location::current());
  // A report whose only content is a foreign exception.
  static ErrorReport from_foreign(std::shared_ptr<const ForeignError> foreign,
                                  std::source_location location = std::source_location::current());

  // A new report whose message is `message` and whose cause is this report. The location of
  // the innermost error stays; no new location is recorded.
  ErrorReport context(std::string message) const&;
  ErrorReport context(std::string message) &&;

  // The outermost message.
  const std::string& message() const;
  // Messages from the outermost to the innermost.
  std::vector<std::string> chain() const;
  std::size_t depth() const;
  const std::source_location& location() const;
  // The held foreign exception, if any.
  const std::shared_ptr<const ForeignError>& foreign() const;
  // True when the report is only a foreign exception with no context on top.
  bool is_bare_foreign() const;

  // The full printed form: outermost message, "Caused by:" with the inner messages, then
  // "Location:" with the innermost error's file and line.
  std::string to_string() const;

 private:
  struct Impl;
  explicit ErrorReport(std::shared_ptr<const Impl> impl);
  std::shared_ptr<const Impl> impl_;
};

}  // namespace npu::base
