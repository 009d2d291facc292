#pragma once
// The error of every JSON value reader. A record reader collects all its failing fields, each
// under its JSON name, so the printed error names the path of fields down to each failure:
// "field errors (graph: field errors (tensors: missing field))".

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>

#include "base/describe.h"

namespace npu::base {

class DebugFormatter;

// Failures in the order they were met; entries are appended at the tail.
template <class Entry>
struct ErrorList {
  std::list<Entry> inner;

  void push(Entry entry) { inner.push_back(std::move(entry)); }
  std::size_t len() const { return inner.size(); }
  bool empty() const { return inner.empty(); }
  bool operator==(const ErrorList&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<ErrorList>("ErrorList", field("inner", &ErrorList::inner));
  }
};

struct NamedFieldError;
struct UnnamedFieldError;

class FromValueError {
 public:
  // Declaration order; the debug form prints these names.
  enum class Kind : std::uint8_t {
    OutOfBounds,
    UnsupportedConversion,
    MissingField,
    UnknownEnumVariant,
    MissingEnumVariantContent,
    InvalidValue,
    NamedFieldErrors,
    UnnamedFieldErrors,
    Custom,
  };

  static FromValueError out_of_bounds() { return FromValueError(Kind::OutOfBounds); }
  static FromValueError unsupported_conversion() {
    return FromValueError(Kind::UnsupportedConversion);
  }
  static FromValueError missing_field() { return FromValueError(Kind::MissingField); }
  static FromValueError unknown_enum_variant() { return FromValueError(Kind::UnknownEnumVariant); }
  static FromValueError missing_enum_variant_content() {
    return FromValueError(Kind::MissingEnumVariantContent);
  }
  // `expected` names the kind of value the reader wanted: "object", "unsigned integer", ...
  static FromValueError invalid_value(std::string expected);
  static FromValueError named_field_errors(ErrorList<NamedFieldError> errors);
  static FromValueError unnamed_field_errors(ErrorList<UnnamedFieldError> errors);
  static FromValueError custom(std::string message);

  Kind kind() const { return kind_; }
  // The expected text of InvalidValue or the message of Custom; empty for the other kinds.
  const std::string& text() const;
  // The entries of NamedFieldErrors / UnnamedFieldErrors; empty lists for the other kinds.
  const ErrorList<NamedFieldError>& named_errors() const;
  const ErrorList<UnnamedFieldError>& unnamed_errors() const;

  // The printed form users see: "missing field", "invalid value (object expected)", ...
  std::string to_string() const;
  // The debug form naming the kind: MissingField, InvalidValue("object"),
  // NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "a", error: MissingField }] }).
  // Also base::debug_string(error) and base::dbg(error), which offer the alternate form.
  std::string debug_string() const;

  bool operator==(const FromValueError& other) const;

 private:
  struct Payload;
  explicit FromValueError(Kind kind, std::shared_ptr<const Payload> payload = nullptr)
      : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  std::shared_ptr<const Payload> payload_;  // shared: errors are copied far more than built
};

void debug_fmt(DebugFormatter& f, const FromValueError& error);

struct NamedFieldError {
  std::string field;  // the field's name as written in JSON
  FromValueError error;
  bool operator==(const NamedFieldError&) const = default;
  static constexpr auto describe() {
    // The member `field` hides the function of that name here.
    return fields::record<NamedFieldError>(
        "NamedFieldError", fields::field("field", &NamedFieldError::field),
        fields::field("error", &NamedFieldError::error));
  }
};

struct UnnamedFieldError {
  std::uint64_t index = 0;
  FromValueError error;
  bool operator==(const UnnamedFieldError&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<UnnamedFieldError>("UnnamedFieldError",
                                     field("index", &UnnamedFieldError::index),
                                     field("error", &UnnamedFieldError::error));
  }
};

}  // namespace npu::base
